/*
 * Checks the silent engine, then the promises it shares with the SDL_mixer engine, then the mixer
 * alone, and last how an engine is chosen and installed. The fixture points the file search at the
 * test data and collects log lines, so that tests can count messages as well as results. Mixer
 * tests use the real library on a dummy device and listen to the mixed bytes, which shows sound or
 * silence independently of the engine's own answers. Two mixers cannot be open together, so a test
 * must release one before it opens the next.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/MixerAudio.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "support/SettingsFixture.h"
#include "support/ZipWriter.h"

using perch::AudioCall;
using perch::AudioEngine;
using perch::EffectHandle;
using perch::MixerAudio;
using perch::SilentAudio;
using Op = perch::AudioCall::Op;

namespace {

constexpr const char* kTone = "audio/tone.ogg";  // 0.25 s of 440 Hz

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The value is copied because the setenv below may invalidate the pointer getenv
            // returned.
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // Unset and empty are kept apart: a variable that did not exist is removed again, while
        // one that was empty becomes empty again.
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Gives a test the test data as its search path and a log it can inspect, and puts the
// process-wide state back afterwards, since FileUtils, the log sink and the installed engine
// outlive a single test.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({BRAMBLE_TEST_DATA});
        // The sink holds this fixture's address, so TearDown must reset it before the fixture is
        // destroyed.
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // Goes first, so that an engine a test installed is destroyed while the sink and search
        // paths it ran with are still in place.
        perch::installAudio(nullptr);
        perch::resetLogSink();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int linesMentioning(const std::string& text) const {
        return static_cast<int>(std::count_if(
            logLines.begin(), logLines.end(),
            [&text](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    std::vector<std::string> logLines;

private:
    std::vector<std::string> savedPaths_;
};

// The mixer always runs on SDL's dummy driver here, whatever the shell says: it mixes in real
// time on its own thread but needs no sound card.
std::unique_ptr<MixerAudio> openMixer(const MixerAudio::Options& options = {}) {
    // The override lasts until this function returns, which covers the time in which create starts
    // SDL's audio.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string error;
    auto mixer = MixerAudio::create(options, &error);
    // A failure is recorded here with the reason but does not stop the caller, so tests follow up
    // with their own ASSERT_NE before using the pointer.
    EXPECT_NE(mixer, nullptr) << error;
    return mixer;
}

// Listens to what the mixer hands the device, from SDL_mixer's audio thread.
class MixTap {
public:
    // SDL_mixer keeps one post-mix callback for the whole library, so two taps cannot listen at
    // once. Tests declare the tap after the mixer, so it is destroyed first and unhooks itself
    // while the device is still open.
    MixTap() { perch::mixerLibrary()->SetPostMix(&MixTap::onMix, this); }
    ~MixTap() { perch::mixerLibrary()->SetPostMix(nullptr, nullptr); }

    // Both counts are needed: zero loud buffers means silence only if buffers arrived, which the
    // helpers below check before they look at loud.
    struct Heard {
        int buffers = 0;
        int loud = 0;  // buffers with any sample that is not silence
    };

    // The next `count` buffers mixed from now, and only those: the buffers the mixer goes on to
    // mix while a loaded machine gets round to waking this thread are not counted. The first one
    // after the call is dropped: it may have been mixing already while the state we want to hear
    // was being changed. Waits as long as a loaded machine needs for the audio thread.
    Heard listen(int count) {
        // Held while the counters are reset, so the audio thread cannot add a buffer halfway
        // through; wait_for gives the lock up while it sleeps.
        std::unique_lock lock(mutex_);
        heard_ = Heard{};
        skip_ = true;
        wanted_ = count;
        // The predicate sends the thread back to sleep after wake-ups that come too early, since
        // onMix notifies for each counted buffer. After 30 seconds the wait gives up and the short
        // count is returned, which silent() and loud() report as a failure.
        cv_.wait_for(lock, std::chrono::seconds(30), [&] { return heard_.buffers >= count; });
        // The lock is held again here, so from now on onMix finds no listener and leaves the
        // counters alone until the next listen().
        wanted_ = 0;
        Heard result = heard_;
        heard_ = Heard{};
        return result;
    }

private:
    // Static because SDL_mixer takes a plain C callback; self is the tap passed to SetPostMix. It
    // runs on the audio thread, so everything shared with listen() is touched under the mutex.
    static void onMix(void* self, Uint8* stream, int len) {
        auto* tap = static_cast<MixTap*>(self);
        // Looks at raw bytes, so it needs no sample format as long as silence is zero, as it is in
        // signed formats. The scan comes before the lock, to keep the locked part short.
        const bool loud = std::any_of(stream, stream + len, [](Uint8 b) { return b != 0; });
        std::lock_guard lock(tap->mutex_);
        if (tap->skip_) {
            tap->skip_ = false;
            return;
        }
        // With listen(3) the first callback is dropped by skip_, the next three are counted, and a
        // fifth returns here. With no listener wanted_ is 0, so buffers are ignored as well.
        if (tap->heard_.buffers >= tap->wanted_) {
            return;
        }
        ++tap->heard_.buffers;
        tap->heard_.loud += loud ? 1 : 0;
        tap->cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    Heard heard_;
    bool skip_ = true;
    int wanted_ = 0;  // how many buffers the waiting listener takes
};

// Silence counts only when the buffers came: a mixer that stalled hears nothing too.
::testing::AssertionResult silent(const MixTap::Heard& h, int count) {
    if (h.buffers != count) {
        return ::testing::AssertionFailure() << h.buffers << " of " << count << " buffers mixed";
    }
    if (h.loud != 0) {
        return ::testing::AssertionFailure() << h.loud << " of " << count << " buffers loud";
    }
    return ::testing::AssertionSuccess();
}

// Sound in every one of the buffers asked for.
::testing::AssertionResult loud(const MixTap::Heard& h, int count) {
    // A short count is reported apart from a quiet buffer, so the failure message tells a stalled
    // mixer from one that played gaps.
    if (h.buffers != count) {
        return ::testing::AssertionFailure() << h.buffers << " of " << count << " buffers mixed";
    }
    if (h.loud != count) {
        return ::testing::AssertionFailure() << h.loud << " of " << count << " buffers loud";
    }
    return ::testing::AssertionSuccess();
}

// ---- the silent engine -------------------------------------------------------------------------

TEST_F(AudioTest, SilentAudioRecordsEveryCallInOrder) {
    SilentAudio audio;
    audio.preloadMusic(kTone);
    audio.playMusic(kTone, true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.setMusicVolume(0.25f);
    const EffectHandle once = audio.playEffect(kTone);
    const EffectHandle loop = audio.playEffect(kTone, true, 1.0f, 0.0f, 0.5f);
    audio.stopEffect(once);
    audio.setEffectsVolume(1.5f);
    audio.stopAllEffects();
    audio.pauseAll();
    audio.resumeAll();
    audio.setMuted(true);
    audio.stopMusic(true);
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.preloadEffect(kTone);
    audio.unloadEffect(kTone);

    // The fields are the operation, path, flag, handle and value. The flag carries looping for
    // plays, the new state for SetMuted and the argument of stopMusic. For a play the value is the
    // last argument, so the looping effect records 0.5 and the plain one its default of 1. The
    // isMusicPlaying queries above leave no entry.
    const std::vector<AudioCall> expected = {
        {Op::PreloadMusic, kTone, false, 0, 0.0f},  {Op::PlayMusic, kTone, true, 0, 0.0f},
        {Op::SetMusicVolume, "", false, 0, 0.25f},  {Op::PlayEffect, kTone, false, once, 1.0f},
        {Op::PlayEffect, kTone, true, loop, 0.5f},  {Op::StopEffect, "", false, once, 0.0f},
        {Op::SetEffectsVolume, "", false, 0, 1.0f},  // clamped
        {Op::StopAllEffects, "", false, 0, 0.0f},   {Op::PauseAll, "", false, 0, 0.0f},
        {Op::ResumeAll, "", false, 0, 0.0f},        {Op::SetMuted, "", true, 0, 0.0f},
        {Op::StopMusic, "", true, 0, 0.0f},         {Op::PreloadEffect, kTone, false, 0, 0.0f},
        {Op::UnloadEffect, kTone, false, 0, 0.0f},
    };
    EXPECT_EQ(audio.calls(), expected);
    // The calls name a file that exists, so nothing should have been reported.
    EXPECT_TRUE(logLines.empty());
    audio.clearCalls();
    EXPECT_TRUE(audio.calls().empty());
}

TEST_F(AudioTest, SilentAudioHandlesAreUniqueAndIncreasing) {
    SilentAudio audio;
    // Starting from 0 makes the first comparison also prove that the first handle is not 0, the
    // value that stands for a refused play.
    EffectHandle last = 0;
    for (int i = 0; i < 100; ++i) {
        // Every third sound loops, so the numbering is checked across looping and one-shot sounds
        // alike.
        const EffectHandle h = audio.playEffect(kTone, i % 3 == 0);
        EXPECT_GT(h, last);
        last = h;
    }
    // Handles keep growing after stops: a stopped handle is never handed out again.
    audio.stopAllEffects();
    EXPECT_GT(audio.playEffect(kTone), last);
}

TEST_F(AudioTest, SilentAudioTracksWhatWouldBePlaying) {
    SilentAudio audio;
    const EffectHandle oneShot = audio.playEffect(kTone, false);
    const EffectHandle a = audio.playEffect(kTone, true);
    const EffectHandle b = audio.playEffect(kTone, true);
    // The silent engine does not time one-shot sounds: they count as over as soon as they are
    // started, and only loops are reported as playing.
    EXPECT_FALSE(audio.isEffectPlaying(oneShot));
    EXPECT_TRUE(audio.isEffectPlaying(a));
    audio.stopEffect(a);
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));
    // Unloading a file also ends its loops. a was stopped above, so b is the one that shows it.
    audio.unloadEffect(kTone);
    EXPECT_FALSE(audio.isEffectPlaying(b));

    // Music plays from a play until a stop, looping or not.
    audio.playMusic(kTone, false);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_EQ(audio.getMusicPath(), kTone);
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(AudioTest, SilentAudioWithoutFilesPlaysAnyNamedSound) {
    SilentAudio audio(/*requireFiles=*/false);
    // With requireFiles off a path that leads nowhere still gets a real handle, but an empty path
    // is still refused with 0.
    EXPECT_NE(audio.playEffect("sounds/not-here.ogg"), 0u);
    EXPECT_EQ(audio.playEffect(""), 0u);
    audio.playMusic("sounds/not-here.ogg", true);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(AudioTest, SilentAudioKeepsABoundedRecordOfTheLatestCalls) {
    SilentAudio audio(/*requireFiles=*/false);
    EffectHandle last = 0;
    // Three times the limit, so old calls must have been dropped by the time the size is checked.
    for (size_t i = 0; i < SilentAudio::kMaxRecordedCalls * 3; ++i) {
        last = audio.playEffect("sounds/click.ogg");
    }
    EXPECT_LE(audio.calls().size(), SilentAudio::kMaxRecordedCalls);
    // The lower bound lets the engine discard old calls in batches rather than one by one, but not
    // empty the record whenever it is full.
    EXPECT_GE(audio.calls().size(), SilentAudio::kMaxRecordedCalls / 2);
    EXPECT_EQ(audio.calls().back().handle, last) << "the newest call is kept";
}

// ---- what every engine promises ----------------------------------------------------------------

struct Backend {
    // Becomes the suffix of the test's name, so it must be unique among the backends and made of
    // characters GoogleTest accepts.
    const char* name;
    // A factory rather than a finished engine, so that an engine is opened in SetUp and lives for
    // one test.
    std::function<std::unique_ptr<AudioEngine>()> make;
};

// Runs each TEST_P below once for every Backend, through the AudioEngine interface alone. A new
// engine joins by being added to the list at INSTANTIATE_TEST_SUITE_P.
class AudioContractTest : public AudioTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        // The base goes first so that the search paths and log sink are ready when the engine is
        // made.
        AudioTest::SetUp();
        engine = GetParam().make();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        // The engine goes before the base restores the log sink and paths. It also frees the
        // mixer, without which the next test could not open its own.
        engine.reset();
        AudioTest::TearDown();
    }
    std::unique_ptr<AudioEngine> engine;
};

TEST_P(AudioContractTest, MissingFileLogsOnceAndPlaysNothing) {
    const std::string missing = "audio/missing.ogg";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->playEffect(missing), 0u);
        engine->preloadEffect(missing);
    }
    engine->playMusic(missing, true);
    EXPECT_FALSE(engine->isMusicPlaying());
    // Seven attempts, three plays, three preloads and one music play, give a single line: effects
    // and music share the memory of which files are missing.
    EXPECT_EQ(linesMentioning(missing), 1);

    // Another missing file has its own line; an empty path (a sound with no file) logs nothing.
    EXPECT_EQ(engine->playEffect("audio/other.ogg"), 0u);
    EXPECT_EQ(linesMentioning("audio/other.ogg"), 1);
    EXPECT_EQ(engine->playEffect(""), 0u);
    engine->playMusic("", false);
    // The total is one line for each of the two missing names, which shows that the empty paths
    // added none.
    EXPECT_EQ(logLines.size(), 2u);

    // The engine still works for files that are there.
    EXPECT_NE(engine->playEffect(kTone, true), 0u);
}

TEST_P(AudioContractTest, HandlesAreUniqueNonZeroAndIncreasing) {
    std::vector<EffectHandle> handles;
    for (int i = 0; i < 40; ++i) {  // more than the mixer's first allocation of channels
        handles.push_back(engine->playEffect(kTone, true));
    }
    // Sorted order allows equal neighbours; together with the set size below, which rules out
    // duplicates, it proves the handles strictly increase. The first being non-zero then covers
    // the rest.
    EXPECT_TRUE(std::is_sorted(handles.begin(), handles.end()));
    EXPECT_EQ(std::set<EffectHandle>(handles.begin(), handles.end()).size(), handles.size());
    EXPECT_NE(handles.front(), 0u);
    for (EffectHandle h : handles) {
        EXPECT_TRUE(engine->isEffectPlaying(h)) << h;
    }
    engine->stopAllEffects();
    for (EffectHandle h : handles) {
        EXPECT_FALSE(engine->isEffectPlaying(h)) << h;
    }
    // Forty stopped sounds leave plenty free to reuse, yet the new handle must still be above the
    // last one given out.
    EXPECT_GT(engine->playEffect(kTone), handles.back());
}

TEST_P(AudioContractTest, MusicPlaysUntilStoppedOrReplaced) {
    EXPECT_FALSE(engine->isMusicPlaying());
    engine->playMusic(kTone, true);
    EXPECT_TRUE(engine->isMusicPlaying());
    engine->stopMusic();
    EXPECT_FALSE(engine->isMusicPlaying());
    engine->playMusic(kTone, true);  // again, from data kept by the stop
    EXPECT_TRUE(engine->isMusicPlaying());
    engine->stopMusic(true);
    EXPECT_FALSE(engine->isMusicPlaying());
    engine->preloadMusic(kTone);
    // Playing has to work again after stopMusic(true) and a preload, just as it did after a plain
    // stop.
    engine->playMusic(kTone, true);
    EXPECT_TRUE(engine->isMusicPlaying());
    // New music that cannot be found still ends the old music.
    engine->playMusic("audio/missing.ogg", true);
    EXPECT_FALSE(engine->isMusicPlaying());
}

TEST_P(AudioContractTest, VolumesAreClampedAndSurviveMuting) {
    struct Case {
        float set, expected;
    };
    // NaN has its own case because it compares false with every bound, so an ordinary clamp can
    // let it through; it must end as 0.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.5f, 1.0f}, Case{-0.25f, 0.0f},
                          Case{std::nanf(""), 0.0f}, Case{1.0f, 1.0f}}) {
        engine->setMusicVolume(c.set);
        engine->setEffectsVolume(c.set);
        EXPECT_EQ(engine->getMusicVolume(), c.expected) << c.set;
        EXPECT_EQ(engine->getEffectsVolume(), c.expected) << c.set;
    }
    engine->setMusicVolume(0.3f);
    engine->setMuted(true);
    EXPECT_TRUE(engine->isMuted());
    // The exact float must come back, not one rebuilt from the library's 0 to 128 scale: 0.3 is
    // 38.4 steps, and 38 / 128 would read back as 0.296875.
    EXPECT_EQ(engine->getMusicVolume(), 0.3f);
    engine->setMuted(false);
    EXPECT_FALSE(engine->isMuted());
    EXPECT_EQ(engine->getMusicVolume(), 0.3f);
}

// The lambdas put off opening the mixer until SetUp. The last argument names the variants, so a
// failure reads as /Silent or /Mixer instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Backends, AudioContractTest,
    ::testing::Values(Backend{"Silent",
                              [] { return std::unique_ptr<AudioEngine>(new SilentAudio()); }},
                      Backend{"Mixer", [] { return std::unique_ptr<AudioEngine>(openMixer()); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

// ---- the SDL_mixer engine ----------------------------------------------------------------------

TEST_F(AudioTest, MixerReallyMixesSoundAndSilenceWhenStopped) {
    auto mixer = openMixer();
    ASSERT_NE(mixer, nullptr);
    MixTap tap;

    // Checks the quiet baseline first; if the device were never silent, the silence after a stop
    // would prove nothing.
    EXPECT_TRUE(silent(tap.listen(3), 3)) << "nothing plays yet";

    const EffectHandle h = mixer->playEffect(kTone, true);
    ASSERT_NE(h, 0u);
    // The tone is shorter than a second, so it loops; every buffer has to be loud, which also
    // rules out a long gap where the loop restarts.
    EXPECT_TRUE(loud(tap.listen(3), 3));
    mixer->stopEffect(h);
    EXPECT_TRUE(silent(tap.listen(3), 3));

    mixer->playMusic(kTone, true);
    EXPECT_TRUE(loud(tap.listen(3), 3));
    mixer->stopMusic();
    EXPECT_TRUE(silent(tap.listen(3), 3));
}

// Music streams from its source for as long as it plays; from an archive (the APK) that source
// is the inflated entry the stream owns.
TEST_F(AudioTest, MixerPlaysMusicAndEffectsFromAZipArchive) {
    auto& files = perch::FileUtils::instance();
    // Kept because setContent below replaces the process-wide content root, which the fixture does
    // not restore itself.
    const std::string root = files.getResourceRoot();
    testing_support::TempDir dir;
    const std::string tone =
        testing_support::readBytes(std::string(BRAMBLE_TEST_DATA) + "/" + kTone);
    ASSERT_FALSE(tone.empty());
    const std::string zip = dir.file("content.zip");
    // The same tone goes in twice, once compressed and once stored, so that music and effect
    // between them read both kinds of entry.
    testing_support::writeBytes(zip, testing_support::zipOf({{"res/deflated.ogg", tone, true},
                                                             {"res/stored.ogg", tone, false}}));
    ASSERT_TRUE(files.setContent(zip));
    files.setSearchPaths({"res"});
    {
        // The inner scope destroys the tap and the mixer before the content root changes back, so
        // no stream is still reading the archive then.
        auto mixer = openMixer();
        ASSERT_NE(mixer, nullptr);
        MixTap tap;
        mixer->playMusic("deflated.ogg", true);
        EXPECT_TRUE(mixer->isMusicPlaying());
        EXPECT_EQ(tap.listen(3).loud, 3);
        mixer->stopMusic(true);
        const EffectHandle h = mixer->playEffect("stored.ogg", true);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(tap.listen(3).loud, 3);
        mixer->stopEffect(h);
        // Complements the listening above: neither entry may have produced a load error on the
        // way.
        EXPECT_EQ(linesMentioning("cannot load"), 0);
    }
    files.setResourceRoot(root);
}

TEST_F(AudioTest, MixerMutesAndPausesWithoutForgettingWhatPlays) {
    // quiet silences the engine and back undoes it. Both get the engine alone, so the same steps
    // serve an effect and music.
    struct Case {
        const char* name;
        std::function<void(AudioEngine&)> quiet, back;
    };
    const Case cases[] = {
        {"mute", [](AudioEngine& a) { a.setMuted(true); },
         [](AudioEngine& a) { a.setMuted(false); }},
        {"pause", [](AudioEngine& a) { a.pauseAll(); }, [](AudioEngine& a) { a.resumeAll(); }},
        {"volume 0",
         [](AudioEngine& a) {
             // Both volumes are set because each case runs once with an effect and once with
             // music.
             a.setMusicVolume(0);
             a.setEffectsVolume(0);
         },
         [](AudioEngine& a) {
             a.setMusicVolume(1);
             a.setEffectsVolume(1);
         }},
    };
    auto mixer = openMixer();
    ASSERT_NE(mixer, nullptr);
    MixTap tap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three ways to go quiet times two kinds of sound give six rounds, all on one mixer, so a
        // state left behind by one round shows up in the next.
        for (bool music : {false, true}) {
            SCOPED_TRACE(music ? "music" : "effect");
            EffectHandle h = 0;
            if (music) {
                mixer->playMusic(kTone, true);
            } else {
                h = mixer->playEffect(kTone, true);
            }
            EXPECT_TRUE(loud(tap.listen(2), 2));
            c.quiet(*mixer);
            EXPECT_TRUE(silent(tap.listen(2), 2));
            // The heart of the test: the output is silent, but the engine must still report the
            // sound as playing, or back would have nothing to bring back.
            EXPECT_EQ(music ? mixer->isMusicPlaying() : mixer->isEffectPlaying(h), true);
            c.back(*mixer);
            EXPECT_TRUE(loud(tap.listen(2), 2));
            // Stops both kinds whatever was started, so the next round begins with nothing
            // playing; otherwise a leftover sound could hide a failure.
            mixer->stopMusic();
            mixer->stopAllEffects();
        }
    }
}

// A handle whose sound has ended must not reach the next sound on the same channel, however the
// first one ended. One channel makes the reuse certain.
TEST_F(AudioTest, MixerStaleHandleNeverStopsAnotherSound) {
    struct Case {
        const char* name;
        // Ends the first sound. The cases differ in who does it: the engine by handle, the engine
        // for all sounds, the library behind the engine's back, or the unloading of the file.
        std::function<void(MixerAudio&, EffectHandle)> end;
    };
    const Case cases[] = {
        {"stopped", [](MixerAudio& m, EffectHandle h) { m.stopEffect(h); }},
        {"all stopped", [](MixerAudio& m, EffectHandle) { m.stopAllEffects(); }},
        // What a channel looks like to us when its sound runs out by itself.
        {"finished", [](MixerAudio&, EffectHandle) { perch::mixerLibrary()->HaltChannel(-1); }},
        {"unloaded", [](MixerAudio& m, EffectHandle) { m.unloadEffect(kTone); }},
    };
    // With growth capped at one, the second sound has to take the channel the first one had.
    auto mixer = openMixer({.channels = 1, .maxChannels = 1});
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->channelCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EffectHandle first = mixer->playEffect(kTone, true);
        ASSERT_NE(first, 0u);
        c.end(*mixer, first);
        EXPECT_FALSE(mixer->isEffectPlaying(first));

        // In the unloaded case this play also has to load the file afresh.
        const EffectHandle second = mixer->playEffect(kTone, true);
        ASSERT_NE(second, 0u);
        EXPECT_NE(second, first);
        // Stopped twice, since the first stale stop might itself disturb what the engine remembers
        // and let the second one through.
        mixer->stopEffect(first);
        mixer->stopEffect(first);
        EXPECT_TRUE(mixer->isEffectPlaying(second));
        mixer->stopEffect(second);
        EXPECT_FALSE(mixer->isEffectPlaying(second));
    }
}

TEST_F(AudioTest, MixerWithEveryChannelBusyRefusesOnceLoggedAndRecovers) {
    auto mixer = openMixer({.channels = 2, .maxChannels = 2});
    ASSERT_NE(mixer, nullptr);
    // Both sounds loop, so neither can end by itself and free a channel during the test.
    const EffectHandle a = mixer->playEffect(kTone, true);
    const EffectHandle b = mixer->playEffect(kTone, true);
    EXPECT_EQ(mixer->playEffect(kTone, true), 0u);
    EXPECT_EQ(mixer->playEffect(kTone, true), 0u);
    // Two refusals, one line: a game that keeps asking for sounds must not fill its log.
    EXPECT_EQ(linesMentioning("busy"), 1);
    EXPECT_TRUE(mixer->isEffectPlaying(a));
    EXPECT_TRUE(mixer->isEffectPlaying(b));
    mixer->stopEffect(a);
    // A freed channel has to be usable at once; the refusals must leave no lasting effect.
    EXPECT_NE(mixer->playEffect(kTone, true), 0u);
    EXPECT_TRUE(mixer->isEffectPlaying(b));
}

TEST_F(AudioTest, MixerGrowsItsChannelsWhenAllAreBusy) {
    auto mixer = openMixer({.channels = 4, .maxChannels = 64});
    ASSERT_NE(mixer, nullptr);
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(mixer->playEffect(kTone, true), 0u) << i;
    }
    // All 20 sounds loop and each holds a channel, so the initial 4 must have grown to 20 or more.
    // The exact number is left to the engine, up to the maximum.
    EXPECT_GE(mixer->channelCount(), 20);
    EXPECT_LE(mixer->channelCount(), 64);
}

TEST_F(AudioTest, MixerUndecodableFileLogsOnceAndPlaysNothing) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / "bramble-audio-test";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the mixer reads the file.
    std::ofstream(dir / "noise.ogg") << "this is not a vorbis stream";
    perch::FileUtils::instance().setSearchPaths({dir.string()});

    auto mixer = openMixer();
    ASSERT_NE(mixer, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mixer->playEffect("noise.ogg"), 0u);
    }
    mixer->playMusic("noise.ogg", true);
    // Played twice so that the count below also shows that a repeated music failure is not logged
    // again.
    mixer->playMusic("noise.ogg", true);
    EXPECT_FALSE(mixer->isMusicPlaying());
    // One line for the effect and one for the music: they are decoded differently.
    EXPECT_EQ(linesMentioning("noise.ogg"), 2);
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, OnlyOneMixerAtATime) {
    auto first = openMixer();
    ASSERT_NE(first, nullptr);
    std::string error;
    EXPECT_EQ(MixerAudio::create(&error), nullptr);
    EXPECT_FALSE(error.empty());
    // Releasing the first mixer must be enough to open another, which shows that the refusal came
    // from the one still open.
    first.reset();
    EXPECT_NE(openMixer(), nullptr);
}

TEST_F(AudioTest, ClosingShutsAudioDown) {
    // A precondition rather than a check of this test: audio left open by an earlier test would
    // spoil the last assertions.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    {
        auto mixer = openMixer();
        ASSERT_NE(mixer, nullptr);
        // Music and an effect are both left running, so closing has to cope with sounds in
        // progress.
        mixer->playMusic(kTone, true);
        mixer->playEffect(kTone, true);
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec returns how many times the device has been opened, so 0 means that every open
    // was matched by a close.
    EXPECT_EQ(perch::mixerLibrary()->QuerySpec(&frequency, &format, &channels), 0);
}

// At the process's end the device is silenced at once and left open (its close would wait for
// its buffers to play out); a later engine closes it first.
TEST_F(AudioTest, AtExitTheDeviceFallsSilentAndIsLeftOpen) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // The engine is installed because releaseAudioForExit works on the process-wide one, not on
    // one passed to it.
    perch::installAudio(openMixer());
    perch::audio().playMusic(kTone, true);
    perch::audio().playEffect(kTone, true);
    {
        MixTap tap;
        EXPECT_EQ(tap.listen(2).loud, 2);
        EXPECT_TRUE(perch::releaseAudioForExit());
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        // The buffers still arrive because the device stays open; a closed device would give none,
        // and silent() would fail on the count.
        EXPECT_TRUE(silent(tap.listen(3), 3));
    }
    // After the first release a silent engine is in place, so a second call finds nothing to
    // release and says so.
    EXPECT_FALSE(perch::releaseAudioForExit()) << "the silent engine has no device";
    // The new mixer is a temporary that is destroyed at the end of this statement, so audio ends
    // fully shut down, as the next line checks.
    EXPECT_NE(openMixer(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// On desktop Linux the library is opened, not linked: every function the engine calls is there.
TEST(MixerLibrary, OpensWithEveryFunctionTheEngineCalls) {
    std::string error;
    const perch::MixerLibrary* lib = perch::mixerLibrary(&error);
    ASSERT_NE(lib, nullptr) << error;
    std::vector<std::string> missing;
// PERCH_MIXER_FUNCTIONS applies this to each name on its list, so a function added there is
// checked here without touching the test. Collecting the names first lets the loop-free expansion
// test them all before any assertion.
#define CHECK_MIXER_FUNCTION(name) \
    if (lib->name == nullptr) {    \
        missing.push_back(#name);  \
    }
    PERCH_MIXER_FUNCTIONS(CHECK_MIXER_FUNCTION)
#undef CHECK_MIXER_FUNCTION
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_EQ(perch::mixerLibrary(), lib) << "opened once";
}

// ---- choosing and installing an engine ---------------------------------------------------------

TEST_F(AudioTest, NoSoundDeviceFallsBackToSilenceWithOneLogLine) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::unique_ptr<AudioEngine> engine;
    {
        // SDL refuses a driver name it does not know, which makes opening fail on any machine,
        // with or without a sound card.
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        engine = perch::createAudioEngine(false);
    }
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(dynamic_cast<SilentAudio*>(engine.get()), nullptr);
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("no sound device"), std::string::npos) << logLines[0];
    // The game plays on.
    EXPECT_NE(engine->playEffect(kTone), 0u);
    engine->playMusic(kTone, true);
    EXPECT_TRUE(engine->isMusicPlaying());
    // Playing on the fallback adds nothing to the log, as the file itself exists.
    EXPECT_EQ(logLines.size(), 1u);
}

// Where nothing could play, SDL's audio is not started at all: its failing open costs the first
// frame a wait. Anything that might play (a named driver, a card, a user's ALSA setup, a sound
// server) is still tried.
TEST_F(AudioTest, NoCardAndNoServerIsKnownWithoutOpeningADevice) {
    std::error_code ec;
    // These system paths cannot be redirected through the environment as the user's own can, so on
    // a machine that has them the test cannot set up the situation it needs.
    if (std::filesystem::exists("/dev/snd", ec) || std::filesystem::exists("/run/pulse/native") ||
        std::filesystem::exists("/var/run/pulse/native")) {
        GTEST_SKIP() << "this machine has a sound card or a system sound server";
    }
    // The process id keeps test processes that run at the same time out of each other's directory;
    // the removal below clears what an earlier run may have left under the same id.
    const auto root =
        std::filesystem::temp_directory_path() / ("bramble-sound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "run");
    const std::string home = (root / "home").string();
    const std::string run = (root / "run").string();
    // Empty values count as not set. Together with an empty home and runtime directory they hide
    // the user's own sound setup, and the guards bring it back when the test ends.
    ScopedEnv driver("SDL_AUDIODRIVER", "");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.c_str());
    ScopedEnv pulse("PULSE_SERVER", "");
    ScopedEnv pipewire("PIPEWIRE_REMOTE", "");
    EXPECT_TRUE(perch::soundOutputImpossible());
    {
        auto engine = perch::createAudioEngine(false);
        EXPECT_NE(dynamic_cast<SilentAudio*>(engine.get()), nullptr);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("no sound device"), std::string::npos) << logLines[0];
    }

    // One sign that sound might work: arrange creates it and undo takes it away again, so the
    // cases do not add up.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Creates the parent directories too, which the PulseAudio socket needs because its folder is
    // not there yet. A plain empty file stands in for a socket, so existence is what counts.
    const auto touch = [](const std::filesystem::path& p) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p.string()) << "";
    };
    const Case cases[] = {
        {"a driver asked for", [] { setenv("SDL_AUDIODRIVER", "dummy", 1); },
         [] { setenv("SDL_AUDIODRIVER", "", 1); }},
        {"a named PulseAudio server", [] { setenv("PULSE_SERVER", "tcp:speaker", 1); },
         [] { setenv("PULSE_SERVER", "", 1); }},
        {"a named PipeWire remote", [] { setenv("PIPEWIRE_REMOTE", "pipewire-1", 1); },
         [] { setenv("PIPEWIRE_REMOTE", "", 1); }},
        {"a PulseAudio socket", [&] { touch(root / "run" / "pulse" / "native"); },
         [&] { std::filesystem::remove_all(root / "run" / "pulse"); }},
        {"a PipeWire socket", [&] { touch(root / "run" / "pipewire-0"); },
         [&] { std::filesystem::remove(root / "run" / "pipewire-0"); }},
        {"the user's ALSA setup", [&] { touch(root / "home" / ".asoundrc"); },
         [&] { std::filesystem::remove(root / "home" / ".asoundrc"); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_FALSE(perch::soundOutputImpossible()) << c.what;
        c.undo();
        // Asking again after the undo shows that this one sign changed the answer, and that the
        // next case starts from a machine with no sound.
        EXPECT_TRUE(perch::soundOutputImpossible()) << "after " << c.what;
    }
    std::filesystem::remove_all(root, ec);
}

TEST_F(AudioTest, FactoryChoosesTheBackend) {
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
        // The engine is destroyed before the guard restores the driver, since it was declared
        // after it.
        auto engine = perch::createAudioEngine(false);
        EXPECT_NE(dynamic_cast<MixerAudio*>(engine.get()), nullptr);
    }
    // Passing true asks for silence outright, so this needs no driver setting.
    auto silent = perch::createAudioEngine(true);
    EXPECT_NE(dynamic_cast<SilentAudio*>(silent.get()), nullptr);
    // Silence that was asked for is not worth a message, unlike the fallback for a missing device,
    // which logs one line.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(AudioTest, ProcessWideEngineIsSilentUntilOneIsInstalled) {
    EXPECT_NE(dynamic_cast<SilentAudio*>(&perch::audio()), nullptr);

    auto mine = std::make_unique<SilentAudio>();
    // The raw pointer is taken before the move, to recognise the engine and read its calls once
    // installAudio owns it.
    SilentAudio* raw = mine.get();
    perch::installAudio(std::move(mine));
    EXPECT_EQ(&perch::audio(), raw);
    perch::audio().playEffect(kTone);
    // One call shows that audio() passed the play to the installed engine.
    EXPECT_EQ(raw->calls().size(), 1u);

    // Installing null hands back the previous engine and puts a silent one in its place. Holding
    // on to the old one keeps its address from being reused, so the comparison of addresses below
    // is meaningful.
    std::unique_ptr<AudioEngine> previous = perch::installAudio(nullptr);
    EXPECT_EQ(previous.get(), raw);
    EXPECT_NE(&perch::audio(), raw);
    EXPECT_NE(dynamic_cast<SilentAudio*>(&perch::audio()), nullptr);
}

}  // namespace
