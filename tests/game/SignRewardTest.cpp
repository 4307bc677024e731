/*
 * Exercises the daily sign-in reward from its saved state through to what the player sees. Two
 * saved values, the number of days taken and the time of the last claim, are compared with a fixed
 * wall clock to decide whether a reward waits. The tests set those values and the clock, build a
 * home with its menu, tap the dialog open, and then check the cards, the button, the store and the
 * diamond balance. Saved values and clock go in before the home is built, or a refresh must
 * follow, because the screen does not follow them by itself.
 */
#include "dialogs/SignRewardForm.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ItemList.h"
#include "config/SignItem.h"
#include "dialogs/BuySuccessForm.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/WallClock.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "forms/UIManager.h"
#include "meta/DayReward.h"
#include "meta/Permission.h"
#include "support/ScreenPreview.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::kNow;
using nav_test::NavFixture;

namespace {

// Seconds in a day, the least age a claim must have before the next reward. It is 64-bit like the
// saved time it is added to or taken from.
constexpr int64_t kDay = 86400;
// The colour of a button with no tint; any other value is read as greyed.
const perch::Color3B kWhite{255, 255, 255};

// The menu with the confirmation popup noted instead of shown, so the reward handed to it shows.
class SignMenu : public NavMenuForm {
public:
    // Hides NavMenuForm::create so the caller gets the derived type, whose popups list the tests
    // read.
    static std::shared_ptr<SignMenu> create() { return initialised(std::make_shared<SignMenu>()); }

    struct Popup {
        std::string icon;
        int count;
    };
    // One entry per confirmation asked for, in claim order, so popups[6] belongs to the seventh
    // claim made in a test.
    std::vector<Popup> popups;

protected:
    // Returning null means no popup covers the dialog, so a test can tap the button again at once.
    // The callback is dropped and never runs, so a balance that still rises was credited by the
    // claim itself.
    std::shared_ptr<Form> newBuySuccess(const std::string& icon, float, PopupCallback,
                                        int count) override {
        popups.push_back({icon, count});
        return nullptr;
    }
};

// What one day card shows.
struct Day {
    // The flag and the shade are expected together: both on for a day already taken, both off
    // otherwise.
    bool flag;
    bool shade;
    std::string count;  // "" while hidden
    // True only if the card has a Particle_1 child and it is visible.
    bool highlight;
    std::string caption;
};

// Holds one home and one menu at a time. The helpers act on these members, so buildHome has to run
// before open or closeDialog.
class SignRewardTest : public NavFixture {
protected:
    // The diamonds start from 0 after the base set-up, so tests can compare the balance with plain
    // sums such as 10 or 140.
    void SetUp() override {
        NavFixture::SetUp();
        save().setIntSave(SAVE_ID_INT_DIAMOND, 0);
    }
    // The test's own references to the menu and home are dropped before the base fixture tears
    // down.
    void TearDown() override {
        menu.reset();
        home.reset();
        NavFixture::TearDown();
    }

    static perch::SettingsStore& store() { return perch::SettingsStore::instance(); }
    // Writes the store directly, without a claim. The day is the last one taken, so 2 means day 3
    // is next. Nothing on screen changes until a refresh, a rebuild or a return to the scene.
    static void setSigned(int day, int64_t when) {
        store().setInt(ItemList::kLoginDayKey, day);
        store().setInt64(ItemList::kLoginTimeKey, when);
    }
    // This is more than a read: a saved claim more than a day ahead of the clock is expected to be
    // moved back to now when availability is asked for.
    static bool available() { return ItemList::getInstance()->isLoginRewardAvailable(); }

    // A home screen with its menu, as the home screen builds them.
    SignMenu& buildHome() {
        // A test may build the home more than once; the earlier one leaves its parent first so
        // that two do not stand together.
        if (home) {
            home->removeFromParent(true);
        }
        home = addForm(WINDOW_ID_HOME);
        menu = SignMenu::create();
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void.
        EXPECT_NE(menu, nullptr);
        home->addChild(menu, 2);
        menu->showHomeMenu();
        return *menu;
    }
    // The sign-in button of the menu, tapped.
    SignRewardForm* open() {
        // Goes through the real button, so the menu's own route to the dialog is covered. The
        // result is null if another dialog or none came up, so callers assert on it before use.
        tap(widget(menu->getContentPanel(), "Panel_Sign"));
        auto* form = dynamic_cast<SignRewardForm*>(menu->getCurrentDialog());
        EXPECT_NE(form, nullptr);
        return form;
    }
    // The dialog needs the 0.3 of scene time to finish closing. Form pointers obtained before this
    // call must not be used after it; call open again for a new one.
    void closeDialog() {
        menu->onClickedBackCallBack(nullptr);
        advance(0.3);
    }

    // Reads the cards in the order of getDayPanels, so index 0 is day 1. A hidden amount becomes
    // an empty string, whatever text the widget still holds.
    static std::vector<Day> days(const SignRewardForm& form) {
        std::vector<Day> out;
        for (perch::Widget* panel : form.getDayPanels()) {
            perch::Widget* count = widget(panel, "Txt_RewardCount");
            perch::Node* highlight = nullptr;
            // The highlight is looked up by name among the card's direct children and kept as a
            // plain Node. A card without one reads as not highlighted instead of failing.
            for (const auto& child : panel->getChildren()) {
                if (child->getName() == "Particle_1") {
                    highlight = child.get();
                }
            }
            out.push_back({widget(panel, "Img_Flag")->isVisible(),
                           widget(panel, "Img_ItemSd")->isVisible(),
                           count->isVisible() ? text(panel, "Txt_RewardCount") : "",
                           highlight != nullptr && highlight->isVisible(), text(panel, "Txt_Day")});
        }
        return out;
    }
    // Both conditions matter: a button could be enabled yet still grey, or white yet dead to taps.
    static bool buttonLive(const SignRewardForm& form) {
        perch::Widget* button = form.getSignButton();
        return button->isEnabled() && button->getColor() == kWhite;
    }
    // Days up to `taken` flagged, the rest showing their amounts (none for the bird of day 7).
    static void expectTaken(const SignRewardForm& form, int taken, int highlighted) {
        // With taken 1 and highlighted 2, day 1 has its flag and no amount, day 2 shows "15" and
        // "Today!", and day 3 shows "20" and "Day 3". Passing 0 for highlighted matches no day, so
        // every card must keep its plain caption.
        const std::vector<std::string> amounts = {"10", "15", "20", "25", "30", "40", ""};
        const auto shown = days(form);
        // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test
        // runs on.
        ASSERT_EQ(shown.size(), 7u);
        for (int d = 1; d <= 7; ++d) {
            SCOPED_TRACE("day " + std::to_string(d));
            const Day& day = shown[d - 1];
            const bool taken_ = d <= taken;
            EXPECT_EQ(day.flag, taken_);
            EXPECT_EQ(day.shade, taken_);
            EXPECT_EQ(day.count, taken_ ? "" : amounts[d - 1]);
            EXPECT_EQ(day.highlight, d == highlighted);
            EXPECT_EQ(day.caption, d == highlighted ? "Today!" : "Day " + std::to_string(d));
        }
    }

    // Shared ownership keeps the menu alive while a test takes it out of the home and puts it
    // back.
    std::shared_ptr<SignMenu> menu;
    std::shared_ptr<forms_test::TestForm> home;
};

TEST_F(SignRewardTest, AvailabilityFollowsTheClockAndTheLadder) {
    // 2^31 seconds, the first time that a signed 32-bit counter cannot hold.
    const int64_t wrap = int64_t{1} << 31;
    struct Case {
        const char* what;
        int64_t now;
        int day;
        int64_t last;
        bool available;
    };
    // An age of exactly 86400 is enough and 86399 is not, while seven days taken rules out a
    // reward at any age. In the last two rows, -wrap + 100 read as unsigned 32-bit is wrap + 100.
    // At wrap + 90000 that claim is 89900 s old and the reward is due; at wrap + 3700 it is 3600 s
    // old and it is not.
    const Case cases[] = {
        {"first run", kNow, 0, 0, true},
        {"86,399 s after a claim", kNow, 1, kNow - 86399, false},
        {"86,400 s after a claim", kNow, 1, kNow - 86400, true},
        {"days missed cost nothing", kNow, 3, kNow - 40 * kDay, true},
        {"six taken, a day on", kNow, 6, kNow - kDay, true},
        {"all seven taken", kNow, 7, kNow - 400 * kDay, false},
        {"taken this very second", kNow, 2, kNow, false},
        {"the clock went back", kNow, 2, kNow + 5, false},
        // Past the 32-bit wrap of January 2038 the rule holds as before.
        {"a day after a claim before the wrap", wrap + 100, 2, wrap + 100 - kDay, true},
        {"an hour after a claim past the wrap", wrap + 5000, 2, wrap + 1400, false},
        {"a day after a claim past the wrap", wrap + 90000, 2, wrap + 3600, true},
        {"first run past the wrap", wrap + 1, 0, 0, true},
        // What a 32-bit build stored after the wrap: the unsigned value is the time it meant.
        {"32-bit claim past the wrap, a day on", wrap + 90000, 4, -wrap + 100, true},
        {"32-bit claim past the wrap, an hour on", wrap + 3700, 4, -wrap + 100, false},
    };
    // Each case sets the clock and both saved values outright, so no row depends on the one before
    // it.
    for (const auto& c : cases) {
        perch::WallClock::setFixed(c.now);
        setSigned(c.day, c.last);
        EXPECT_EQ(available(), c.available) << c.what;
    }
}

// Nothing is saved beforehand, so the defaults stand for no day taken and day 1 is due at once.
TEST_F(SignRewardTest, FirstRunDayOneIsLitAndCollectable) {
    SignMenu& m = buildHome();
    EXPECT_TRUE(m.isPotShown());
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    // Exactly one click is expected: opening the dialog adds no sound of its own.
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_EQ(form->getLocalZOrder(), NavMenuForm::kMainDialogZ);
    EXPECT_EQ(shownPanels(m), std::vector<std::string>{"Panel_Back"});
    EXPECT_EQ(form->getClaimDay(), 1);
    EXPECT_TRUE(buttonLive(*form));
    EXPECT_EQ(text(form->getRootWidget(), "Txt_Btn"), "Collect");
    expectTaken(*form, 0, 1);
    // Tags count from 1 while the panel list counts from 0.
    for (int d = 1; d <= 7; ++d) {
        EXPECT_EQ(form->getDayPanels()[d - 1]->getTag(), d);
    }
}

TEST_F(SignRewardTest, ClaimSavesCreditsAndGreysTheButton) {
    SignMenu& m = buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    advance(0.5);
    // Throws away the sounds so far, so the next check hears only the tap that claims.
    takeEffects();
    // The day, its time and the diamonds reach the disk in one commit: a kill cannot split them.
    EXPECT_EQ(testing_support::commitsDuring([&] { tap(form->getSignButton()); }), 1);
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    // The default of -1 tells a value that was never written from a saved 0.
    EXPECT_EQ(store().getInt(ItemList::kLoginDayKey, -1), 1);
    // Still kNow after advance(0.5) above: scene time and the wall clock move separately.
    EXPECT_EQ(store().getInt64(ItemList::kLoginTimeKey, -1), kNow);
    // Day 1's ten diamonds are credited before the confirmation opens, and show at once.
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(m.getDiamondText(), "10");
    ASSERT_EQ(m.popups.size(), 1u);
    EXPECT_EQ(m.popups[0].icon, "imgs/sign/reward_1.png");
    EXPECT_EQ(m.popups[0].count, 10);
    // The pot goes out with the claim itself; the test asks for no refresh in between.
    EXPECT_FALSE(m.isPotShown());
    EXPECT_FALSE(form->getSignButton()->isEnabled());
    EXPECT_NE(form->getSignButton()->getColor(), kWhite);
    // It says when the next reward comes.
    EXPECT_EQ(text(form->getRootWidget(), "Txt_Btn"), "Tomorrow");
    expectTaken(*form, 1, 0);

    // A second tap on the grey button does nothing.
    tap(form->getSignButton());
    // No click either, so the tap never reached the handler.
    EXPECT_TRUE(takeEffects().empty());
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(m.popups.size(), 1u);
    // The dialog stays open until the back button closes it.
    EXPECT_EQ(m.getCurrentDialog(), form);
    closeDialog();
    EXPECT_EQ(m.getCurrentDialog(), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_SIGN_REWARD), nullptr);
}

// Tests both sides of the limit on screen: 86399 s after the claim the button is dead, and one
// more second makes day 2 due.
TEST_F(SignRewardTest, NextDayComesAFullDayAfterTheClaim) {
    setSigned(1, kNow);
    perch::WallClock::advance(86399);
    buildHome();
    EXPECT_FALSE(menu->isPotShown());
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->getSignButton()->isEnabled());
    expectTaken(*form, 1, 0);
    closeDialog();

    // The home is rebuilt because moving the clock redraws nothing, and the dialog is opened anew
    // because the old form was closed.
    perch::WallClock::advance(1);
    buildHome();
    EXPECT_TRUE(menu->isPotShown());
    form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getClaimDay(), 2);
    EXPECT_TRUE(buttonLive(*form));
    expectTaken(*form, 1, 2);
}

TEST_F(SignRewardTest, DayThreeWithNothingWaiting) {
    setSigned(3, kNow - 100);
    buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    expectTaken(*form, 3, 0);
    // 0 is the claim day when nothing is waiting, since real days run from 1 to 7.
    EXPECT_EQ(form->getClaimDay(), 0);
    EXPECT_FALSE(form->getSignButton()->isEnabled());
    EXPECT_NE(form->getSignButton()->getColor(), kWhite);
    // The grey reaches the caption too.
    EXPECT_NE(widget(form->getSignButton(), "Txt_Btn")->getDisplayedColor(), kWhite);
}

TEST_F(SignRewardTest, SevenClaimsThenNeverAgainAndTheBirdIsOwned) {
    SignMenu& m = buildHome();
    const int birdId = 8;
    // Here 0 means owned and any other value locked. The check makes sure that the 0 expected at
    // the end comes from the claim.
    ASSERT_NE(Permission::getInstance()->getDecoItemPermission(birdId), 0) << "locked at first";
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    for (int d = 1; d <= 7; ++d) {
        SCOPED_TRACE("day " + std::to_string(d));
        // The same dialog serves all seven days, so it has to be redrawn after each clock step
        // before it offers the next day.
        form->refresh(nullptr);
        ASSERT_EQ(form->getClaimDay(), d);
        // One commit is required for each kind of reward: diamonds on days 1 to 6 and the bird on
        // day 7.
        EXPECT_EQ(testing_support::commitsDuring([&] { tap(form->getSignButton()); }), 1)
            << "day and reward apart";
        EXPECT_EQ(store().getInt(ItemList::kLoginDayKey, -1), d);
        perch::WallClock::advance(kDay);
    }
    // 10 + 15 + 20 + 25 + 30 + 40; the bird of day 7 is no diamonds.
    EXPECT_EQ(balance(), 140);
    ASSERT_EQ(m.popups.size(), 7u);
    EXPECT_EQ(m.popups[6].icon, "imgs/birds/bird_8_icon.png");
    EXPECT_EQ(m.popups[6].count, 0);
    EXPECT_TRUE(store().getBool("Enum_Unlock_Bird_8", false));
    EXPECT_EQ(Permission::getInstance()->getDecoItemPermission(birdId), 0) << "now owned";

    closeDialog();
    // However long the wait, the ladder does not start over after day 7.
    perch::WallClock::advance(1000 * kDay);
    buildHome();
    EXPECT_FALSE(menu->isPotShown());
    form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->getSignButton()->isEnabled());
    // Every day collected carries its flag, the seventh too.
    expectTaken(*form, 7, 0);
}

// The claim is saved at kNow and the clock then drops to kNow - 3600. The reward is due at kNow +
// 86400, which is 90000 s or 25 hours from there. The saved time is only an hour ahead, so it is
// kept and not moved to now.
TEST_F(SignRewardTest, ClockSetBackAnHourMakesTheNextRewardWaitTwentyFiveHours) {
    buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    tap(form->getSignButton());
    perch::WallClock::advance(-3600);
    perch::WallClock::advance(25 * 3600 - 1);
    EXPECT_FALSE(available());
    perch::WallClock::advance(1);
    EXPECT_TRUE(available());
}

// Covers three ways to bring the pot up to date: a direct refresh, the posted notification, and
// the menu entering the scene again.
TEST_F(SignRewardTest, PotFollowsAvailabilityOnEveryHomeRefresh) {
    SignMenu& m = buildHome();
    setSigned(2, kNow - 10);
    m.refresh(nullptr);
    EXPECT_FALSE(m.isPotShown());
    // The claim is now 86410 s old, so the reward is due, but the pot shows it only after the
    // notification.
    perch::WallClock::advance(kDay);
    perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
    EXPECT_TRUE(m.isPotShown());
    // The clock stands at kNow + kDay, so this claim is 0 s old. The pot stays lit from before
    // until the menu re-enters.
    setSigned(3, kNow + kDay);
    home->removeChild(menu.get(), false);
    home->addChild(menu, 2);
    EXPECT_FALSE(m.isPotShown()) << "entering the scene refreshes";
}

TEST_F(SignRewardTest, ClaimWithNothingConfiguredForTheDayDoesNothing) {
    SignMenu& m = buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    // A ladder edited past its end: nothing is configured for the day after.
    setSigned(-5, 0);
    form->refresh(nullptr);
    takeEffects();
    // The handler is called directly, so its own check is tested whether or not the button would
    // accept a tap. The saved -5 makes the next day -4, which has no reward.
    form->onClickSignCallBack(form->getSignButton());
    // The click still sounds; it is the saving, the popup and the credit that must not happen.
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_EQ(store().getInt(ItemList::kLoginDayKey, 0), -5);
    EXPECT_TRUE(m.popups.empty());
    EXPECT_EQ(balance(), 0);
}

TEST_F(SignRewardTest, TheButtonChecksAgainWhenTapped) {
    setSigned(1, kNow);
    perch::WallClock::advance(kDay);
    SignMenu& m = buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    // Confirms that the dialog offers day 2 before the clock moves, or the tap below would prove
    // nothing.
    ASSERT_EQ(form->getClaimDay(), 2);
    // The clock goes back while the dialog shows day 2 as collectable.
    perch::WallClock::advance(-kDay);
    // The button still looks live, so the tap gets through and the handler must judge by the
    // present clock. The claim is 0 s old again, so it is refused and the saved day and time stay
    // as they were.
    tap(form->getSignButton());
    EXPECT_EQ(store().getInt(ItemList::kLoginDayKey, 0), 1);
    EXPECT_EQ(store().getInt64(ItemList::kLoginTimeKey, 0), kNow);
    EXPECT_EQ(balance(), 0);
    EXPECT_TRUE(m.popups.empty());
    EXPECT_FALSE(form->getSignButton()->isEnabled()) << "redrawn as it is";
    expectTaken(*form, 1, 0);
}

TEST_F(SignRewardTest, DaySevenForAPlayerWhoOwnsItsBirdGivesItsDiamonds) {
    // The amount is taken from the item's own configuration, so the test holds if the price
    // changes. It must be above 0, or a credit could not be told from none.
    const int price = ItemList::getInstance()->getDecoItemById(8)->getFNumber();
    ASSERT_GT(price, 0);
    // Ownership is saved before the home and dialog are built, so the card is drawn for an owner
    // from the start.
    store().setBool("Enum_Unlock_Bird_8", true);
    setSigned(6, kNow - kDay);
    SignMenu& m = buildHome();
    SignRewardForm* form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->getClaimDay(), 7);
    perch::Widget* card = form->getDayPanels()[6];
    // Day 7 normally shows no amount; for an owner the price stands there instead.
    EXPECT_EQ(days(*form)[6].count, std::to_string(price)) << "the card says what it gives";
    // The pointer is kept across the claim, so the later check sees the same image widget take a
    // new texture.
    auto* image = dynamic_cast<perch::ImageView*>(widget(card, "Img_Reward"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTexturePath(), DayReward::kOwnedBirdIcon);
    EXPECT_EQ(testing_support::commitsDuring([&] { tap(form->getSignButton()); }), 1);
    EXPECT_EQ(store().getInt(ItemList::kLoginDayKey, 0), 7);
    EXPECT_EQ(balance(), price);
    ASSERT_EQ(m.popups.size(), 1u);
    EXPECT_EQ(m.popups[0].icon, DayReward::kOwnedBirdIcon);
    EXPECT_EQ(m.popups[0].count, price);
    // Collected: the card goes back to the day's own look, with its flag.
    EXPECT_EQ(image->getTexturePath(), "imgs/birds/bird_8_icon.png");
    expectTaken(*form, 7, 0);
}

TEST_F(SignRewardTest, SavedDaysAndTimesOutOfRangeAreSafe) {
    struct Case {
        int day;
        int64_t time;  // relative to now
        bool available;
        // 0 means the saved time was moved to now; a value equal to time means it was left alone.
        int64_t savedAfter;  // relative to now
    };
    // INT_MAX and INT_MIN would overflow if a day were added or taken away carelessly. The extreme
    // times are halved so that adding the current time still fits in 64 bits. The limit for moving
    // a claim is exact: one day ahead is kept, one second more is replaced by now.
    const Case cases[] = {
        {INT_MAX, -2 * kDay, false, -2 * kDay},
        {INT_MIN, -2 * kDay, true, -2 * kDay},  // lit, but nothing to collect
        {2, INT64_MIN / 2, true, INT64_MIN / 2},
        // A claim more than a day ahead (a clock set far ahead, then back) counts from now.
        {2, kDay + 1, false, 0},
        {2, kDay, false, kDay},
        {2, INT64_MAX / 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + " at " + std::to_string(c.time));
        // Read once, so that the time saved and the time expected share the same base.
        const int64_t now = perch::WallClock::now();
        setSigned(c.day, now + c.time);
        buildHome();
        SignRewardForm* form = open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->getSignButton()->isEnabled(), c.available);
        EXPECT_EQ(store().getInt64(ItemList::kLoginTimeKey, 0), now + c.savedAfter);
        closeDialog();
    }
    // Re-anchored: a day from now the next reward is there.
    setSigned(2, perch::WallClock::now() + 10 * kDay);
    // This call is also a step of the test, since asking is what moves the saved time to now.
    // Without it the claim would still be nine days ahead after the next advance and the reward
    // would not be due.
    EXPECT_FALSE(available());
    perch::WallClock::advance(kDay);
    EXPECT_TRUE(available());
}

// The menu as the game has it: the claim opens the real confirmation, which a tap dismisses.
TEST_F(SignRewardTest, ClaimShowsTheConfirmationOverTheDialog) {
    // buildHome is not used because its SignMenu never shows a popup; this needs the plain menu.
    home = addForm(WINDOW_ID_HOME);
    auto real = NavMenuForm::create();
    home->addChild(real, 2);
    real->showHomeMenu();
    tap(widget(real->getContentPanel(), "Panel_Sign"));
    auto* form = dynamic_cast<SignRewardForm*>(real->getCurrentDialog());
    ASSERT_NE(form, nullptr);
    advance(0.3);
    tap(form->getSignButton());
    auto* popup = dynamic_cast<BuySuccessForm*>(real->getSuccessPopup());
    ASSERT_NE(popup, nullptr);
    // The popup hangs on the menu, not on the dialog, so closing it leaves the dialog in place.
    EXPECT_EQ(popup->getParent(), real.get());
    EXPECT_EQ(popup->getLocalZOrder(), NavMenuForm::kPopupZ);
    EXPECT_EQ(popup->getIcon(), "imgs/sign/reward_1.png");
    EXPECT_EQ(popup->getNumber(), 10);
    EXPECT_EQ(balance(), 10) << "credited before the popup, not by it";
    // Tapped by position rather than by widget, so the tap goes to whatever lies on top there,
    // which must be the popup.
    tapAt({320, 700});
    advance(0.3);
    EXPECT_EQ(real->getSuccessPopup(), nullptr);
    // Checked again because the popup's callback has had its chance to run: closing it must not
    // credit the ten diamonds twice.
    EXPECT_EQ(balance(), 10);
    EXPECT_EQ(real->getCurrentDialog(), form) << "the sign-in stays open";
    // This menu is a local, so the fixture's TearDown does not release it.
    real->removeFromParent(true);
}

// On a tall phone, a 2:3 phone and a tablet the card, its seven days and the button show whole,
// clear of the diamond counter and the back button above them.
TEST_F(SignRewardTest, FitsEveryShapeOfScreen) {
    // Width to height is 1:2, 2:3 and 3:4, from the narrowest to the widest.
    const std::pair<int, int> shapes[] = {{480, 960}, {640, 960}, {768, 1024}};
    for (auto [w, h] : shapes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The size is set before the home is built, so that the forms are laid out for it. The
        // returned design size, not w and h, is the space in which the rectangles are compared.
        const perch::Size design = testing_support::useScreenSize(w, h);
        buildHome();
        SignRewardForm* form = open();
        ASSERT_NE(form, nullptr);
        const perch::Rect screen(0, 0, design.width, design.height);
        // Allows one unit over each edge, so rounding in the layout does not fail the test.
        auto inside = [](const perch::Rect& outer, const perch::Rect& r) {
            return r.minX() >= outer.minX() - 1 && r.maxX() <= outer.maxX() + 1 &&
                   r.minY() >= outer.minY() - 1 && r.maxY() <= outer.maxY() + 1;
        };
        // Two rectangles are apart if a gap lies between them on either axis. Touching counts as
        // apart: one ending at x = 100 and one starting there pass.
        auto apart = [](const perch::Rect& a, const perch::Rect& b) {
            return a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() ||
                   b.maxY() <= a.minY();
        };
        perch::Widget* root = form->getRootWidget();
        const perch::Rect card = testing_support::worldRect(*widget(root, "Img_Dialog"));
        const perch::Rect title = testing_support::worldRect(*widget(root, "Img_Title"));
        const perch::Rect button = testing_support::worldRect(*form->getSignButton());
        EXPECT_TRUE(inside(screen, card));
        EXPECT_TRUE(inside(screen, title));
        EXPECT_TRUE(inside(screen, button));
        for (perch::Widget* day : form->getDayPanels()) {
            const perch::Rect r = testing_support::worldRect(*day);
            EXPECT_TRUE(inside(card, r)) << "day " << day->getTag();
            EXPECT_TRUE(apart(r, button)) << "day " << day->getTag();
            EXPECT_TRUE(apart(r, title)) << "day " << day->getTag();
        }
        // These two panels belong to the menu, not the dialog, and stay on screen with it, so the
        // title and the card must both leave room for them.
        for (const char* name : {"Panel_Diamond", "Panel_Back"}) {
            const perch::Rect r =
                testing_support::worldRect(*widget(menu->getContentPanel(), name));
            EXPECT_TRUE(apart(r, title)) << name;
            EXPECT_TRUE(apart(r, card)) << name;
        }
        closeDialog();
    }
}

}  // namespace
