/*
 * Checks the menu that lies over the home and game screens: which button panels show, which dialog
 * is open, and how diamonds reach the saved balance and the counter. TestMenu overrides the menu's
 * dialog factories, so stubs stand in for the dialogs and the callbacks handed to them are kept
 * for a test to call. A test builds the menu over a screen, drives it by calls, taps or
 * notifications, moves time with advance(), and reads back panels, mode, balance and sounds. Save
 * data, settings and the notification centre are shared by the process, so tests that need several
 * menus take the old one out first.
 */
#include "menu/NavMenuForm.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/SignItem.h"
#include "engine/events/NotificationCenter.h"
#include "forms/UIManager.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::NavFixture;

namespace {

// A dialog that only counts what the menu asks of it; closing removes it at once.
class StubDialog : public Form {
public:
    explicit StubDialog(WINDOW_ID id) : Form(id) {}
    static std::shared_ptr<StubDialog> create(WINDOW_ID id) {
        return initialised(std::make_shared<StubDialog>(id));
    }
    void closeForm(perch::Object*) override {
        // Counted before the removal, since the parent may hold the last reference and the dialog
        // can be destroyed by the next line.
        ++closes;
        removeFromParent(true);
    }
    int closes = 0;
};

// The menu with stand-ins for the dialogs of later screens, so what it does around them shows.
class TestMenu : public NavMenuForm {
public:
    static std::shared_ptr<TestMenu> create() { return initialised(std::make_shared<TestMenu>()); }

    // The ids newMainDialog answers with a stub. For an id outside the set it returns null, which
    // is how a test plays a dialog that does not exist; WINDOW_ID_HELP is left out from the start.
    std::set<WINDOW_ID> available = {WINDOW_ID_SHOP, WINDOW_ID_SETTING, WINDOW_ID_GIFT_REWARD};
    // Weak, so that a test does not keep a dialog alive and expired() tells whether the menu let
    // go of it. Popups made by the factories overwrite it too, so a test copies it before it opens
    // the next one.
    std::weak_ptr<StubDialog> last;
    // The callbacks the menu passes to its dialogs. The stubs never call them; a test does so
    // itself, in place of the player.
    SubWindowCallback onSigned;
    SignCallback onClaim;
    PopupCallback popupCallback;
    std::string popupIcon;
    int popupCount = 0;
    int popupsOpened = 0;

protected:
    std::shared_ptr<Form> stub(WINDOW_ID id) {
        auto dialog = StubDialog::create(id);
        last = dialog;
        return dialog;
    }
    std::shared_ptr<Form> newMainDialog(WINDOW_ID id) override {
        return available.count(id) != 0 ? stub(id) : nullptr;
    }
    std::shared_ptr<Form> newSignRewardDialog(SubWindowCallback signedCb,
                                              SignCallback claimCb) override {
        onSigned = std::move(signedCb);
        onClaim = std::move(claimCb);
        return stub(WINDOW_ID_SIGN_REWARD);
    }
    std::shared_ptr<Form> newGameOverDialog(int, GameCallback, GameCallback) override {
        return stub(WINDOW_ID_GAME_OVER);
    }
    std::shared_ptr<Form> newHelpDialog(std::function<void()>) override {
        return stub(WINDOW_ID_HELP);
    }
    std::shared_ptr<Form> newBuySuccess(const std::string& icon, float, PopupCallback cb,
                                        int count) override {
        popupCallback = std::move(cb);
        popupIcon = icon;
        popupCount = count;
        ++popupsOpened;
        return stub(WINDOW_ID_BUY_SUCCESS);
    }
};

using Panels = std::vector<std::string>;
// In the order of kMenuPanels, because shownPanels() answers in that order and the two vectors are
// compared element by element.
const Panels kHomePanels = {"Panel_Set", "Panel_Sign", "Panel_Gift", "Panel_Shop", "Panel_Help"};

class NavMenuTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        // The balance lives in the shared save, so what an earlier test earned would otherwise
        // still be there.
        save().setIntSave(SAVE_ID_INT_DIAMOND, 0);
    }
    void TearDown() override {
        // Let go before the base TearDown clears the texture and font caches, so that these
        // members do not keep nodes alive past it.
        menu.reset();
        home.reset();
        NavFixture::TearDown();
    }

    // A menu over a home screen (or a bare game scene), as the screens build it.
    TestMenu& build(Scene_Enum type = SCENE_HOME) {
        menu = TestMenu::create();
        EXPECT_NE(menu, nullptr);
        if (type == SCENE_HOME) {
            home = addForm(WINDOW_ID_HOME);
            home->addChild(menu, 2);
            menu->showHomeMenu();
        } else {
            // The menu has to know it belongs to a game before it is used: the back button brings
            // back the buttons of the scene it was given, and without this line the game cases
            // would not be set apart from the home ones.
            menu->setPreScenseType(SCENE_GAME);
            scene->addChild(menu, 10);
            menu->showGameMenu();
        }
        return *menu;
    }
    perch::Widget* panel(const std::string& name) const {
        return widget(menu->getContentPanel(), name);
    }

    std::shared_ptr<TestMenu> menu;
    std::shared_ptr<forms_test::TestForm> home;
};

TEST_F(NavMenuTest, BuildsItsLayoutOverTheWindow) {
    // A tall screen: 640 x 1280 design points.
    stage().setDesignResolution({640, 1280});
    // Built after the design resolution is set, so the layout is worked out for 640 x 1280 and not
    // for the fixture's usual size.
    TestMenu& m = build();
    ASSERT_NE(m.getRootWidget(), nullptr);
    EXPECT_EQ(m.getRootWidget()->getParent(), &m);
    EXPECT_EQ(m.getRootWidget()->getLocalZOrder(), NavMenuForm::kLayoutZ);
    EXPECT_EQ(m.getContentPanel()->getContentSize(), perch::Size(640, 1280));

    // Each panel at its percent position of the window; the bottom row at 100 points.
    const perch::Vec2 set = panel("Panel_Set")->getPositionPercent();
    // The percent position is a fraction of the window: 0.5 across would be x = 320 here. The
    // bottom row below follows this rule for x alone and has a fixed height.
    EXPECT_EQ(panel("Panel_Set")->getPosition(), perch::Vec2(set.x * 640, set.y * 1280));
    for (const char* name : {"Panel_Sign", "Panel_Gift", "Panel_Shop"}) {
        const perch::Vec2 p = panel(name)->getPositionPercent();
        EXPECT_EQ(panel(name)->getPosition(), perch::Vec2(p.x * 640, 100)) << name;
    }
    EXPECT_FALSE(m.getDiamondAddText()->isVisible());
    EXPECT_FALSE(m.getDiamondStreak()->isVisible());
    EXPECT_TRUE(panel("Panel_Sign")->isTouchEnabled());
    EXPECT_TRUE(panel("Panel_Shop")->isTouchEnabled());
    EXPECT_TRUE(panel("Btn_Help")->isTouchEnabled());
    EXPECT_FALSE(panel("Panel_MoreGame")->isVisible());
    EXPECT_FALSE(panel("Panel_MoreGame")->isTouchEnabled());
    // The gift stays dark and untouchable until its countdown runs.
    EXPECT_FALSE(panel("Panel_Gift")->isTouchEnabled());
    // The panel itself stays visible and its children are hidden. That is why Panel_Gift is listed
    // in kHomePanels although the player sees nothing of it yet: shownPanels() asks for the
    // panel's own flag.
    for (const auto& child : panel("Panel_Gift")->getChildren()) {
        EXPECT_FALSE(child->isVisible()) << child->getName();
    }
    perch::Widget* blocker = widget(m.getRootWidget(), "Panel_TouchEnabled");
    EXPECT_EQ(blocker->getLocalZOrder(), 10);
    EXPECT_TRUE(blocker->isTouchEnabled());
    EXPECT_FALSE(blocker->isVisible());
    EXPECT_TRUE(m.isScheduled("updateGiftTime"));

    // It observes its four names and video completions, and never takes the back key.
    auto& centre = perch::NotificationCenter::instance();
    for (const char* name : {ENotify_Refresh, ENotify_Exit_Game, ENotify_Dialog_Back,
                             ENotify_Player_Reward, ENotify_Finish_WatchVideo}) {
        // Exactly one, because a name observed twice would run its handler twice for a single
        // post.
        EXPECT_EQ(centre.observerCount(name), 1u) << name;
    }
    EXPECT_FALSE(m.isKeyboardEnabled());
    EXPECT_EQ(m.getKeyboardListener(), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_NAV_MENU), &m);

    // The parent's reference goes first and the test's own after it. With both gone the menu must
    // have taken back its observers, or the centre would go on calling a menu that no longer
    // exists.
    menu->removeFromParent();
    menu.reset();
    for (const char* name : {ENotify_Refresh, ENotify_Exit_Game, ENotify_Dialog_Back,
                             ENotify_Player_Reward, ENotify_Finish_WatchVideo}) {
        EXPECT_EQ(centre.observerCount(name), 0u) << name;
    }
}

// Opens one thing on a fresh menu for each row, then checks the panels and the mode. Rows with
// Mode::Dialog swap the buttons; the others must leave the scene's own buttons in place.
TEST_F(NavMenuTest, ButtonModes) {
    struct Case {
        const char* name;
        Scene_Enum scene;
        std::function<void(TestMenu&)> apply;
        Panels shown;
        NavMenuForm::Mode mode;
    };
    const Case cases[] = {
        {"home menu", SCENE_HOME, [](TestMenu& m) { m.showHomeMenu(); }, kHomePanels,
         NavMenuForm::Mode::Home},
        {"game menu",
         SCENE_GAME,
         [](TestMenu& m) { m.showGameMenu(); },
         {},
         NavMenuForm::Mode::Game},
        {"shop",
         SCENE_HOME,
         [](TestMenu& m) { m.showDialog(WINDOW_ID_SHOP); },
         {"Panel_Back"},
         NavMenuForm::Mode::Dialog},
        {"settings",
         SCENE_HOME,
         [](TestMenu& m) { m.showDialog(WINDOW_ID_SETTING); },
         {"Panel_Back"},
         NavMenuForm::Mode::Dialog},
        {"gift",
         SCENE_HOME,
         [](TestMenu& m) { m.showDialog(WINDOW_ID_GIFT_REWARD); },
         {"Panel_Back"},
         NavMenuForm::Mode::Dialog},
        {"sign-in",
         SCENE_HOME,
         [](TestMenu& m) { m.showLoginRewardForm(); },
         {"Panel_Back"},
         NavMenuForm::Mode::Dialog},
        {"game over",
         SCENE_GAME,
         [](TestMenu& m) { m.showGameOver(12, {}, {}); },
         {},
         NavMenuForm::Mode::Dialog},
        // Popups over the bare screen change nothing.
        {"help over home", SCENE_HOME, [](TestMenu& m) { m.showHelpDialog(nullptr); }, kHomePanels,
         NavMenuForm::Mode::Home},
        {"alert over home", SCENE_HOME, [](TestMenu& m) { m.showAlertDialog(18, true, {}); },
         kHomePanels, NavMenuForm::Mode::Home},
        {"dialog menu, no dialog", SCENE_HOME, [](TestMenu& m) { m.showDialogMenu(); }, kHomePanels,
         NavMenuForm::Mode::Home},
        // A dialog that is not there yet opens nothing and leaves the buttons.
        {"settings not available", SCENE_HOME,
         [](TestMenu& m) {
             // With the set empty the factory returns null for the settings, so the menu has no
             // dialog to switch its buttons for.
             m.available.clear();
             m.showDialog(WINDOW_ID_SETTING);
         },
         kHomePanels, NavMenuForm::Mode::Home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last row's menu is taken off its parent as well as reset, since the parent holds a
        // reference too. Otherwise it would go on observing the same notifications beside the new
        // one.
        if (menu) {
            menu->removeFromParent();
            menu.reset();
        }
        if (home) {
            home->removeFromParent();
            home.reset();
        }
        TestMenu& m = build(c.scene);
        c.apply(m);
        EXPECT_EQ(shownPanels(m), c.shown);
        EXPECT_EQ(m.getMode(), c.mode);
        // The diamond panel is not in kMenuPanels, so shownPanels() does not report it; it has to
        // stay visible in all of these modes.
        EXPECT_TRUE(panel("Panel_Diamond")->isVisible());
    }
}

TEST_F(NavMenuTest, HomeMenuLeavesTheMoreGamesSlotAsItIs) {
    TestMenu& m = build();
    // The slot starts hidden, so it is switched on by hand. The home menu must not touch it, while
    // the game menu hides it with the rest.
    panel("Panel_MoreGame")->setVisible(true);
    m.showHomeMenu();
    EXPECT_TRUE(panel("Panel_MoreGame")->isVisible());
    m.showGameMenu();
    EXPECT_FALSE(panel("Panel_MoreGame")->isVisible());
}

TEST_F(NavMenuTest, ShowDialogReplacesTheOpenOneAtOnce) {
    TestMenu& m = build();
    m.showDialog(WINDOW_ID_SHOP);
    // A weak copy, because the next dialog overwrites `last`. Its expiry then shows that the shop
    // was dropped within the showDialog call, with no time advanced.
    auto shop = m.last;
    ASSERT_EQ(m.getCurrentDialog(), shop.lock().get());
    EXPECT_EQ(shop.lock()->getLocalZOrder(), NavMenuForm::kMainDialogZ);

    m.showDialog(WINDOW_ID_SETTING);
    EXPECT_TRUE(shop.expired()) << "removed without a close animation";
    ASSERT_NE(m.getCurrentDialog(), nullptr);
    EXPECT_EQ(m.getCurrentDialog()->getWindowID(), WINDOW_ID_SETTING);

    // An id the menu does not open only closes the open dialog.
    auto settings = m.last;
    m.showDialog(WINDOW_ID_HELP);
    EXPECT_TRUE(settings.expired());
    EXPECT_EQ(m.getCurrentDialog(), nullptr);
    EXPECT_EQ(shownPanels(m), Panels{"Panel_Back"}) << "the buttons stay as they were";
}

TEST_F(NavMenuTest, BackButtonWithADialogOpen) {
    struct Case {
        const char* name;
        Scene_Enum scene;
        std::function<void(TestMenu&)> open;
        // Whether back removes the dialog. It is false for the game-over dialog alone, which must
        // still be the current one afterwards.
        bool closed;
        Panels shown;
    };
    const Case cases[] = {
        {"shop at home", SCENE_HOME, [](TestMenu& m) { m.showDialog(WINDOW_ID_SHOP); }, true,
         kHomePanels},
        {"settings at home", SCENE_HOME, [](TestMenu& m) { m.showDialog(WINDOW_ID_SETTING); }, true,
         kHomePanels},
        {"gift at home", SCENE_HOME, [](TestMenu& m) { m.showDialog(WINDOW_ID_GIFT_REWARD); }, true,
         kHomePanels},
        {"sign-in at home", SCENE_HOME, [](TestMenu& m) { m.showLoginRewardForm(); }, true,
         kHomePanels},
        {"shop in a game", SCENE_GAME, [](TestMenu& m) { m.showDialog(WINDOW_ID_SHOP); }, true, {}},
        // The game-over dialog stays; only the scene's buttons are applied again.
        {"game over", SCENE_GAME, [](TestMenu& m) { m.showGameOver(3, {}, {}); }, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (menu) {
            menu->removeFromParent();
            menu.reset();
        }
        if (home) {
            home->removeFromParent();
            home.reset();
        }
        TestMenu& m = build(c.scene);
        c.open(m);
        auto dialog = m.last;
        ASSERT_FALSE(dialog.expired());
        // Throws away the sounds made while opening, so that the check at the end hears nothing
        // but the back call.
        takeEffects();

        // Called without a sender, as the notification path has no button either. The click
        // belongs to a pressed button, so this way has to be silent.
        m.onClickedBackCallBack(nullptr);
        EXPECT_EQ(dialog.expired(), c.closed);
        EXPECT_EQ(m.getCurrentDialog(), c.closed ? nullptr : dialog.lock().get());
        EXPECT_EQ(shownPanels(m), c.shown);
        EXPECT_EQ(m.getMode(),
                  c.scene == SCENE_GAME ? NavMenuForm::Mode::Game : NavMenuForm::Mode::Home);
        EXPECT_TRUE(takeEffects().empty()) << "no sound without a button";
    }
}

TEST_F(NavMenuTest, BackButtonPressedAndDialogBackNotification) {
    TestMenu& m = build();
    m.showDialog(WINDOW_ID_SHOP);
    auto shop = m.last;
    takeEffects();
    perch::Widget* back = panel("Btn_Back");
    ASSERT_TRUE(back->isVisibleInTree());
    // The same step through a real touch on the button: it closes the shop, plays one click and
    // puts the button to rest.
    tap(back);
    EXPECT_TRUE(shop.expired());
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_FALSE(back->isTouchEnabled()) << "the button rests for 0.5 s";
    advance(0.5);
    EXPECT_TRUE(back->isTouchEnabled());
    EXPECT_EQ(shownPanels(m), kHomePanels);

    // "ENotify_Dialog_Back" does the same, without a sound.
    m.showDialog(WINDOW_ID_SETTING);
    auto settings = m.last;
    perch::NotificationCenter::instance().postNotification(ENotify_Dialog_Back);
    EXPECT_TRUE(settings.expired());
    EXPECT_EQ(shownPanels(m), kHomePanels);
    EXPECT_TRUE(takeEffects().empty());

    // With nothing open the back button changes nothing.
    m.showGameMenu();
    m.onClickedBackCallBack(nullptr);
    EXPECT_EQ(shownPanels(m), Panels{});
}

TEST_F(NavMenuTest, ADialogThatLeavesByItselfIsForgotten) {
    TestMenu& m = build(SCENE_GAME);
    m.showGameOver(40, {}, {});
    auto dialog = m.last;
    ASSERT_EQ(m.getCurrentDialog(), dialog.lock().get());
    // The game-over dialog leaves on its own when the player continues.
    dialog.lock()->removeFromParent();
    // Nothing but the parent link kept the dialog alive. The menu must hold no owning reference,
    // or a dialog that left by itself would linger.
    EXPECT_TRUE(dialog.expired());
    EXPECT_EQ(m.getCurrentDialog(), nullptr);

    m.showGameMenu();
    m.showDialogMenu();
    EXPECT_EQ(m.getMode(), NavMenuForm::Mode::Game) << "no dialog: nothing to switch to";

    // Still alive elsewhere but out of the menu counts as gone too.
    m.showDialog(WINDOW_ID_SHOP);
    // A strong reference this time, so the dialog outlives its removal. The menu therefore has to
    // look at whether the dialog is still its child, not just at whether it still exists.
    auto shop = m.last.lock();
    shop->removeFromParent();
    EXPECT_EQ(m.getCurrentDialog(), nullptr);
}

TEST_F(NavMenuTest, BalanceShowsAsItIsOrZero) {
    TestMenu& m = build();
    const std::pair<int, const char*> cases[] = {{-3, "0"}, {0, "0"}, {1, "1"}, {57, "57"}};
    for (const auto& [saved, shown] : cases) {
        // Writing the save does not move the counter; the refresh posted next does. A negative
        // balance stays in the save as it is and shows as 0.
        save().setIntSave(SAVE_ID_INT_DIAMOND, saved);
        perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
        EXPECT_EQ(m.getDiamondText(), shown) << saved;
    }
}

TEST_F(NavMenuTest, SignInMarkShowsAWaitingReward) {
    TestMenu& m = build();
    perch::Widget* pot = panel("Img_Pot");
    perch::Widget* tag = panel("Img_SignTag");
    auto& store = perch::SettingsStore::instance();
    // `day` is how many days were signed and `last` when, in seconds. A reward waits once 86400
    // seconds have passed, unless all seven are taken: 86399 seconds is too early, and a time 100
    // seconds ahead of the clock does not count as a day gone by.
    struct Case {
        int day;
        int64_t last;
        bool waiting;
    };
    const Case cases[] = {
        {0, 0, true},                            // never signed
        {1, nav_test::kNow - 86400, true},       // a day ago
        {1, nav_test::kNow - 86399, false},      // a second short of a day
        {7, nav_test::kNow - 5 * 86400, false},  // all seven taken
        {2, nav_test::kNow + 100, false},        // the clock went back
    };
    for (const auto& c : cases) {
        store.setInt("Enum_SaveID_LoginDay", c.day);
        // The store keeps ints. The largest time here, 1,800,000,100, is still below the int limit
        // of 2,147,483,647, so the cast loses nothing.
        store.setInt("Enum_SaveID_LoginDateTime", static_cast<int>(c.last));
        m.refresh(nullptr);
        EXPECT_EQ(pot->isVisible(), c.waiting) << c.day << " " << c.last;
        EXPECT_EQ(tag->isVisible(), !c.waiting) << c.day << " " << c.last;
    }
    // The game scene's menu leaves the marks alone.
    m.setPreScenseType(SCENE_GAME);
    // These values are the never-signed case, which shows the pot at home. The last row left the
    // pot hidden, so finding it still hidden proves that the refresh did not touch it.
    store.setInt("Enum_SaveID_LoginDay", 0);
    store.setInt("Enum_SaveID_LoginDateTime", 0);
    m.refresh(nullptr);
    EXPECT_FALSE(pot->isVisible());
}

TEST_F(NavMenuTest, DiamondFlightAndItsTimings) {
    TestMenu& m = build();
    save().setIntSave(SAVE_ID_INT_DIAMOND, 5);
    m.refresh(nullptr);
    perch::Widget* streak = m.getDiamondStreak();
    perch::TextAtlas* plus = m.getDiamondAddText();
    perch::Widget* icon = panel("Img_Diamond");
    perch::Vec2 target = GTools::getInstance()->toWorldPoint(icon);
    // The flight ends half the icon's width to the right of the icon's world point.
    target.x += icon->getContentSize().width / 2;
    const perch::Vec2 start(300, 400);

    // The amount is saved at the start and shown at the end. The steps below add up to 1.5 s: 0.2
    // waiting, 0.5 flying, 0.2 until the streak is gone, then 0.6 with the \"+4\" in view before
    // the counter goes from 5 to 9.
    m.showAddDiamondsAnimation(start, 4);
    EXPECT_EQ(balance(), 9) << "saved at once";
    EXPECT_EQ(m.getDiamondText(), "5") << "the counter waits for the diamond";
    EXPECT_TRUE(streak->isVisible());
    EXPECT_EQ(streak->getPosition(), start);
    EXPECT_EQ(plus->getString(), "+4");
    EXPECT_FALSE(plus->isVisible());

    advance(0.2);
    EXPECT_EQ(streak->getPosition(), start) << "it waits 0.2 s";
    advance(0.5);
    EXPECT_NEAR(streak->getPositionX(), target.x, 0.5);
    EXPECT_NEAR(streak->getPositionY(), target.y, 0.5);
    EXPECT_TRUE(streak->isVisible());
    advance(0.2);
    EXPECT_FALSE(streak->isVisible());
    // The streak is one widget used again for later flights, so it must be back at full opacity or
    // the next one would not be seen.
    EXPECT_EQ(streak->getOpacity(), 255);
    EXPECT_TRUE(plus->isVisible());
    EXPECT_EQ(m.getDiamondText(), "5");
    advance(0.5);
    EXPECT_EQ(m.getDiamondText(), "5");
    advance(0.1);
    EXPECT_FALSE(plus->isVisible());
    EXPECT_EQ(m.getDiamondText(), "9") << "1.5 s after the pickup";
}

TEST_F(NavMenuTest, TwoPickupsPointThreeSecondsApart) {
    TestMenu& m = build(SCENE_GAME);
    m.showAddDiamondsAnimation({200, 300}, 3);
    advance(0.3);
    m.showAddDiamondsAnimation({250, 300}, 7);
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(m.getDiamondStreak()->getPosition(), perch::Vec2(250, 300)) << "restarted";
    // Now 1.6 s after the first pickup, which alone would have updated the counter at 1.5 s. The
    // second one began at 0.3 s and is due at 1.8 s, when the counter jumps to 10, the sum of 3
    // and 7.
    advance(1.3);
    EXPECT_EQ(m.getDiamondText(), "0") << "the first flight was cut short";
    EXPECT_EQ(m.getDiamondAddText()->getString(), "+7");
    advance(0.2);
    EXPECT_EQ(m.getDiamondText(), "10");
}

TEST_F(NavMenuTest, CreditingAtOnce) {
    TestMenu& m = build();
    save().setIntSave(SAVE_ID_INT_DIAMOND, 2);
    // A pending step of the menu: the rate reward's popup, 0.1 s away.
    const auto reward = perch::Integer::create(10);

    struct Case {
        int before;
        int amount;
        int balanceAfter;
        // Whether the popup that was already on its way still opens. A real credit stops the
        // menu's pending steps; an amount of zero or less returns without touching them or the
        // balance.
        bool pendingSurvives;
    };
    const Case cases[] = {
        {2, 0, 2, true},
        {2, -4, 2, true},
        {2, 4, 6, false},
        // The sum is taken wider than int: the balance stops at the top instead of wrapping.
        {INT_MAX - 5, 10, INT_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        save().setIntSave(SAVE_ID_INT_DIAMOND, c.before);
        m.refresh(nullptr);
        m.popupsOpened = 0;
        // Started before the credit, so that there is a pending step to cut off. The popup is due
        // in 0.1 s and the 0.2 s advance below goes past that.
        m.onAddDiamonds(reward.get());
        m.showAddDiamonds(c.amount);
        EXPECT_EQ(balance(), c.balanceAfter);
        EXPECT_EQ(m.getDiamondText(), std::to_string(c.balanceAfter));
        advance(0.2);
        EXPECT_EQ(m.popupsOpened, c.pendingSurvives ? 1 : 0);
        m.onClickedBackCallBack(nullptr);
        // A popup that did open is removed by hand, so the next row does not start with it on
        // screen. In the rows where none opened, the lock gives null.
        if (auto popup = m.last.lock()) {
            popup->removeFromParent();
        }
    }
}

TEST_F(NavMenuTest, RateRewardPopupCelebratesWhatItsSenderCredited) {
    TestMenu& m = build();
    // The settings dialog stores the diamonds with their flag before it tells the menu.
    save().setIntSave(SAVE_ID_INT_DIAMOND, 13);
    const auto reward = perch::Integer::create(10);
    perch::NotificationCenter::instance().postNotification(ENotify_Player_Reward, reward.get());
    EXPECT_EQ(m.popupsOpened, 0);
    advance(0.1);
    ASSERT_EQ(m.popupsOpened, 1);
    EXPECT_EQ(m.popupIcon, NavMenuForm::kDiamondIcon);
    EXPECT_EQ(m.popupCount, 10);
    auto popup = m.last;
    EXPECT_EQ(m.getSuccessPopup(), popup.lock().get());
    EXPECT_EQ(popup.lock()->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_EQ(m.getDiamondText(), "0") << "the counter waits for the player";
    EXPECT_EQ(shownPanels(m), kHomePanels) << "a popup over the bare home screen";

    // Stands for the player closing the popup: it refreshes the counter and closes the popup. The
    // second call further down finds no popup open and must change nothing.
    m.popupCallback(nullptr);
    EXPECT_EQ(balance(), 13) << "nothing credited twice";
    EXPECT_EQ(m.getDiamondText(), "13");
    EXPECT_TRUE(popup.expired()) << "closed";
    EXPECT_EQ(m.getSuccessPopup(), nullptr);
    m.popupCallback(nullptr);
    EXPECT_EQ(balance(), 13);

    // No amount, or none worth giving: nothing.
    m.popupsOpened = 0;
    const auto zero = perch::Integer::create(0);
    // The casts give both entries the same pointer type, without which the list's element type
    // could not be deduced.
    for (perch::Object* object :
         {static_cast<perch::Object*>(nullptr), static_cast<perch::Object*>(zero.get())}) {
        m.onAddDiamonds(object);
    }
    advance(0.5);
    EXPECT_EQ(m.popupsOpened, 0);
}

TEST_F(NavMenuTest, SignInRewardIsCreditedBeforeItsPopup) {
    TestMenu& m = build();
    m.showLoginRewardForm();
    ASSERT_TRUE(m.onClaim);
    SignItem diamonds;
    diamonds.setFType(0);
    diamonds.setFNumber(10);
    diamonds.setFIcon("imgs/sign/day_1.png");
    // Type 0 pays its number in diamonds, so the balance and the counter both read 10 before the
    // popup is answered. Type 1 below opens a popup as well but leaves the balance alone.
    m.onClaim(&diamonds);
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(m.getDiamondText(), "10");
    ASSERT_EQ(m.popupsOpened, 1);
    EXPECT_EQ(m.popupIcon, "imgs/sign/day_1.png");
    EXPECT_EQ(m.popupCount, 10);
    auto popup = m.last;
    m.popupCallback(nullptr);
    EXPECT_TRUE(popup.expired());
    EXPECT_EQ(balance(), 10) << "the popup credits nothing more";

    SignItem other;
    other.setFType(1);
    other.setFNumber(3);
    m.onClaim(&other);
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(m.popupsOpened, 2);

    // A signed day takes the pot off the button.
    perch::Widget* pot = panel("Img_Pot");
    // Shown by hand, so that the two calls can be told apart: false means no day was signed and
    // leaves the pot, true hides it.
    pot->setVisible(true);
    m.onSigned(false);
    EXPECT_TRUE(pot->isVisible());
    m.onSigned(true);
    EXPECT_FALSE(pot->isVisible());
}

TEST_F(NavMenuTest, GiftVideoRewardFliesInTenDiamonds) {
    TestMenu& m = build();
    m.finishVideoWatch("Video_ContinueGame_Key");
    advance(2);
    EXPECT_EQ(balance(), 0) << "not the menu's video";

    // Saved at once, so nothing that replaces the menu meanwhile can lose it; the counter waits
    // for the diamond, whatever refreshes the menu in between.
    m.finishVideoWatch(NavMenuForm::kGiftVideoKey);
    EXPECT_EQ(balance(), 10);
    m.refresh(nullptr);
    EXPECT_EQ(m.getDiamondText(), "0");
    advance(0.15);
    m.refresh(nullptr);
    EXPECT_EQ(m.getDiamondText(), "0");
    advance(1.4);
    EXPECT_EQ(m.getDiamondText(), "0");
    advance(0.05);
    EXPECT_EQ(m.getDiamondText(), "10") << "1.6 s after the video";
}

TEST_F(NavMenuTest, ButtonsPlayTheClickAndRest) {
    TestMenu& m = build();
    // The settings and the shop then open nothing, so the home buttons stay in place for the next
    // tap. The sign-in dialog has a factory of its own and still opens.
    m.available.clear();
    for (const char* name : {"Btn_Set", "Panel_Shop", "Panel_Sign"}) {
        SCOPED_TRACE(name);
        takeEffects();
        perch::Widget* button = panel(name);
        tap(button);
        EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
        EXPECT_FALSE(button->isTouchEnabled());
        advance(0.5);
        EXPECT_TRUE(button->isTouchEnabled());
        // Closes the sign-in stub and brings the home buttons back; after the other two buttons
        // there is nothing to close.
        m.onClickedBackCallBack(nullptr);
    }
    // Help makes no sound of its own.
    tap(panel("Btn_Help"));
    EXPECT_TRUE(takeEffects().empty());
    EXPECT_FALSE(panel("Btn_Help")->isTouchEnabled());
    EXPECT_EQ(m.last.lock()->getWindowID(), WINDOW_ID_HELP);
    EXPECT_EQ(m.last.lock()->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_EQ(shownPanels(m), kHomePanels);
}

TEST_F(NavMenuTest, ExitDialogAsksAndYesEnds) {
    build();
    perch::NotificationCenter::instance().postNotification(ENotify_Exit_Game);
    // The alert is the real dialog and not a stub, so it is looked up by its window id. The cast
    // gives null if no such form is open.
    auto* alert = dynamic_cast<AlertDialog*>(UIManager::getInstance()->findForm(WINDOW_ID_ALERT));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), menu.get());
    EXPECT_EQ(alert->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_EQ(alert->getMsgID(), NavMenuForm::kMsgExit);
    EXPECT_FALSE(alert->getIsOkMode());
    advance(0.2);
    tap(widget(alert->getRootWidget(), "Btn_Yes"));
    // Yes does not end the stage within the tap. The end comes during the next 0.3 s, once the
    // dialog has closed.
    EXPECT_FALSE(stage().hasEnded()) << "after the close animation";
    advance(0.3);
    EXPECT_TRUE(stage().hasEnded());
}

TEST_F(NavMenuTest, DialogsOfLaterScreensLogOneLineEach) {
    // The menu as the game has it: a dialog of a screen still to come logs and opens nothing.
    auto real = NavMenuForm::create();
    scene->addChild(real, 2);
    real->showHomeMenu();
    // Cleared after the menu is built and shown, so the count below covers the showDialog call
    // alone.
    logs.clear();
    real->showDialog(WINDOW_ID_GIFT_REWARD);
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(real->getCurrentDialog(), nullptr);
    EXPECT_EQ(real->getChildrenCount(), 1u) << "only its layout";
    EXPECT_EQ(shownPanels(*real), kHomePanels);
}

}  // namespace

namespace {

TEST_F(NavMenuTest, NeverASecondGameOverDialogOverTheFirst) {
    TestMenu& m = build(SCENE_GAME);
    m.showGameOver(40, {}, {});
    auto first = m.last.lock();
    ASSERT_NE(first, nullptr);
    logs.clear();
    m.showGameOver(41, {}, {});
    // The factory sets `last` each time it runs, so finding the first dialog there shows that no
    // second one was even made.
    EXPECT_EQ(m.last.lock(), first);
    EXPECT_EQ(m.getCurrentDialog(), first.get());
    EXPECT_EQ(logsStartingWith("nav menu: a game-over dialog is already open").size(), 1u);

    // Once the first has gone, the next game's end opens its own.
    first->removeFromParent(true);
    m.showGameOver(42, {}, {});
    ASSERT_NE(m.last.lock(), nullptr);
    // `first` still owns the old dialog, so its address cannot have been given to the new one and
    // the comparison means what it says.
    EXPECT_NE(m.last.lock(), first);
    EXPECT_EQ(m.getCurrentDialog(), m.last.lock().get());
}

}  // namespace
