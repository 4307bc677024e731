/*
 * Walks the logo, home and game scenes on a test stage and checks what the player meets: which
 * scene is up, what it shows, and what sounds when. A test sets the saved values, puts a scene on
 * with run, moves time with advance, sends taps or back keys, and then reads the running scene's
 * forms, the saved values and the recorded audio calls. The saved values and the singletons
 * outlive a change of scene, which is how one visit affects the next. Several delays are checked
 * from both sides: a sixtieth of a second before they are due, and when they are.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "app/HomeForm.h"
#include "app/LoadingForm.h"
#include "dialogs/HelpForm.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Scene.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/WallClock.h"
#include "forms/AlertDialog.h"
#include "forms/UIManager.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "play/PlayForm.h"
#include "sound/SoundList.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::NavFixture;

namespace {

class SceneFlowTest : public NavFixture {
protected:
    // The base fixture is set up first, as the values below go into its save store. With the
    // first-entry flag off the help does not open by itself; tests that want it turn the flag on
    // before they make the scene.
    void SetUp() override {
        NavFixture::SetUp();
        save().setIntSave(SAVE_ID_INT_MOST_SCORE, 0);
        save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
        perch::NotificationCenter::instance().addObserver(this, ENotify_Exit_Game,
                                                          [this](perch::Object*) { ++exitPosts; });
    }
    void TearDown() override {
        // The notification center is a singleton and the callback holds this, so it must be gone
        // before the test object is destroyed.
        perch::NotificationCenter::instance().removeAllObservers(this);
        NavFixture::TearDown();
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void run(const std::shared_ptr<perch::Scene>& s) {
        ASSERT_NE(s, nullptr);
        stage().replaceScene(s);
    }
    perch::Scene* running() { return stage().getRunningScene(); }
    std::string sceneName() { return running() != nullptr ? running()->getName() : ""; }

    // The form of that class directly under the running scene.
    template <typename T>
    T* formOnScene() {
        // Looks at direct children only and returns the first match, or null. There must be a
        // running scene.
        for (const auto& child : running()->getChildren()) {
            if (auto* f = dynamic_cast<T*>(child.get())) {
                return f;
            }
        }
        return nullptr;
    }
    HomeForm* home() { return formOnScene<HomeForm>(); }
    // Null once the home screen is no longer the running one, so look the widget up before leaving
    // it.
    perch::Widget* homeWidget(const std::string& name) {
        return home() != nullptr ? widget(home()->getRootWidget(), name) : nullptr;
    }

    void pressBack() { pressKey(perch::KEY_BACK); }
    bool musicStarted() const {
        // Searches all the calls recorded so far, so it tells whether music was started at any
        // time since the record was last cleared.
        for (const auto& call : audio->calls()) {
            if (call.op == perch::AudioCall::Op::PlayMusic) {
                return true;
            }
        }
        return false;
    }

    // The help dialogs on the home screen's menu.
    std::vector<HelpForm*> helps() {
        // Empty when no home screen is up. The pointers are not owned: a help dialog that closes
        // leaves its pointer dangling, so the tests call this again after each change.
        std::vector<HelpForm*> out;
        NavMenuForm* menu = home() != nullptr ? home()->getNavForm() : nullptr;
        if (menu == nullptr) {
            return out;
        }
        for (const auto& child : menu->getChildren()) {
            if (auto* help = dynamic_cast<HelpForm*>(child.get())) {
                out.push_back(help);
            }
        }
        return out;
    }

    // Counts the exit notifications, which shows whether a back key was acted on even when no
    // dialog is looked for.
    int exitPosts = 0;
};

TEST_F(SceneFlowTest, LogoShowsForTwoSecondsThenHome) {
    run(LoadingForm::scene());
    EXPECT_EQ(sceneName(), "logo");
    auto* logo = formOnScene<LoadingForm>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getWindowID(), WINDOW_ID_LOADING);
    EXPECT_EQ(logo->getLocalZOrder(), 0);
    ASSERT_NE(logo->getRootWidget(), nullptr);
    EXPECT_EQ(logo->getRootWidget()->getLocalZOrder(), 1);
    auto* white = dynamic_cast<perch::ColorLayer*>(logo->getChildren().front().get());
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->getColor(), perch::Color3B::white());
    perch::Widget* img = widget(logo->getRootWidget(), "Img_Logo");
    // The middle of the 640 wide layout, and three fifths of its height of 960.
    EXPECT_EQ(img->getPosition(), perch::Vec2(320, 576));
    EXPECT_EQ(widget(logo->getRootWidget(), "Panel_Bg")->getContentSize(), perch::Size(640, 960));
    // The game's sound table is built once per process, from whichever files the first test
    // to play a sound had; the end-to-end walk hears the jingle on the shipped table.
    if (SoundList::getInstance()->getSoundByID(RES_SOUND_ID_LOGO) != nullptr) {
        EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_LOGO});
    }

    // The back key is swallowed and changes nothing.
    advance(1.0);
    pressBack();
    EXPECT_EQ(exitPosts, 0);
    // With the second before the key press this stops one sixtieth short of two seconds, so it
    // also shows that the back key did not cut the logo short.
    advance(1.0 - 1.0 / 60);
    EXPECT_EQ(sceneName(), "logo");
    // Cleared just before the change, so the first call recorded afterwards is the first thing the
    // change does to the sound.
    audio->clearCalls();
    advance(1.0 / 60);
    EXPECT_EQ(sceneName(), "home");
    ASSERT_FALSE(audio->calls().empty());
    EXPECT_EQ(audio->calls().front().op, perch::AudioCall::Op::StopAllEffects)
        << "the jingle stops as the home screen comes";
}

TEST_F(SceneFlowTest, HomeMusicStartsOneAndAHalfSecondsAfterEntry) {
    run(HomeForm::scene());
    EXPECT_EQ(sceneName(), "home");
    advance(1.5 - 1.0 / 60);
    // Both are checked because they are separate records: the music the game reports as current
    // and the calls that reached the audio device.
    EXPECT_FALSE(AutomationState::get().music.has_value());
    EXPECT_FALSE(musicStarted());
    advance(1.0 / 60);
    EXPECT_EQ(AutomationState::get().music, RES_SOUND_ID_HOME_MUSIC);
}

TEST_F(SceneFlowTest, HomeScreenLayout) {
    save().setIntSave(SAVE_ID_INT_MOST_SCORE, 57);
    run(HomeForm::scene());
    HomeForm* h = home();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getWindowID(), WINDOW_ID_HOME);
    EXPECT_EQ(h->getRootWidget()->getLocalZOrder(), 1);
    auto* sky = dynamic_cast<perch::ColorLayer*>(h->getChildren().front().get());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->getLocalZOrder(), -1);
    EXPECT_EQ(sky->getColor(), (perch::Color3B{89, 212, 255}));

    perch::Widget* bg = homeWidget("Img_Bg");
    // Scale times content size is the size on the screen, so the check holds whatever the
    // picture's own size is.
    EXPECT_FLOAT_EQ(bg->getScaleX() * bg->getContentSize().width, 640);
    EXPECT_FLOAT_EQ(bg->getScaleY() * bg->getContentSize().height, 960);
    EXPECT_TRUE(homeWidget("Panel_Score")->isVisible());
    EXPECT_EQ(text(h->getRootWidget(), "Txt_Score"), "57");
    perch::Widget* start = homeWidget("Panel_Start");
    EXPECT_TRUE(start->isTouchEnabled());
    EXPECT_GT(start->getNumberOfRunningActions(), 0u) << "the start button pulses";

    NavMenuForm* nav = h->getNavForm();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->getParent(), h);
    EXPECT_EQ(nav->getLocalZOrder(), 2);
    EXPECT_EQ(nav->getPreScenseType(), SCENE_HOME);
    EXPECT_EQ(nav->getMode(), NavMenuForm::Mode::Home);
    // The list is compared in order, and a panel too many fails it as well as one missing.
    EXPECT_EQ(shownPanels(*nav), (std::vector<std::string>{"Panel_Set", "Panel_Sign", "Panel_Gift",
                                                           "Panel_Shop", "Panel_Help"}));
}

TEST_F(SceneFlowTest, FirstEntryHidesTheScoreAndOpensTheHelpOnce) {
    save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true);
    // Zero is a value the reset has to replace, so a nonzero one afterwards proves that the reset
    // ran.
    save().setIntSave(SAVE_ID_INT_FIGHT_BIRD, 0);
    run(HomeForm::scene());
    EXPECT_FALSE(homeWidget("Panel_Score")->isVisible());
    EXPECT_EQ(text(home()->getRootWidget(), "Txt_Score"), "0");
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false))
        << "not shown yet, so not counted yet";
    EXPECT_NE(save().getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0), 0) << "the player was reset";

    advance(1.0 - 1.0 / 60);
    EXPECT_TRUE(helps().empty());
    advance(1.0 / 60);
    ASSERT_EQ(helps().size(), 1u) << "help opens by itself 1 s after the home screen";
    EXPECT_EQ(helps()[0]->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_FALSE(save().getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true)) << "shown now";
    EXPECT_EQ(home()->getNavForm()->getMode(), NavMenuForm::Mode::Home)
        << "the home buttons stay under the popup";

    advance(0.2);  // popped in
    tap(widget(helps()[0]->getRootWidget(), "Btn_Close"));
    advance(0.3);
    EXPECT_TRUE(helps().empty());

    // A second visit with the flag now cleared; three seconds are well past the one at which the
    // help would open.
    run(HomeForm::scene());
    advance(3);
    EXPECT_TRUE(helps().empty()) << "once per installation";
}

TEST_F(SceneFlowTest, FirstHelpIsKeptForTheNextVisitWhenThePlayerStartsAtOnce) {
    save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true);
    run(HomeForm::scene());
    advance(0.2);
    tap(homeWidget("Panel_Start"));
    // The scene changes 0.7 s after entry, before the help is due at 1 s.
    advance(0.5);
    ASSERT_EQ(sceneName(), "game") << "left within the first second";
    // Goes past the moment the help was due, to show that its wait ended with the home scene and
    // did not clear the flag.
    advance(2);
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false)) << "never shown";

    run(HomeForm::scene());
    advance(1.0);
    EXPECT_EQ(helps().size(), 1u) << "the next visit greets the player with it";
    EXPECT_FALSE(save().getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true));
}

TEST_F(SceneFlowTest, HelpOpenedByItsButtonFirstIsNotOpenedAgainByItself) {
    save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true);
    run(HomeForm::scene());
    advance(0.3);
    // Opening the help by hand also clears the flag, here 0.3 s after entry. The 1.5 s that follow
    // pass the moment when it would have opened by itself.
    tap(widget(home()->getNavForm()->getContentPanel(), "Btn_Help"));
    ASSERT_EQ(helps().size(), 1u);
    EXPECT_FALSE(save().getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true));
    advance(1.5);
    EXPECT_EQ(helps().size(), 1u) << "not a second one over it";
}

TEST_F(SceneFlowTest, StartButtonLeadsToTheGameHalfASecondAfterRelease) {
    run(HomeForm::scene());
    advance(2);
    // Empties the record, so that the click is the only effect the next check can find.
    takeEffects();
    perch::Widget* start = homeWidget("Panel_Start");
    // The touch is sent in two halves instead of with tap, so the time between press and release
    // can be checked: the sound belongs to the press, the change of scene to the release.
    stage().events().dispatchTouch(perch::TouchPhase::Began, 0, worldCentre(start));
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    advance(1);
    EXPECT_EQ(sceneName(), "home") << "nothing until the release";
    stage().events().dispatchTouch(perch::TouchPhase::Ended, 0, worldCentre(start));
    EXPECT_TRUE(start->isTouchEnabled()) << "the button itself is not blocked";
    advance(0.5 - 1.0 / 60);
    EXPECT_EQ(sceneName(), "home");
    advance(1.0 / 60);
    ASSERT_EQ(sceneName(), "game");

    auto* game = dynamic_cast<GameScene*>(running());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getCurrentForm(), WINDOW_ID_PLAY);
    auto* play = dynamic_cast<PlayForm*>(game->getCurrentFormNode());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getParent(), game);
    EXPECT_EQ(play->getLocalZOrder(), 1);
    NavMenuForm* nav = game->getNavForm();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->getParent(), game);
    EXPECT_EQ(nav->getLocalZOrder(), 10);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->getPreScenseType(), SCENE_GAME);
    EXPECT_EQ(nav->getMode(), NavMenuForm::Mode::Game);
    // In the game mode the menu is present and visible but shows none of its panels.
    EXPECT_TRUE(shownPanels(*nav).empty());
    EXPECT_EQ(AutomationState::get().music, RES_SOUND_ID_GAME_MUSIC) << "at once";
    auto* cyan = dynamic_cast<perch::ColorLayer*>(game->getChildren().front().get());
    ASSERT_NE(cyan, nullptr);
    EXPECT_EQ(cyan->getLocalZOrder(), -1);
    EXPECT_EQ(cyan->getColor(), (perch::Color3B{120, 230, 240}));
}

TEST_F(SceneFlowTest, TwoReleasesMakeOneGameScene) {
    run(HomeForm::scene());
    // Held weakly, since a shared pointer here would keep the home scene alive and the check that
    // it was released would fail.
    std::weak_ptr<perch::Scene> homeScene = stage().getRunningSceneShared();
    perch::Widget* start = homeWidget("Panel_Start");
    tap(start);
    advance(0.2);
    tap(start);
    // Half a second after the first release. The second release, 0.2 s later, would be due at 0.7
    // s, and the further second below runs past that.
    advance(0.3);
    ASSERT_EQ(sceneName(), "game");
    std::weak_ptr<perch::Scene> first = stage().getRunningSceneShared();
    advance(1);
    // If another game scene had taken over, the first would be released and lock would give null,
    // which is not the running scene.
    EXPECT_EQ(stage().getRunningSceneShared(), first.lock())
        << "the second change died with the home scene";
    EXPECT_TRUE(homeScene.expired()) << "the home scene was released with its forms";
}

TEST_F(SceneFlowTest, BackOnTheBareHomeScreenAsksAndNoLeavesItAsItWas) {
    run(HomeForm::scene());
    advance(2);
    NavMenuForm* nav = home()->getNavForm();
    // Taken before the question is asked, to compare with what is left after the answer No.
    const auto panelsBefore = shownPanels(*nav);
    const std::string diamondsBefore = nav->getDiamondText();

    pressBack();
    EXPECT_EQ(exitPosts, 1);
    auto* alert = dynamic_cast<AlertDialog*>(UIManager::getInstance()->findForm(WINDOW_ID_ALERT));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), nav);
    advance(0.2);
    EXPECT_EQ(text(alert->getRootWidget(), "Txt_Content"),
              "Leave the game? Your birds will wait for you.");

    // Over the dialog the back key is the dialog's, and does nothing.
    pressBack();
    EXPECT_EQ(exitPosts, 1);

    tap(widget(alert->getRootWidget(), "Btn_No"));
    advance(0.3);
    // The form manager must forget the dialog as well, or the next back key would find it still
    // open.
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_ALERT), nullptr);
    EXPECT_FALSE(stage().hasEnded());
    EXPECT_EQ(sceneName(), "home");
    EXPECT_EQ(shownPanels(*nav), panelsBefore);
    EXPECT_EQ(nav->getMode(), NavMenuForm::Mode::Home);
    EXPECT_EQ(nav->getDiamondText(), diamondsBefore);

    // And the question can be asked again.
    pressBack();
    EXPECT_EQ(exitPosts, 2);
    advance(0.2);
    // Looked up again because the first dialog has closed and the old pointer must not be used.
    alert = dynamic_cast<AlertDialog*>(UIManager::getInstance()->findForm(WINDOW_ID_ALERT));
    ASSERT_NE(alert, nullptr);
    tap(widget(alert->getRootWidget(), "Btn_Yes"));
    advance(0.3);
    EXPECT_TRUE(stage().hasEnded());
}

TEST_F(SceneFlowTest, BackOnThePlayScreenDoesNothing) {
    run(GameScene::scene());
    pressBack();
    advance(0.5);
    EXPECT_EQ(exitPosts, 0);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_ALERT), nullptr);
    EXPECT_EQ(sceneName(), "game");
}

TEST_F(SceneFlowTest, ShowWinFormReplacesThePlayScreen) {
    auto game = GameScene::scene();
    run(game);
    std::weak_ptr<perch::Node> before = game->getCurrentFormNode()->self();
    // The id already showing still builds a new form, and the old one is released within the call,
    // without a frame passing.
    game->showWinForm(WINDOW_ID_PLAY);
    EXPECT_TRUE(before.expired()) << "the old play screen was removed and released";
    ASSERT_NE(game->getCurrentFormNode(), nullptr);
    EXPECT_EQ(game->getCurrentFormNode()->getParent(), game.get());

    // An id with no form of its own leaves the scene with only its menu.
    game->showWinForm(WINDOW_ID_SHOP);
    // The id is recorded even though no node stands for it, so callers must be ready for a null
    // form node.
    EXPECT_EQ(game->getCurrentForm(), WINDOW_ID_SHOP);
    EXPECT_EQ(game->getCurrentFormNode(), nullptr);
    EXPECT_TRUE(game->getNavForm()->isVisible());
}

TEST_F(SceneFlowTest, OnceAGameIsStartingTheHomeScreenTakesNoTaps) {
    // A gift last taken 100 s ago is ready again, which the check on the menu confirms, so the
    // later tap would have something to give.
    save().setTimeSave(SAVE_ID_INT_LAST_GET_GIFT, perch::WallClock::now() - 100);
    save().setIntSave(SAVE_ID_INT_DIAMOND, 0);
    run(HomeForm::scene());
    advance(1.5);
    NavMenuForm* menu = home()->getNavForm();
    ASSERT_TRUE(menu->isGiftReady());
    tap(homeWidget("Panel_Start"));
    ASSERT_TRUE(home()->isStarting());
    advance(0.2);
    // The lit gift, the shop, the sign-in: none of them answers now, so nothing is begun that
    // the game scene would drop half done.
    tap(widget(menu->getContentPanel(), "Panel_Gift"));
    tap(widget(menu->getContentPanel(), "Panel_Shop"));
    // The clock is read again here, so the comparison relies on it giving the same time as when
    // the value was saved.
    EXPECT_EQ(save().getTimeSave(SAVE_ID_INT_LAST_GET_GIFT), perch::WallClock::now() - 100);
    // Neither tap got through: no video plays for the gift and no dialog opened for the shop.
    EXPECT_EQ(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    EXPECT_EQ(menu->getCurrentDialog(), nullptr);
    // Completes the half second since the start button, so the ignored taps neither delayed nor
    // cancelled the change.
    advance(0.3);
    ASSERT_EQ(sceneName(), "game");
    // The ignored taps must leave no touch open, or it would carry over into the game scene.
    EXPECT_FALSE(stage().events().hasActiveTouch());
}

}  // namespace
