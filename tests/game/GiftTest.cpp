#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/WallClock.h"
#include "engine/ui/Widget.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "tests/game/NavMenuFixture.h"

using nav_test::kNow;
using nav_test::NavFixture;

namespace {

class GiftTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        save().setIntSave(SAVE_ID_INT_DIAMOND, 0);
        // Installed this very second.
        save().setTimeSave(SAVE_ID_INT_LAST_GET_GIFT, kNow);
    }
    void TearDown() override {
        menu.reset();
        home.reset();
        NavFixture::TearDown();
    }

    NavMenuForm& buildHome() {
        if (home) {
            home->removeFromParent(true);
        }
        home = addForm(WINDOW_ID_HOME);
        menu = NavMenuForm::create();
        EXPECT_NE(menu, nullptr);
        home->addChild(menu, 2);
        menu->showHomeMenu();
        return *menu;
    }
    perch::Widget* gift() const { return widget(menu->getContentPanel(), "Panel_Gift"); }
    bool shown(const std::string& name) const { return widget(gift(), name)->isVisible(); }

    // The wall clock and the game's clock move on together, a second at a time.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            perch::WallClock::advance(1);
            advance(1.0);
        }
    }
    static int64_t savedGiftTime() { return save().getTimeSave(SAVE_ID_INT_LAST_GET_GIFT); }

    std::shared_ptr<NavMenuForm> menu;
    std::shared_ptr<forms_test::TestForm> home;
};

TEST_F(GiftTest, CountsDownFromTheInstallAndLightsUpWithAVideo) {
    NavMenuForm& m = buildHome();
    // Dark and untouchable until the first tick.
    for (const auto& child : gift()->getChildren()) {
        EXPECT_FALSE(child->isVisible()) << child->getName();
    }
    EXPECT_FALSE(gift()->isTouchEnabled());
    EXPECT_EQ(m.getGiftText(), "");

    seconds(1);
    EXPECT_EQ(m.getGiftText(), "0:29");
    EXPECT_TRUE(shown("Img_Gift_Off"));
    EXPECT_FALSE(shown("Img_Gift_On"));
    EXPECT_FALSE(gift()->isTouchEnabled());
    EXPECT_FALSE(m.isGiftReady());

    seconds(28);
    EXPECT_EQ(m.getGiftText(), "0:01");
    seconds(1);
    EXPECT_TRUE(m.isGiftReady()) << "30 s after the install";
    EXPECT_EQ(m.getGiftText(), "");
    EXPECT_TRUE(shown("Img_Gift_On"));
    EXPECT_FALSE(shown("Img_Gift_Off"));
    EXPECT_FALSE(shown("Txt_GiftTime"));
    EXPECT_FALSE(m.isScheduled(NavMenuForm::kGiftTimer)) << "the countdown stops";
}

TEST_F(GiftTest, NoVideoReadyLeavesItDarkWithTryLater) {
    SupSDK::getInstance()->desktop().setVideoReady(false);
    NavMenuForm& m = buildHome();
    seconds(30);
    EXPECT_FALSE(m.isGiftReady());
    EXPECT_FALSE(gift()->isTouchEnabled());
    EXPECT_EQ(m.getGiftText(), "Try later");
    EXPECT_TRUE(shown("Img_Gift_Off"));
    // The countdown has stopped: a video that turns up later waits for a new menu.
    SupSDK::getInstance()->desktop().setVideoReady(true);
    seconds(3);
    EXPECT_FALSE(m.isGiftReady());
    buildHome();
    seconds(1);
    EXPECT_TRUE(menu->isGiftReady());
}

TEST_F(GiftTest, TapSavesTheTimeRestartsTheWaitAndPlaysTheVideo) {
    NavMenuForm& m = buildHome();
    seconds(30);
    ASSERT_TRUE(m.isGiftReady());
    const int64_t tappedAt = perch::WallClock::now();
    takeEffects();
    tap(gift());
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_EQ(savedGiftTime(), tappedAt);
    EXPECT_FALSE(gift()->isTouchEnabled());
    DesktopBridge* bridge = &SupSDK::getInstance()->desktop();
    EXPECT_NE(bridge->getPlayingVideo(), nullptr);
    EXPECT_EQ(m.getVideoKey(), NavMenuForm::kGiftVideoKey);

    seconds(1);
    EXPECT_EQ(m.getGiftText(), "0:29");
    EXPECT_FALSE(m.isGiftReady());
}

TEST_F(GiftTest, ATapInTheReenableWindowOnlyClicks) {
    NavMenuForm& m = buildHome();
    seconds(30);
    // No video after all, so no stand-in video covers the screen and takes the next tap.
    SupSDK::getInstance()->desktop().setVideoReady(false);
    tap(gift());
    const int64_t tappedAt = savedGiftTime();
    advance(0.5);
    EXPECT_TRUE(gift()->isTouchEnabled()) << "the button's rest is over";
    takeEffects();
    logs.clear();
    perch::WallClock::advance(1);
    tap(gift());
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_EQ(savedGiftTime(), tappedAt);
    EXPECT_TRUE(logs.empty()) << "no second video asked for: " << logs.front();
    advance(0.5);
    EXPECT_EQ(m.getGiftText(), "0:29");
    // That tap's own rest outlasted the tick; the next tick turns the button off again.
    seconds(1);
    EXPECT_EQ(m.getGiftText(), "0:28");
    EXPECT_FALSE(gift()->isTouchEnabled());
}

TEST_F(GiftTest, AWatchedVideoAddsExactlyTenAndAnUnfinishedOneNothing) {
    NavMenuForm& m = buildHome();
    save().setIntSave(SAVE_ID_INT_DIAMOND, 7);
    seconds(30);
    tap(gift());
    // Closed without being watched to the end: nothing.
    SupSDK::onAdClosed();
    advance(0.5);
    EXPECT_EQ(balance(), 7);

    // The desktop's stand-in plays 2 s and reports itself watched.
    DesktopBridge* bridge = &SupSDK::getInstance()->desktop();
    while (bridge->getPlayingVideo() != nullptr) {
        frames(1);
    }
    EXPECT_EQ(balance(), 17) << "saved the moment the video reports itself watched";
    advance(0.1);
    EXPECT_EQ(balance(), 17);
    EXPECT_EQ(m.getDiamondText(), "7");
    advance(1.45);
    EXPECT_EQ(m.getDiamondText(), "7");
    advance(0.1);
    EXPECT_EQ(m.getDiamondText(), "17") << "1.6 s after the video";
    // Another completion is not the menu's to reward again.
    SupSDK::onAdRewarded();
    advance(2);
    EXPECT_EQ(balance(), 17);
}

TEST_F(GiftTest, ASkippedVideoGivesNothing) {
    buildHome();
    seconds(30);
    tap(gift());
    ASSERT_NE(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    advance(0.5);
    tapAt({320, 480});  // "tap to skip"
    advance(0.1);
    EXPECT_EQ(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    advance(2);
    EXPECT_EQ(balance(), 0);
}

TEST_F(GiftTest, CountdownShowsTheTrueWaitAfterTheClockWentBack) {
    struct Case {
        int64_t lastAhead;  // the saved time minus now
        const char* shown;  // one tick later
        bool anchored;      // the saved time is now again
    };
    // Up to a wait ahead, the wait grows by as much; further ahead (a clock set far ahead and
    // back, or a hand-edited file), it counts from now, so it never outlasts twice its length.
    const Case cases[] = {
        {0, "0:29", false},
        {31, "1:00", false},
        {32, "0:30", true},
        {3571, "0:30", true},
        {36000 * 10, "0:30", true},
        {INT64_MAX, "0:30", true},
        {INT64_MAX / 2, "0:30", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastAhead);
        const int64_t now = perch::WallClock::now();
        save().setTimeSave(SAVE_ID_INT_LAST_GET_GIFT,
                           c.lastAhead > INT64_MAX - now ? INT64_MAX : now + c.lastAhead);
        buildHome();
        seconds(1);
        EXPECT_EQ(menu->getGiftText(), c.shown);
        if (c.anchored) {
            EXPECT_EQ(savedGiftTime(), now + 1);
            seconds(30);
            EXPECT_TRUE(menu->isGiftReady());
        }
    }
}

TEST_F(GiftTest, SavedTimesAndClocksAtTheEndsOfTheRangeDoNotOverflow) {
    struct Case {
        int64_t saved;
        int64_t clock;
        bool ready;  // a tick later
    };
    const Case cases[] = {
        {INT64_MIN, kNow, true},  // long ago
        {INT64_MIN, -kNow, true},
        // A clock before 1970 reads as 1970; a gift saved later counts from then.
        {kNow, -1, false},
        {INT64_MAX, -kNow, false},
        {0, INT64_MIN / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved) + " at " + std::to_string(c.clock));
        perch::WallClock::reset();
        perch::WallClock::setFixed(c.clock);
        perch::SettingsStore::instance().setInt64("SAVE_ID_INT_LAST_GET_GIFT", c.saved);
        buildHome();
        advance(1);
        EXPECT_EQ(menu->isGiftReady(), c.ready);
        if (!c.ready) {
            EXPECT_EQ(menu->getGiftText(), "0:30");
        }
    }
}

TEST_F(GiftTest, ALitGiftTappedWithTheClockSetBackShowsTheTrueWait) {
    NavMenuForm& m = buildHome();
    seconds(30);
    ASSERT_TRUE(m.isGiftReady());
    perch::WallClock::advance(-20);
    takeEffects();
    tap(gift());
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
    EXPECT_EQ(savedGiftTime(), kNow) << "no gift taken";
    EXPECT_EQ(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    EXPECT_FALSE(m.isGiftReady());
    EXPECT_EQ(m.getGiftText(), "0:20") << "at once";
    seconds(1);
    EXPECT_EQ(m.getGiftText(), "0:19");
    seconds(19);
    EXPECT_TRUE(m.isGiftReady()) << "and lit again once the clock has caught up";
}

TEST_F(GiftTest, TheWaitStillEndsAfter2038) {
    const int64_t wrap = int64_t{1} << 31;
    // Saved in full by this build, and wrapped to a negative int by a 32-bit one.
    for (int64_t stored : {wrap + 990, -wrap + 990}) {
        perch::WallClock::reset();
        perch::WallClock::setFixed(wrap + 1000);
        perch::SettingsStore::instance().setInt64("SAVE_ID_INT_LAST_GET_GIFT", stored);
        buildHome();
        seconds(1);
        EXPECT_EQ(menu->getGiftText(), "0:19") << stored;
        seconds(19);
        EXPECT_TRUE(menu->isGiftReady()) << stored;
    }
    tap(gift());
    EXPECT_EQ(perch::SettingsStore::instance().getInt64("SAVE_ID_INT_LAST_GET_GIFT", 0),
              perch::WallClock::now());
    seconds(1);
    EXPECT_EQ(menu->getGiftText(), "0:29");
}

TEST_F(GiftTest, TheWaitSurvivesANewMenu) {
    buildHome();
    seconds(30);
    tap(gift());
    seconds(10);
    // A new home screen, as after the game or a restart of the program.
    buildHome();
    seconds(1);
    EXPECT_EQ(menu->getGiftText(), "0:19");
}

TEST_F(GiftTest, TheGameScenesMenuCountsDownWithItsButtonHidden) {
    menu = NavMenuForm::create();
    menu->setPreScenseType(SCENE_GAME);
    scene->addChild(menu, 10);
    menu->showGameMenu();
    seconds(30);
    EXPECT_FALSE(gift()->isVisible());
    EXPECT_TRUE(menu->isGiftReady());
}

}  // namespace
