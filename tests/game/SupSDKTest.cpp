// SupSDK on the desktop: the stand-in for the phone's Java side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automation/AutomationState.h"
#include "automation/Console.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/text/Label.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "platform/UrlEncode.h"
#include "platform/VideoOverlay.h"
#include "support/SettingsFixture.h"
#include "support/StageFixture.h"
#include "util/NotificationNames.h"

#ifdef BRAMBLE_HAVE_JNI
#include "engine/platform/Jni.h"
#endif

namespace {

// Runs the phone-service calls of the game against their desktop answers on a live stage, and
// checks what comes back: notifications, opened links, log lines and the video node in the scene.
// The fixture hooks the link opener, the log and three notifications, and each hook appends to a
// vector that a test compares after moving time on with advance() or frames(). The bridge, the
// notification center and the file paths outlive a single test, so SetUp puts them into a known
// state and TearDown undoes the hooks. Smaller tests beside it cover the include rule, the
// notification names and the link encoding.
class SupSDKTest : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // The shipped texts: the video's title and hint come from them.
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
#ifdef BRAMBLE_HAVE_JNI
        perch::Jni::setJavaVM(nullptr);
#endif
        // The bridge is reached through one shared instance, so a test that switched the video off
        // would leave it off for the next; it is switched on here and again in TearDown.
        SupSDK::getInstance()->desktop().setVideoReady(true);
        // The lambda reads openerAnswer at each call, so a test can turn the opener into a
        // refusing one after SetUp has run.
        sdk().desktop().setUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return openerAnswer;
        });
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        auto& nc = perch::NotificationCenter::instance();
        for (const char* name : {ENotify_Finish_WatchVideo, ENotify_Ad_Closed, ENotify_Exit_Game}) {
            // The name is captured by value because the loop variable is gone by the time a
            // notification arrives. The three vectors grow together, so index i in each describes
            // the same notification.
            nc.addObserver(this, name, [this, name](perch::Object* o) {
                posted.push_back(name);
                objects.push_back(o);
                // Listeners run after the video has left the screen.
                overlayWhenPosted.push_back(overlay() != nullptr);
            });
        }
    }

    // The opener and the log sink both hold this fixture's pointer, so they are dropped before the
    // fixture is destroyed.
    void TearDown() override {
        sdk().desktop().setUrlOpener(nullptr);
        SupSDK::getInstance()->desktop().setVideoReady(true);
        perch::resetLogSink();
        StageFixture::TearDown();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    SupSDK& sdk() {
        return *SupSDK::getInstance();
    }
    // Looks the node up by name in whichever scene is running now, so after a scene change it
    // searches the new one. Null means that no scene runs or that no video is on it.
    perch::Node* overlay() const {
        auto* running = perch::Stage::current().getRunningScene();
        return running != nullptr ? running->getChildByName(VideoOverlay::kName) : nullptr;
    }
    // Press and release go into separate frames, as a finger's would, so a tap also moves the game
    // on by two frames.
    void tap(perch::Vec2 p) {
        stage().events().queueTouch(perch::TouchPhase::Began, 0, p);
        frames(1);
        stage().events().queueTouch(perch::TouchPhase::Ended, 0, p);
        frames(1);
    }
    // The order is part of the check: a video watched to its end reports the reward first and the
    // closing second.
    std::vector<std::string> rewardAndClose() const {
        return {ENotify_Finish_WatchVideo, ENotify_Ad_Closed};
    }

    std::vector<std::string> urls;
    bool openerAnswer = true;
    std::vector<std::string> logLines;
    std::vector<std::string> posted;
    std::vector<perch::Object*> objects;
    std::vector<bool> overlayWhenPosted;
    std::vector<std::string> savedPaths_;
};

}  // namespace

TEST_F(SupSDKTest, WithoutAJavaVmTheDesktopStandInAnswers) {
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Desktop);
#ifdef BRAMBLE_HAVE_JNI
    // Only the selection is asked for; nothing calls through this VM.
    int notAVm = 0;
    // The selection needs no more than a non-null pointer, so the address of a local int will do.
    perch::Jni::setJavaVM(reinterpret_cast<JavaVM*>(&notAVm));
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Jni);
    // The backend is chosen anew at each question: clearing the pointer brings the desktop back
    // without any restart.
    perch::Jni::setJavaVM(nullptr);
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Desktop);
#endif
}

TEST_F(SupSDKTest, ARewardedVideoPlaysForTwoSecondsThenReportsWatchedAndClosed) {
    ASSERT_TRUE(sdk().getHasVideo());
    sdk().showVideo();

    auto* shown = dynamic_cast<VideoOverlay*>(overlay());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getLocalZOrder(), VideoOverlay::kZOrder);
    EXPECT_EQ(scene->getChildren().back().get(), shown) << "the video is not on top";
    EXPECT_EQ(shown->getContentSize(), perch::Size(640, 960));
    EXPECT_EQ(shown->getCountdownLabel()->getString(), "2");
    EXPECT_EQ(sdk().desktop().getPlayingVideo().get(), shown);

    advance(1.0);
    EXPECT_EQ(shown->getCountdownLabel()->getString(), "1");
    // 1.0 + 0.9 = 1.9 s have passed, just short of the two seconds. The 0.1 s step further down
    // completes them, so the reports are pinned to the end of the video and not merely to some
    // time after it starts.
    advance(0.9);
    EXPECT_TRUE(posted.empty()) << "reported before its time";
    ASSERT_NE(overlay(), nullptr);

    advance(0.1);
    EXPECT_EQ(posted, rewardAndClose());
    // Both notifications carry no object, so listeners must accept null.
    EXPECT_EQ(objects, (std::vector<perch::Object*>{nullptr, nullptr}));
    EXPECT_EQ(overlayWhenPosted, (std::vector<bool>{false, false}));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(sdk().desktop().getPlayingVideo(), nullptr);

    // Reported once only.
    advance(3.0);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(SupSDKTest, ATapSkipsTheVideoAndReachesNothingBelowIt) {
    int below = 0;
    auto under = perch::Node::create();
    // The node sits at z-order 50 and its listener claims each touch it hears, so the count stays
    // at zero only if the video lies above it and swallows the tap.
    scene->addChild(under, 50);
    auto listener = perch::TouchListener::create();
    listener->onTouchBegan = [&](perch::Touch&, perch::Event&) {
        ++below;
        return true;
    };
    stage().events().addListener(listener, under.get());

    sdk().showVideo();
    advance(0.5);
    tap({320, 480});

    // Closed before its end: no reward.
    EXPECT_EQ(posted, std::vector<std::string>{ENotify_Ad_Closed});
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(below, 0);

    // With the video gone, taps reach the scene again.
    tap({320, 480});
    EXPECT_EQ(below, 1);
}

TEST_F(SupSDKTest, KeysDoNotReachTheScreenBehindAPlayingVideo) {
    int keys = 0;
    auto under = perch::Node::create();
    scene->addChild(under);
    auto listener = perch::KeyListener::create();
    listener->onKeyReleased = [&](int, perch::Event&) { ++keys; };
    stage().events().addListener(listener, under.get());

    sdk().showVideo();
    // Press and release are handed out in the same frame. The listener counts releases only, so
    // one that slipped past the video would show up as 1.
    stage().events().queueKey(true, perch::KEY_BACK);
    stage().events().queueKey(false, perch::KEY_BACK);
    frames(1);
    EXPECT_EQ(keys, 0);
    ASSERT_NE(overlay(), nullptr) << "a key is not a skip";

    advance(2.0);
    stage().events().queueKey(false, perch::KEY_BACK);
    frames(1);
    EXPECT_EQ(keys, 1);
}

TEST_F(SupSDKTest, VideoOffMeansNotReadyAndNothingPlays) {
    SupSDK::getInstance()->desktop().setVideoReady(false);
    EXPECT_FALSE(sdk().getHasVideo());
    // A request while the video is off is dropped: it leaves one log line and posts neither a
    // reward nor a closing, so a caller that waits for one of them would wait in vain.
    sdk().showVideo();
    EXPECT_EQ(overlay(), nullptr);
    advance(3.0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(logLines.size(), 1u);

    SupSDK::getInstance()->desktop().setVideoReady(true);
    EXPECT_TRUE(sdk().getHasVideo());
}

// The console asks the bridge: `video on|off` is the bridge's own switch.
TEST_F(SupSDKTest, TheConsoleVideoCommandSwitchesTheBridge) {
    // The least a console needs to run: a frame is one 1/60 s tick of the current stage, and a
    // capture is always refused.
    struct Host : ConsoleHost {
        void frame() override { perch::Stage::current().tick(1.0f / 60.0f); }
        bool capture(const std::string&, std::string&) override { return false; }
    } host;
    std::ostringstream out;
    Console console(host, out);
    EXPECT_TRUE(console.execute("video off"));
    EXPECT_FALSE(sdk().getHasVideo());
    EXPECT_TRUE(console.execute("video on"));
    EXPECT_TRUE(sdk().getHasVideo());
    // An unknown argument makes the command fail and leaves the switch as it was, which is on from
    // the line before.
    EXPECT_FALSE(console.execute("video maybe"));
    EXPECT_TRUE(sdk().getHasVideo());
}

// The platform layer knows nothing of the automation console above it.
TEST(PlatformLayer, IncludesNothingOfTheConsole) {
    namespace fs = std::filesystem;
    // directory_iterator does not enter subfolders, so this reads the entries directly in
    // game/platform.
    for (const auto& e : fs::directory_iterator(fs::path(BRAMBLE_SOURCE_DIR) / "game/platform")) {
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_EQ(line.find("#include \"automation/"), std::string::npos)
                << e.path().filename() << ": " << line;
        }
    }
}

TEST_F(SupSDKTest, ASecondRequestWhileOneIsPlayingIsIgnored) {
    sdk().showVideo();
    advance(1.0);
    // The second request comes halfway through. Had it restarted the countdown, nothing would be
    // posted at 2.0 s; had it been queued, the last two seconds would bring a second pair of
    // reports.
    sdk().showVideo();
    int overlays = 0;
    for (const auto& c : scene->getChildren()) {
        overlays += c->getName() == VideoOverlay::kName ? 1 : 0;
    }
    EXPECT_EQ(overlays, 1);
    advance(1.0);
    EXPECT_EQ(posted, rewardAndClose());
    advance(2.0);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(SupSDKTest, AVideoLeavesWithItsSceneUnreported) {
    sdk().showVideo();
    advance(1.0);
    // The video is a child of the old scene and goes with it after one of its two seconds. Nothing
    // is posted for it, neither reward nor closing; a single log line is the only trace.
    stage().replaceScene(perch::Scene::create());
    advance(3.0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(std::count_if(
                  logLines.begin(), logLines.end(),
                  [](const std::string& l) { return l.find("VideoOverlay") != std::string::npos; }),
              1);
    // The next request plays on the new scene.
    sdk().showVideo();
    EXPECT_NE(overlay(), nullptr);
}

TEST_F(SupSDKTest, TheVideoWaitsWhileTheFrameLoopIsStopped) {
    sdk().showVideo();
    stage().stopAnimation();
    // Five seconds would be enough to finish the video twice over. None of them count, and the
    // full two seconds are still due once the loop runs again.
    advance(5.0);
    EXPECT_TRUE(posted.empty());
    stage().startAnimation();
    advance(2.0);
    EXPECT_EQ(posted, rewardAndClose());
}

TEST_F(SupSDKTest, RateShareAndOtherGamesOpenEncodedLinks) {
    sdk().showRate();
    sdk().showMoreGame("mossowl.puzzle");
    // The name tries to add a parameter of its own. With & as %26, = as %3D, the space as %20 and
    // # as %23, it stays a single id value.
    sdk().showMoreGame("x&id=evil #1");
    sdk().showShareToEmail("Pájaro & me");
    sdk().showShareToEmail("");
    ASSERT_EQ(urls.size(), 5u);
    EXPECT_EQ(urls[0], "https://play.google.com/store/apps/details?id=mossowl.bramble");
    EXPECT_EQ(urls[1], "https://play.google.com/store/apps/details?id=mossowl.puzzle");
    EXPECT_EQ(urls[2], "https://play.google.com/store/apps/details?id=x%26id%3Devil%20%231");
    EXPECT_EQ(urls[3], "mailto:?subject=Bramble&body=P%C3%A1jaro%20%26%20me");
    // Given no text, the stand-in writes the mail itself, as the phone's side does.
    EXPECT_EQ(urls[4].rfind("mailto:?subject=Bramble&body=", 0), 0u) << urls[4];
    EXPECT_GT(urls[4].size(), std::string("mailto:?subject=Bramble&body=").size());
    EXPECT_EQ(urls[4].find(' '), std::string::npos);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SupSDKTest, ALinkTheSystemRefusesLeavesOneLogLine) {
    openerAnswer = false;
    sdk().showRate();
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(logLines.size(), 1u);
}

// A stand-in for the system's link opener on PATH, which notes the link it was handed.
class FakeXdgOpen {
public:
    // Builds the pipe and the script first and changes PATH last, so the fake can be found only
    // once it is complete.
    FakeXdgOpen() {
        // The system's opener returns before the program it starts has run, so the fake also
        // drops a byte into a pipe the test can wait on. Opened both ways, it never blocks.
        const std::string opened = dir.file("opened");
        ::mkfifo(opened.c_str(), 0600);
        // Without O_NONBLOCK, opening a pipe for reading would wait until someone opens it for
        // writing. If the open fails, openedFd is -1 and waitForOpen returns false at once.
        openedFd = ::open(opened.c_str(), O_RDONLY | O_NONBLOCK);
        const std::string script = dir.file("xdg-open");
        // The script appends its first argument to the links file and only then writes the dot
        // into the pipe. Whoever has read the dot can therefore rely on the link being in the
        // file.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << dir.file("links")
                              << "\"\nprintf . 1<> \"" << opened << "\"\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned. A PATH that is not set is kept as an empty string.
        savedPath = path != nullptr ? path : "";
        // The fake's folder goes in front, so it is found before a real xdg-open further along.
        setenv("PATH", (dir.path() + ":" + savedPath).c_str(), 1);
    }
    // The body runs before the members are destroyed, so PATH stops naming the folder while dir
    // still exists.
    ~FakeXdgOpen() {
        setenv("PATH", savedPath.c_str(), 1);
        if (openedFd >= 0) {
            ::close(openedFd);
        }
    }
    std::string links() const { return testing_support::readBytes(dir.file("links")); }
    // Waits until the fake has been run once more and has noted its link.
    bool waitForOpen() const {
        pollfd p{openedFd, POLLIN, 0};
        char byte = 0;
        while (openedFd >= 0) {
            // The wait has no time limit. A signal that interrupts it is no failure: the read then
            // finds no byte and the loop waits again.
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
                return false;
            }
            // Takes one byte per call, and each run of the fake writes one, so calls and opened
            // links pair up.
            if (::read(openedFd, &byte, 1) == 1) {
                return true;
            }
        }
        return false;
    }

    int openedFd = -1;

    testing_support::TempDir dir;
    std::string savedPath;
};

TEST_F(SupSDKTest, WindowedRunsHandTheLinkToTheSystemAndOthersOnlyNoteIt) {
    FakeXdgOpen system;
    // Empties the notes that earlier calls may have left in the shared bridge, so the count of two
    // below covers this test alone.
    sdk().desktop().takeRequestedLinks();
    // Called directly, this goes past the opener the fixture installed and reaches the fake
    // through PATH.
    EXPECT_TRUE(DesktopBridge::openWithSystem("https://example.org/a"));
    ASSERT_TRUE(system.waitForOpen());
    EXPECT_EQ(system.links(), "https://example.org/a\n") << "the fake stands in for a browser";

    // With no opener set, the bridge notes each link and hands nothing to the system. The fake's
    // file therefore still holds just the first link.
    sdk().desktop().setUrlOpener(nullptr);
    sdk().showRate();
    sdk().showShareToEmail("");
    EXPECT_EQ(system.links(), "https://example.org/a\n") << "nothing was opened";
    const auto noted = sdk().desktop().takeRequestedLinks();
    ASSERT_EQ(noted.size(), 2u);
    EXPECT_EQ(noted[0], "https://play.google.com/store/apps/details?id=mossowl.bramble");
    EXPECT_EQ(noted[1].rfind("mailto:", 0), 0u);
    // Taking the links also clears them, so a second call finds none.
    EXPECT_TRUE(sdk().desktop().takeRequestedLinks().empty());
    EXPECT_TRUE(logLines.empty());

    // A run nobody asks keeps only the latest links.
    for (size_t i = 0; i < DesktopBridge::kMaxNotedLinks + 5; ++i) {
        sdk().showMoreGame("g" + std::to_string(i));
    }
    const auto kept = sdk().desktop().takeRequestedLinks();
    ASSERT_EQ(kept.size(), DesktopBridge::kMaxNotedLinks);
    EXPECT_EQ(kept.back(), std::string(DesktopBridge::kStorePage) + "g" +
                               std::to_string(DesktopBridge::kMaxNotedLinks + 4));
}

TEST_F(SupSDKTest, TheDesktopIsOnlineWithNoCaptureAndItsOwnPackageName) {
    EXPECT_TRUE(sdk().isNetworkAvailable());
    EXPECT_EQ(sdk().getCaptureImgPath(), "");
    EXPECT_EQ(sdk().getPackageName(), DesktopBridge::kPackageName);
}

TEST_F(SupSDKTest, ExitAdPostsExitGameWithNoObject) {
    sdk().exitAD();
    EXPECT_EQ(posted, std::vector<std::string>{ENotify_Exit_Game});
    EXPECT_EQ(objects, std::vector<perch::Object*>{nullptr});
}

TEST_F(SupSDKTest, EachReportFromThePlatformReachesEveryListener) {
    int second = 0;
    // Registered under its own target, the address of second, beside the fixture's observer for
    // the same name. Both must hear each report.
    perch::NotificationCenter::instance().addObserver(&second, ENotify_Finish_WatchVideo,
                                                      [&](perch::Object*) { ++second; });
    // The reports are made directly, with no video and no frame in between, and have arrived by
    // the time the calls return. Two equal rewards in a row are not merged, and each report leaves
    // one log line.
    SupSDK::onAdRewarded();
    SupSDK::onAdRewarded();
    SupSDK::onAdClosed();
    EXPECT_EQ(posted, (std::vector<std::string>{ENotify_Finish_WatchVideo,
                                                ENotify_Finish_WatchVideo, ENotify_Ad_Closed}));
    EXPECT_EQ(second, 2);
    EXPECT_EQ(logLines.size(), 3u);
}

// Two names that compared equal would deliver one screen's notification to another's
// listeners.
TEST(NotificationNamesTest, EveryNameIsDistinct) {
    // A set keeps one copy of equal strings, so two names that matched would bring the size below
    // six.
    const std::set<std::string> names = {ENotify_Finish_WatchVideo, ENotify_Ad_Closed,
                                         ENotify_Exit_Game,         ENotify_Dialog_Back,
                                         ENotify_Player_Reward,     ENotify_Refresh};
    EXPECT_EQ(names.size(), 6u);
}

TEST(UrlEncodeTest, EncodesAllButUnreservedCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Encoding works byte by byte: á is two bytes in UTF-8 and gives two escapes, and a lone FF
    // byte is escaped like the rest. A space becomes %20 and never +. The string with the zero
    // byte is given its length of 3, as a plain literal would end at the zero.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b", "a%2Bb"},
        {"&=?#/:@%", "%26%3D%3F%23%2F%3A%40%25"},
        {"Pájaro 鸟", "P%C3%A1jaro%20%E9%B8%9F"},
        {"\n\t", "%0A%09"},
        {std::string("a\0b", 3), "a%00b"},
        {"\xFF", "%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
    }
}

TEST_F(SupSDKTest, TheVideoSpeaksThePlayersLanguageOverSilentMusic) {
    // The player that was installed before is kept, so it can be put back at the end.
    auto previous = perch::installAudio(std::make_unique<perch::SilentAudio>());
    struct Case {
        perch::LanguageType language;
        const char* title;
        const char* hint;
    };
    const Case cases[] = {
        {perch::LanguageType::English, "Video", "Tap to skip"},
        {perch::LanguageType::Chinese, "\xE8\xA7\x86\xE9\xA2\x91",
         "\xE7\x82\xB9\xE5\x87\xBB\xE8\xB7\xB3\xE8\xBF\x87"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        perch::setLanguageOverride(c.language);
        // The volume is set to 0.8, neither silent nor full, so that both the muting and the exact
        // return can be seen.
        perch::audio().setMusicVolume(0.8f);
        sdk().showVideo();
        perch::Node* shown = overlay();
        ASSERT_NE(shown, nullptr);
        // A child that is missing or is no label gives "(none)", so the comparison fails with a
        // readable text instead of a crash. The lambda holds a raw pointer and is used only while
        // the video is still up.
        auto text = [shown](const char* name) {
            auto* label = dynamic_cast<perch::Label*>(shown->getChildByName(name));
            return label != nullptr ? label->getString() : std::string("(none)");
        };
        EXPECT_EQ(text("Txt_Video"), c.title);
        EXPECT_EQ(text("Txt_Skip"), c.hint);
        advance(1.0);
        EXPECT_FLOAT_EQ(perch::audio().getMusicVolume(), 0.0f) << "music over the video";
        // 1.0 + 1.1 = 2.1 s, a little past the video's two seconds, so it has ended and given the
        // music its volume back.
        advance(1.1);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_FLOAT_EQ(perch::audio().getMusicVolume(), 0.8f) << "the music is back";
    }
    perch::clearLanguageOverride();
    perch::installAudio(std::move(previous));
}
