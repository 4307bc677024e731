// The settings dialog (sound switch, rate and share rewards) and the help dialog, opened from a
// real navigation menu over a home screen or a game screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/HelpForm.h"
#include "dialogs/SettingForm.h"
#include "engine/events/NotificationCenter.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::NavFixture;

namespace {

// A confirmation popup stand-in: it only remembers what it was given and closes at once.
class StubPopup : public Form {
public:
    StubPopup() : Form(WINDOW_ID_BUY_SUCCESS) {}
    // Leaves its parent within the same call, with no fade, so a test can check straight after a
    // dismissal that the popup is gone.
    void closeForm(perch::Object*) override { removeFromParent(true); }
};

// The real menu and dialogs; only the confirmation popup is a stand-in, so the test can see
// when it opens and what it says.
class RewardMenu : public NavMenuForm {
public:
    static std::shared_ptr<RewardMenu> create() {
        return initialised(std::make_shared<RewardMenu>());
    }
    int popupsOpened = 0;
    int popupCount = 0;
    std::string popupIcon;
    PopupCallback popupCallback;
    // Weak, because a strong pointer here would keep the popup alive, and the check that it is
    // gone after its callback has run could not pass.
    std::weak_ptr<Form> popup;

protected:
    // The menu asks this factory for its confirmation popup. The override notes the icon, the
    // count and the callback, ignores the float and hands back a StubPopup. The callback is moved
    // into a field and nothing here runs it, so a test decides when the popup is dismissed by
    // calling popupCallback itself.
    std::shared_ptr<Form> newBuySuccess(const std::string& icon, float, PopupCallback cb,
                                        int count) override {
        ++popupsOpened;
        popupIcon = icon;
        popupCount = count;
        popupCallback = std::move(cb);
        auto p = initialised(std::make_shared<StubPopup>());
        popup = p;
        return p;
    }
};

// The fixture replaces the bridge's link opener with one that records addresses, counts exit
// requests through an observer, and starts from a save with known rewards. build() puts a menu
// over a screen, openSettings() brings up the dialog, and advance() moves time so that fades and
// delayed rewards can be checked at exact moments.
class SettingsHelpTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        // Three diamonds are the starting balance behind the figures below: one reward of 10 gives
        // 13, both give 23. The two flags are cleared so that both rewards are still to be had.
        save().setIntSave(SAVE_ID_INT_DIAMOND, 3);
        save().setBoolSave(SAVE_ID_BOOL_HAD_RATE, false);
        save().setBoolSave(SAVE_ID_BOOL_HAD_SHARE, false);
        save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
        desktop().takeRequestedLinks();
        // The opener reads pageOpens at each call, so a test can make pages fail after SetUp by
        // changing the field.
        desktop().setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return pageOpens;
        });
        perch::NotificationCenter::instance().addObserver(this, ENotify_Exit_Game,
                                                          [this](perch::Object*) { ++exitPosts; });
    }
    // The opener and the observer both capture this fixture, while the bridge and the notification
    // centre are reached through shared instances. Both must be detached here, or a later link or
    // exit post would call into a destroyed object. The menu and screen are let go before the base
    // class tears down.
    void TearDown() override {
        perch::NotificationCenter::instance().removeAllObservers(this);
        desktop().setUrlOpener(nullptr);
        desktop().takeRequestedLinks();
        menu.reset();
        screen.reset();
        NavFixture::TearDown();
    }

    static DesktopBridge& desktop() { return SupSDK::getInstance()->desktop(); }

    // The menu over a home or game screen, as the scenes build it.
    RewardMenu& build(Scene_Enum type = SCENE_HOME) {
        menu = RewardMenu::create();
        EXPECT_NE(menu, nullptr);
        screen = addForm(type == SCENE_HOME ? WINDOW_ID_HOME : WINDOW_ID_PLAY);
        menu->setPreScenseType(type);
        screen->addChild(menu, type == SCENE_HOME ? 2 : 10);
        if (type == SCENE_HOME) {
            menu->showHomeMenu();
        } else {
            menu->showGameMenu();
        }
        return *menu;
    }

    // Opens the settings through the menu's settings button, or as the menu does where its
    // button set has none (the game screen).
    SettingForm* openSettings() {
        perch::Widget* set = widget(menu->getContentPanel(), "Btn_Set");
        if (menu->getPreScenseType() == SCENE_HOME) {
            tap(set);
        } else {
            menu->showDialog(WINDOW_ID_SETTING);
        }
        // The cast gives null when no dialog came up or it is of another type. EXPECT_NE does not
        // stop the test, so callers assert on the result before using it.
        auto* form = dynamic_cast<SettingForm*>(menu->getCurrentDialog());
        EXPECT_NE(form, nullptr);
        // The menu's button rests for 0.5 s; the fade-in is over after 0.2 s.
        advance(0.5);
        return form;
    }
    perch::Widget* in(SettingForm* form, const std::string& name) {
        return widget(form->getRootWidget(), name);
    }
    perch::Widget* button(SettingForm* form, const char* panel, const char* name) {
        return widget(in(form, panel), name);
    }
    void pressBack() { tap(widget(menu->getContentPanel(), "Btn_Back")); }

    std::shared_ptr<RewardMenu> menu;
    std::shared_ptr<forms_test::TestForm> screen;
    std::vector<std::string> opened;
    bool pageOpens = true;
    int exitPosts = 0;
};

// --- sound ---------------------------------------------------------------------------------

TEST_F(SettingsHelpTest, SoundButtonsShowTheSwitchAndDriveTheMusic) {
    struct Case {
        const char* name;
        Scene_Enum scene;
        RES_SOUND_ID playing;
    };
    for (const Case& c : {Case{"home", SCENE_HOME, RES_SOUND_ID_HOME_MUSIC},
                          Case{"inside a game", SCENE_GAME, RES_SOUND_ID_GAME_MUSIC}}) {
        SCOPED_TRACE(c.name);
        build(c.scene);
        // Music has to be playing first, or the check that switching off stops it would pass
        // without proving anything.
        SoundManage::getInstance()->playMusic(c.playing);
        SettingForm* form = openSettings();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isSoundOnButtonShown());
        EXPECT_FALSE(form->isSoundOffButtonShown());
        // Drains any sound made by opening the dialog, so the empty list expected further down
        // speaks for the two sound buttons alone.
        takeEffects();

        tap(in(form, "Btn_SoundOn"));
        EXPECT_FALSE(SoundManage::getInstance()->isSoundOn());
        EXPECT_FALSE(AutomationState::get().music.has_value()) << "the music stops";
        EXPECT_FALSE(form->isSoundOnButtonShown());
        EXPECT_TRUE(form->isSoundOffButtonShown());
        // The default is the opposite of the expected value, here and at the matching check below,
        // so a setting that was not written fails the test.
        EXPECT_FALSE(save().getBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, true));

        tap(in(form, "Btn_SoundOff"));
        EXPECT_TRUE(SoundManage::getInstance()->isSoundOn());
        EXPECT_EQ(AutomationState::get().music, RES_SOUND_ID_HOME_MUSIC)
            << "switching on starts music 1, whatever played before";
        EXPECT_TRUE(form->isSoundOnButtonShown());
        EXPECT_FALSE(form->isSoundOffButtonShown());
        EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, false));
        EXPECT_TRUE(takeEffects().empty()) << "the sound buttons make no click of their own";

        // Reopened with the sound off, the dialog shows the off face.
        tap(in(form, "Btn_SoundOn"));
        pressBack();
        advance(0.5);
        SettingForm* again = openSettings();
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->isSoundOnButtonShown());
        EXPECT_TRUE(again->isSoundOffButtonShown());
        // Sound goes back on before the case ends, because the next one begins by expecting the on
        // button.
        tap(in(again, "Btn_SoundOff"));
        pressBack();
        advance(0.5);
        menu->removeFromParent();
        screen->removeFromParent();
    }
}

// --- rewards -------------------------------------------------------------------------------

TEST_F(SettingsHelpTest, FirstRateIsCreditedOnceAndCelebratedAfterSixTenths) {
    RewardMenu& m = build();
    SettingForm* form = openSettings();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isRateMarkShown());
    EXPECT_TRUE(form->isShareMarkShown());
    takeEffects();

    perch::Widget* rate = button(form, "Panel_Rate", "Btn_Rate");
    tap(rate);
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    ASSERT_EQ(opened.size(), 1u) << "the rating page opens at once";
    EXPECT_EQ(opened[0], std::string(DesktopBridge::kStorePage) + DesktopBridge::kPackageName);

    // One frame short of the half second nothing may have changed yet; the single frame after it
    // completes the 0.5 s. Checking both sides of the edge pins the delay to one frame: 3 diamonds
    // before, 13 after.
    advance(0.5 - kFrame);
    EXPECT_EQ(balance(), 3);
    EXPECT_FALSE(save().getBoolSave(SAVE_ID_BOOL_HAD_RATE, true));
    EXPECT_TRUE(form->isRateMarkShown());
    advance(kFrame);
    EXPECT_EQ(balance(), 13) << "credited 0.5 s after the press, with its flag";
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_HAD_RATE, false));
    EXPECT_FALSE(form->isRateMarkShown());
    EXPECT_TRUE(form->isShareMarkShown()) << "sharing still has its reward";
    EXPECT_EQ(m.popupsOpened, 0);

    advance(0.1);
    ASSERT_EQ(m.popupsOpened, 1) << "the confirmation 0.6 s after the press";
    EXPECT_EQ(m.popupIcon, NavMenuForm::kDiamondIcon);
    EXPECT_EQ(m.popupCount, 10);
    EXPECT_EQ(m.getSuccessPopup(), m.popup.lock().get());
    EXPECT_EQ(m.getDiamondText(), "3") << "the counter catches up when the popup is dismissed";

    // Calling the stored callback plays the part of the player dismissing the popup. The ten
    // diamonds were saved 0.1 s before the popup opened, so this step moves the shown text from 3
    // to 13 and leaves the balance at 13.
    m.popupCallback(nullptr);
    EXPECT_EQ(balance(), 13) << "the popup credits nothing more";
    EXPECT_EQ(m.getDiamondText(), "13");
    EXPECT_TRUE(m.popup.expired());

    // A second rating opens the page again and earns nothing.
    advance(0.5);
    tap(rate);
    EXPECT_EQ(opened.size(), 2u);
    advance(1);
    EXPECT_EQ(balance(), 13);
    EXPECT_EQ(m.popupsOpened, 1);
}

TEST_F(SettingsHelpTest, ShareRewardIsIndependentOfRate) {
    RewardMenu& m = build();
    save().setBoolSave(SAVE_ID_BOOL_HAD_RATE, true);
    SettingForm* form = openSettings();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isRateMarkShown());
    EXPECT_TRUE(form->isShareMarkShown());

    tap(button(form, "Panel_Share", "Btn_Share"));
    ASSERT_EQ(opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // address begins with the prefix.
    EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u) << opened[0];
    advance(0.5);
    EXPECT_EQ(balance(), 13);
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_HAD_SHARE, false));
    EXPECT_FALSE(form->isShareMarkShown());
    advance(0.1);
    EXPECT_EQ(m.popupsOpened, 1);

    // The other way round: a share leaves the rate reward waiting.
    save().setBoolSave(SAVE_ID_BOOL_HAD_RATE, false);
    perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
    EXPECT_TRUE(form->isRateMarkShown()) << "the dialog redraws its marks on ENotify_Refresh";
    tap(button(form, "Panel_Rate", "Btn_Rate"));
    advance(0.5);
    EXPECT_EQ(balance(), 23);
    EXPECT_FALSE(form->isRateMarkShown());
}

TEST_F(SettingsHelpTest, ClosingBeforeTheRewardLosesItForNow) {
    struct Case {
        float closeAfter;  // seconds after the press
        bool granted;
    };
    // The fade-out takes 0.2 s: closed at 0.35 s, the dialog is still there at 0.5 s.
    for (const Case& c : {Case{0.1f, false}, Case{0.35f, true}}) {
        SCOPED_TRACE(c.closeAfter);
        // The cases share one save, so the balance and the flag are put back for each. In the
        // first, Back at 0.1 s means the dialog is gone at 0.3 s, before the credit is due; in the
        // second, Back at 0.35 s keeps it until 0.55 s, just past the credit at 0.5 s.
        save().setIntSave(SAVE_ID_INT_DIAMOND, 3);
        save().setBoolSave(SAVE_ID_BOOL_HAD_RATE, false);
        RewardMenu& m = build();
        SettingForm* form = openSettings();
        ASSERT_NE(form, nullptr);
        tap(button(form, "Panel_Rate", "Btn_Rate"));
        advance(c.closeAfter);
        pressBack();
        advance(1);
        EXPECT_EQ(m.getCurrentDialog(), nullptr);
        EXPECT_EQ(save().getBoolSave(SAVE_ID_BOOL_HAD_RATE, false), c.granted);
        EXPECT_EQ(balance(), c.granted ? 13 : 3);
        // In the granted case the popup is due at 0.6 s, after the dialog has gone at 0.55 s, and
        // it is still expected to open.
        EXPECT_EQ(m.popupsOpened, c.granted ? 1 : 0);

        SettingForm* again = openSettings();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->isRateMarkShown(), !c.granted) << "the mark still waits next time";
        menu->removeFromParent();
        screen->removeFromParent();
    }
}

TEST_F(SettingsHelpTest, RewardIsGrantedWhenThePageCannotOpen) {
    pageOpens = false;
    build();
    SettingForm* form = openSettings();
    ASSERT_NE(form, nullptr);
    logs.clear();
    tap(button(form, "Panel_Rate", "Btn_Rate"));
    // Pressed straight after the other, so both delays run side by side and one wait of 0.5 s
    // covers both rewards.
    tap(button(form, "Panel_Share", "Btn_Share"));
    advance(0.5);
    EXPECT_EQ(logsStartingWith("DesktopBridge: could not open").size(), 2u);
    EXPECT_EQ(balance(), 23);
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_HAD_RATE, false));
    EXPECT_TRUE(save().getBoolSave(SAVE_ID_BOOL_HAD_SHARE, false));
}

TEST_F(SettingsHelpTest, LinksAreNotedEvenWhenNothingOpensThem) {
    // With no opener the opened list stays empty, so the test reads the bridge's own record of
    // requests, which SetUp emptied.
    desktop().setUrlOpener(nullptr);
    build();
    SettingForm* form = openSettings();
    ASSERT_NE(form, nullptr);
    tap(button(form, "Panel_Rate", "Btn_Rate"));
    advance(0.5);
    tap(button(form, "Panel_Share", "Btn_Share"));
    const auto links = desktop().takeRequestedLinks();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], std::string(DesktopBridge::kStorePage) + DesktopBridge::kPackageName);
    EXPECT_EQ(links[1].rfind("mailto:?subject=Bramble&body=", 0), 0u) << links[1];
    EXPECT_TRUE(desktop().takeRequestedLinks().empty()) << "each link is handed out once";
    EXPECT_TRUE(opened.empty());
}

// --- opening and closing --------------------------------------------------------------------

TEST_F(SettingsHelpTest, SettingsFadeInAndOutAndSwallowTheBackKey) {
    RewardMenu& m = build();
    // The button is tapped directly instead of through openSettings(), whose half-second wait
    // would run past the fade-in and hide the opening opacity of 0.
    tap(widget(m.getContentPanel(), "Btn_Set"));
    auto* form = dynamic_cast<SettingForm*>(m.getCurrentDialog());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getLocalZOrder(), NavMenuForm::kMainDialogZ);
    EXPECT_EQ(m.getMode(), NavMenuForm::Mode::Dialog);
    perch::Widget* center = in(form, "Panel_Center");
    perch::Widget* backdrop = in(form, "Panel_Game");
    EXPECT_EQ(center->getOpacity(), 0);
    EXPECT_EQ(backdrop->getOpacity(), 0);
    advance(0.2);
    EXPECT_EQ(center->getOpacity(), 255);
    EXPECT_EQ(backdrop->getOpacity(), 255);

    pressKey(perch::KEY_BACK);
    EXPECT_EQ(exitPosts, 0) << "the dialog on top takes the back key";
    EXPECT_EQ(m.getCurrentDialog(), form);

    // A weak pointer tells when the dialog is destroyed without keeping it alive. The raw pointers
    // form and center belong to that dialog, so they may be read only while it has not expired.
    std::weak_ptr<perch::Object> alive = form->shared_from_this();
    advance(0.5);
    pressBack();
    EXPECT_EQ(m.getMode(), NavMenuForm::Mode::Home);
    advance(0.2 - kFrame);
    EXPECT_FALSE(alive.expired()) << "still fading";
    EXPECT_LT(center->getOpacity(), 255);
    advance(kFrame);
    EXPECT_TRUE(alive.expired());
}

// --- help ----------------------------------------------------------------------------------

TEST_F(SettingsHelpTest, HelpPopsInAndItsCloseButtonTellsFuncOnceAfterThePopOut) {
    RewardMenu& m = build();
    int told = 0;
    bool presentWhenTold = false;
    // Declared before the dialog is made, because the callback captures it by reference and looks
    // at it later. Holding it here also keeps the dialog alive after it leaves its parent, so
    // getParent() can still be asked.
    std::shared_ptr<HelpForm> help;
    help = HelpForm::createDialog([&] {
        ++told;
        presentWhenTold = help != nullptr && help->getParent() != nullptr;
    });
    ASSERT_NE(help, nullptr);
    m.addChild(help, NavMenuForm::kPopupZ);
    perch::Widget* center = widget(help->getRootWidget(), "Panel_Center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getScale(), 0.0f);
    advance(0.1);
    EXPECT_NEAR(center->getScale(), 1.05f, 1e-3);
    advance(0.1);
    EXPECT_NEAR(center->getScale(), 1.0f, 1e-3);

    pressKey(perch::KEY_BACK);
    EXPECT_EQ(exitPosts, 0) << "the help on top takes the back key";
    EXPECT_NE(help->getParent(), nullptr);

    perch::Widget* close = widget(help->getRootWidget(), "Btn_Close");
    tap(close);
    advance(0.1);
    tap(close);  // a second press during the pop-out changes nothing
    // Counted from the first press: 0.1 s, then 0.2 s less a frame, then that frame, makes 0.3 s.
    // If the second press restarted the pop-out, it would end at 0.4 s and the callback would not
    // have run yet when told is expected to be 1.
    advance(0.2 - kFrame);
    EXPECT_EQ(told, 0);
    advance(kFrame);
    EXPECT_EQ(told, 1) << "at the end of the 0.3 s pop-out";
    EXPECT_TRUE(presentWhenTold) << "before the dialog leaves";
    EXPECT_EQ(help->getParent(), nullptr);
    advance(1);
    EXPECT_EQ(told, 1);

    // Closed by closeForm, it pops out without telling anyone.
    int quiet = 0;
    auto other = HelpForm::createDialog([&] { ++quiet; });
    m.addChild(other, NavMenuForm::kPopupZ);
    other->closeForm(nullptr);
    advance(0.5);
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(quiet, 0);
}

TEST_F(SettingsHelpTest, MenuHelpButtonOpensTheRealHelpOverTheHomeButtons) {
    RewardMenu& m = build();
    tap(widget(m.getContentPanel(), "Btn_Help"));
    // The help does not become the menu's current dialog, which is why it is looked for among the
    // children and the mode stays Home.
    HelpForm* help = nullptr;
    for (const auto& child : m.getChildren()) {
        if (auto* h = dynamic_cast<HelpForm*>(child.get())) {
            help = h;
        }
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_EQ(m.getMode(), NavMenuForm::Mode::Home);
    EXPECT_EQ(widget(help->getRootWidget(), "Panel_Content")->getContentSize(),
              perch::Size(600, 850));
    // A tap on the home screen's buttons under it reaches the backdrop, not the buttons.
    advance(0.5);
    tap(widget(m.getContentPanel(), "Btn_Set"));
    EXPECT_EQ(m.getCurrentDialog(), nullptr);
}

}  // namespace
