/*
 * Checks the sound manager and its table by what reaches the audio engine. A silent engine logs
 * the calls; run() takes a list of scenarios, launches a manager for each, lets it do its steps
 * and compares the log, the manager's memory of effects and the automation console's report. Two
 * memories matter throughout: the last remembered effect, with its id, loop flag and handle, and
 * the map of looping effects by id. Engine, table cache, search paths and console are shared by
 * the process, so the fixture sets them up before a test and restores or clears them after.
 */
#include "sound/SoundManage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationState.h"
#include "config/JsonReader.h"
#include "config/Sound.h"
#include "engine/audio/SilentAudio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "save/SaveManage.h"
#include "sound/SoundList.h"
#include "support/SettingsFixture.h"

// Each case names only the fields it expects; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using perch::AudioCall;
using perch::EffectHandle;
using Op = perch::AudioCall::Op;

namespace {

const std::string kSoundData = std::string(BRAMBLE_TEST_DATA) + "/sound";
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";

AudioCall playMusicCall(const std::string& path) {
    return {Op::PlayMusic, path, true, 0, 0.0f};
}
AudioCall stopMusicCall() {
    return {Op::StopMusic, {}, false, 0, 0.0f};
}
AudioCall effectCall(const std::string& path, bool loop, EffectHandle handle) {
    return {Op::PlayEffect, path, loop, handle, 1.0f};
}
AudioCall stopEffectCall(EffectHandle handle) {
    return {Op::StopEffect, {}, false, handle, 0.0f};
}
AudioCall stopAllCall() {
    return {Op::StopAllEffects, {}, false, 0, 0.0f};
}

// What the manager should have done after a run of steps: every audio call in order, its
// bookkeeping, and what the automation console reports.
struct Expect {
    std::vector<AudioCall> calls;
    // 0 means no handle: nothing remembered has started yet, or stopSound() has cleared it. A
    // scenario that names no field at all therefore claims that nothing was played, kept or
    // reported.
    EffectHandle lastHandle = 0;
    bool lastLooping = false;
    int lastId = 0;
    // Remembered looping effects by id, each with the handle of its first start; switching off
    // does not remove them.
    std::map<RES_SOUND_ID, EffectHandle> looping;
    std::optional<int> music;
    // Effects in the order they were started; stopping one does not take it out again.
    std::vector<int> effects;
};

struct Scenario {
    const char* name;
    bool startOn;
    std::function<void(SoundManage&)> steps;
    Expect expect;
};

// A fresh settings file, a silent audio engine that records every call (and plays any path, as
// there are no sound files here), the sound table of the test data, and a clean console state.
class SoundFixture : public testing_support::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        perch::SettingsStore::instance().open(dbPath());
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        useFolder(kSoundData);
        auto silent = std::make_unique<perch::SilentAudio>(false);
        // Ownership goes to installAudio() in the next step, so a plain pointer is kept to read
        // the log. It is good just as long as that engine stays installed.
        audio_ = silent.get();
        previousAudio_ = perch::installAudio(std::move(silent));
        resetConsole();
    }
    void TearDown() override {
        perch::installAudio(std::move(previousAudio_));
        JsonReader::getInstance()->purgeAll();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        resetConsole();
        SettingsFixture::TearDown();
    }

    static void resetConsole() {
        AutomationState::get().music.reset();
        AutomationState::get().effects.clear();
    }
    // Both steps are needed: the cache could still hold a table from the old folder, and the new
    // list has one folder, so a file missing there is not found elsewhere. Call it before
    // SoundList::create().
    void useFolder(const std::string& dir) {
        JsonReader::getInstance()->purgeAll();
        perch::FileUtils::instance().setSearchPaths({dir});
    }

    // A manager as the game would create it at launch with this switch saved.
    std::shared_ptr<SoundManage> launch(std::optional<bool> savedSwitch) {
        if (savedSwitch) {
            SaveManage::getInstance()->setBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, *savedSwitch);
        }
        return SoundManage::create(SoundList::create());
    }

    const std::vector<AudioCall>& calls() const { return audio_->calls(); }

    // Each scenario starts from a fresh launch with its switch, a fresh audio engine (handles
    // count from 1) and a clean console.
    void run(const std::vector<Scenario>& scenarios) {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(s.name);
            auto sounds = launch(s.startOn);
            audio_->clearCalls();
            // The manager is launched on the old engine and then a new one goes in, so calls made
            // by the launch stay out of the log. audio_ is moved along, as the old engine is
            // destroyed when the pointer installAudio() returns is dropped.
            auto fresh = std::make_unique<perch::SilentAudio>(false);
            audio_ = fresh.get();
            perch::installAudio(std::move(fresh));
            resetConsole();

            s.steps(*sounds);

            const Expect& e = s.expect;
            EXPECT_EQ(calls(), e.calls);
            EXPECT_EQ(sounds->getLastEffectHandle(), e.lastHandle);
            EXPECT_EQ(sounds->getLastEffectLooping(), e.lastLooping);
            EXPECT_EQ(sounds->getLastEffectId(), e.lastId);
            EXPECT_EQ(sounds->getLoopingEffects(), e.looping);
            EXPECT_EQ(AutomationState::get().music, e.music);
            EXPECT_EQ(AutomationState::get().effects, e.effects);
            // Whatever the steps did, the manager's switch and the saved one have to agree.
            // launch() saved a value, so the true default is not what is read.
            EXPECT_EQ(sounds->isSoundOn(),
                      SaveManage::getInstance()->getBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, true));
        }
    }

    perch::SilentAudio* audio_ = nullptr;

private:
    std::unique_ptr<perch::AudioEngine> previousAudio_;
    std::vector<std::string> savedPaths_;
};

using SoundListTest = SoundFixture;
using SoundManageTest = SoundFixture;

TEST_F(SoundListTest, LooksSoundsUpByIdAndSceneInFileOrder) {
    auto table = SoundList::create();
    ASSERT_EQ(table->getAllSounds().size(), 8u);

    // The first row of an id wins over a later one with the same id.
    const Sound* click = table->getSoundByID(17);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->SoundKey, "CLICK");
    // An unknown id gives null, while an unknown scene gives an empty list.
    EXPECT_EQ(table->getSoundByID(99), nullptr);
    EXPECT_EQ(table->getSoundByID(0), nullptr);

    std::vector<int> scene3;
    for (const Sound* sound : table->getSoundListByScene(3)) {
        scene3.push_back(sound->SoundID);
    }
    EXPECT_EQ(scene3, (std::vector<int>{2, 4, 20, 21}));
    EXPECT_TRUE(table->getSoundListByScene(9).empty());

    EXPECT_EQ(table->getSoundByID(1)->soundFile(), "sounds/home.ogg");
    EXPECT_EQ(table->getSoundByID(21)->soundFile(), "loops/wind.ogg");
    // A row without a file gives an empty path, not a bare folder.
    EXPECT_EQ(table->getSoundByID(30)->soundFile(), "");
}

TEST_F(SoundListTest, ShippedTableHoldsEverySoundTheGamePlays) {
    // Has to come before create(), which then reads the shipped table instead of the test one. The
    // bool beside each id is the music flag its row should carry.
    useFolder(kRes);
    auto table = SoundList::create();
    const std::map<RES_SOUND_ID, bool> played = {
        {RES_SOUND_ID_HOME_MUSIC, true}, {RES_SOUND_ID_GAME_MUSIC, true},
        {RES_SOUND_ID_LOGO, false},      {RES_SOUND_ID_GAME_OVER, false},
        {RES_SOUND_ID_JUMP, false},      {RES_SOUND_ID_DIAMOND, false},
        {RES_SOUND_ID_COMBO_1, false},   {RES_SOUND_ID_COMBO_2, false},
        {RES_SOUND_ID_COMBO_3, false},   {RES_SOUND_ID_COMBO_4, false},
        {RES_SOUND_ID_COMBO_5, false},   {RES_SOUND_ID_COMBO_MAX, false},
        {RES_SOUND_ID_CLICK, false},
    };
    for (const auto& [id, music] : played) {
        const Sound* sound = table->getSoundByID(id);
        ASSERT_NE(sound, nullptr) << "sound " << id;
        EXPECT_EQ(sound->IsMusic, music) << "sound " << id;
        EXPECT_FALSE(sound->soundFile().empty()) << "sound " << id;
    }
}

TEST_F(SoundListTest, MissingTableLeavesTheGameSilent) {
    useFolder(dir.path());  // no config/ here
    // The fresh settings have the sound on, so the silence comes from the missing table and not
    // from the switch.
    auto sounds = SoundManage::create(SoundList::create());
    sounds->playMusic(RES_SOUND_ID_HOME_MUSIC);
    sounds->playSound(RES_SOUND_ID_CLICK, false, false);
    sounds->setSoundOn(false);
    sounds->setSoundOn(true);  // no sound 1 to bring back
    // Stops may still be logged, as switching off can send them; what is ruled out is a call that
    // starts something.
    for (const AudioCall& call : calls()) {
        EXPECT_NE(call.op, Op::PlayMusic) << call;
        EXPECT_NE(call.op, Op::PlayEffect) << call;
    }
    EXPECT_FALSE(AutomationState::get().music.has_value());
    EXPECT_TRUE(AutomationState::get().effects.empty());
}

constexpr RES_SOUND_ID kOver = RES_SOUND_ID_GAME_OVER;
constexpr RES_SOUND_ID kClick = RES_SOUND_ID_CLICK;
// Ids 20 and 21 are rows of the test table whose files lie in different folders. 30 has a row
// without a file and 99 has no row: the first still reaches the engine, the second does not.
constexpr RES_SOUND_ID kRain = static_cast<RES_SOUND_ID>(20);
constexpr RES_SOUND_ID kWind = static_cast<RES_SOUND_ID>(21);
constexpr RES_SOUND_ID kNoFile = static_cast<RES_SOUND_ID>(30);
constexpr RES_SOUND_ID kUnknown = static_cast<RES_SOUND_ID>(99);

TEST_F(SoundManageTest, SwitchingOffAndOn) {
    run({
        {"switched off, nothing plays",
         false,
         [](SoundManage& m) {
             m.playMusic(RES_SOUND_ID_GAME_MUSIC);
             // The second argument asks for the effect to be remembered, the third for it to loop.
             // Unremembered effects asked for while off leave no trace, so nothing is expected at
             // all.
             m.playSound(kOver, false, false);
             m.playSound(kClick, false, false);
         },
         {}},
        {"switching off stops the music",
         true,
         [](SoundManage& m) {
             m.playMusic(RES_SOUND_ID_GAME_MUSIC);
             m.setSoundOn(false);
         },
         {.calls = {playMusicCall("sounds/game.ogg"), stopMusicCall()}}},
        {"switching on brings the home music back, not the game music",
         true,
         [](SoundManage& m) {
             // Switching on starts sound 1 whatever was playing before; game music 2 is not
             // brought back.
             m.playMusic(RES_SOUND_ID_GAME_MUSIC);
             m.setSoundOn(false);
             m.setSoundOn(true);
         },
         {.calls = {playMusicCall("sounds/game.ogg"), stopMusicCall(),
                    playMusicCall("sounds/home.ogg")},
          .music = 1}},
        {"launched off, switching on starts the home music",
         false,
         [](SoundManage& m) { m.setSoundOn(true); },
         {.calls = {playMusicCall("sounds/home.ogg")}, .music = 1}},
        {"off with no music playing stops only the remembered effect",
         true,
         [](SoundManage& m) {
             // No music is playing, so no music stop is logged, and there is no stop for all
             // effects either. Handle, flag, id and map entry outlast the stop, which is what a
             // restart draws on.
             m.playSound(kRain, true, true);
             m.setSoundOn(false);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1)},
          .lastHandle = 1,
          .lastLooping = true,
          .lastId = kRain,
          .looping = {{kRain, 1}},
          .effects = {kRain}}},
        {"a remembered looping effect restarts on switching on",
         true,
         [](SoundManage& m) {
             // Handle 1 is stopped, the home music comes first, then the rain starts afresh as
             // handle 2, which becomes the last handle.
             m.playSound(kRain, true, true);
             m.setSoundOn(false);
             m.setSoundOn(true);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1),
                    playMusicCall("sounds/home.ogg"), effectCall("sounds/rain.ogg", true, 2)},
          .lastHandle = 2,
          .lastLooping = true,
          .lastId = kRain,
          // The first handle stays in the map: an existing entry is never replaced.
          .looping = {{kRain, 1}},
          .music = 1,
          .effects = {kRain, kRain}}},
        {"a remembered one-shot does not restart",
         true,
         [](SoundManage& m) {
             // The loop flag is false, so the kept handle 1 does not bring the sound back.
             m.playSound(kOver, true, false);
             m.setSoundOn(false);
             m.setSoundOn(true);
         },
         {.calls = {effectCall("sounds/over.ogg", false, 1), stopEffectCall(1),
                    playMusicCall("sounds/home.ogg")},
          .lastHandle = 1,
          .lastId = kOver,
          .music = 1,
          .effects = {kOver}}},
        {"remembered while off, with no handle yet, nothing restarts",
         false,
         [](SoundManage& m) {
             // Asked for while off, the rain has its id and loop flag noted but no handle. A
             // restart needs a handle other than 0, so just the home music comes.
             m.playSound(kRain, true, true);
             m.setSoundOn(true);
         },
         {.calls = {playMusicCall("sounds/home.ogg")},
          .lastLooping = true,
          .lastId = kRain,
          .music = 1}},
        {"remembered while off after an earlier handle, the new id restarts",
         true,
         [](SoundManage& m) {
             // Handle 1 of the stopped rain is still kept when the wind is noted while off. It is
             // enough to allow the restart, and the id used is the last one noted, so the wind
             // starts as handle 2.
             m.playSound(kRain, true, true);
             m.setSoundOn(false);
             m.playSound(kWind, true, true);
             m.setSoundOn(true);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1),
                    playMusicCall("sounds/home.ogg"), effectCall("loops/wind.ogg", true, 2)},
          .lastHandle = 2,
          .lastLooping = true,
          .lastId = kWind,
          .looping = {{kRain, 1}, {kWind, 2}},
          .music = 1,
          .effects = {kRain, kWind}}},
        {"switching on when already on changes nothing",
         true,
         [](SoundManage& m) {
             m.playMusic(RES_SOUND_ID_GAME_MUSIC);
             m.setSoundOn(true);
         },
         {.calls = {playMusicCall("sounds/game.ogg")}, .music = 2}},
        {"switching off when already off changes nothing",
         false,
         [](SoundManage& m) { m.setSoundOn(false); },
         {}},
    });
}

TEST_F(SoundManageTest, RememberAndLoopBookkeeping) {
    run({
        {"an unremembered effect leaves nothing behind",
         true,
         [](SoundManage& m) { m.playSound(kOver, false, false); },
         {.calls = {effectCall("sounds/over.ogg", false, 1)}, .effects = {kOver}}},
        {"a remembered one-shot is remembered but not kept as looping",
         true,
         [](SoundManage& m) { m.playSound(kOver, true, false); },
         {.calls = {effectCall("sounds/over.ogg", false, 1)},
          .lastHandle = 1,
          .lastId = kOver,
          .effects = {kOver}}},
        {"twice the same looping id: the map keeps the first handle, last the second",
         true,
         [](SoundManage& m) {
             // Two effects are started, but each memory holds one handle: the map 1, the last 2.
             m.playSound(kRain, true, true);
             m.playSound(kRain, true, true);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), effectCall("sounds/rain.ogg", true, 2)},
          .lastHandle = 2,
          .lastLooping = true,
          .lastId = kRain,
          .looping = {{kRain, 1}},
          .effects = {kRain, kRain}}},
        {"an id the table lacks plays and remembers nothing",
         true,
         [](SoundManage& m) {
             // Both calls end at the lookup: no engine call, last id still 0, nothing reported.
             m.playSound(kUnknown, true, true);
             m.playMusic(kUnknown);
         },
         {}},
        {"a row with no file still goes to the engine, which plays nothing",
         true,
         [](SoundManage& m) { m.playSound(kNoFile, true, false); },
         {.calls = {effectCall("", false, 0)}, .lastId = kNoFile, .effects = {kNoFile}}},
        {"stopSound() stops and forgets the remembered effect, then every effect",
         true,
         [](SoundManage& m) {
             // The handle goes back to 0, but id, flag and map entry stay. With no handle, a later
             // switch off and on would not restart the rain.
             m.playSound(kRain, true, true);
             m.stopSound();
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1), stopAllCall()},
          .lastLooping = true,
          .lastId = kRain,
          .looping = {{kRain, 1}},
          .effects = {kRain}}},
        {"stopSound() with nothing remembered still stops every effect",
         true,
         [](SoundManage& m) {
             m.playSound(kClick, false, false);
             m.stopSound();
         },
         {.calls = {effectCall("sounds/click.ogg", false, 1), stopAllCall()}, .effects = {kClick}}},
        {"stopSound() while off keeps the remembered handle",
         true,
         [](SoundManage& m) {
             // The one stop of handle 1 comes from switching off. stopSound() then skips the
             // remembered effect, so handle 1 is still kept and switching on could restart the
             // rain.
             m.playSound(kRain, true, true);
             m.setSoundOn(false);
             m.stopSound();
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1), stopAllCall()},
          .lastHandle = 1,
          .lastLooping = true,
          .lastId = kRain,
          .looping = {{kRain, 1}},
          .effects = {kRain}}},
        {"stopSound(id) stops and forgets that looping effect only",
         true,
         [](SoundManage& m) {
             // Forgetting touches the rain's map entry alone. The stop for all effects still
             // follows, so the engine is told to silence the wind too, though the map and the last
             // handle go on naming it.
             m.playSound(kRain, true, true);
             m.playSound(kWind, true, true);
             m.stopSound(kRain);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), effectCall("loops/wind.ogg", true, 2),
                    stopEffectCall(1), stopAllCall()},
          .lastHandle = 2,
          .lastLooping = true,
          .lastId = kWind,
          .looping = {{kWind, 2}},
          .effects = {kRain, kWind}}},
        {"stopSound(id) of an id not looping stops every effect only",
         true,
         [](SoundManage& m) {
             m.playSound(kOver, true, false);
             m.stopSound(kOver);
         },
         {.calls = {effectCall("sounds/over.ogg", false, 1), stopAllCall()},
          .lastHandle = 1,
          .lastId = kOver,
          .effects = {kOver}}},
        {"stopSound(id) while off leaves the map alone",
         true,
         [](SoundManage& m) {
             // As with the form without an id, being off leaves out the single stop and the
             // forgetting; the stop for all effects is still sent.
             m.playSound(kRain, true, true);
             m.setSoundOn(false);
             m.stopSound(kRain);
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), stopEffectCall(1), stopAllCall()},
          .lastHandle = 1,
          .lastLooping = true,
          .lastId = kRain,
          .looping = {{kRain, 1}},
          .effects = {kRain}}},
        {"stopAllSound stops and forgets every looping effect",
         true,
         [](SoundManage& m) {
             // The stops go in id order, 20 then 21, so handle 1 is stopped before 2. The map ends
             // empty, yet the last handle stays 2.
             m.playSound(kRain, true, true);
             m.playSound(kWind, true, true);
             m.stopAllSound();
         },
         {.calls = {effectCall("sounds/rain.ogg", true, 1), effectCall("loops/wind.ogg", true, 2),
                    stopEffectCall(1), stopEffectCall(2), stopAllCall()},
          .lastHandle = 2,
          .lastLooping = true,
          .lastId = kWind,
          .effects = {kRain, kWind}}},
        {"the end-of-game sound and a click overlap",
         true,
         [](SoundManage& m) {
             m.playSound(kOver, false, false);
             m.playSound(kClick, false, false);
         },
         {.calls = {effectCall("sounds/over.ogg", false, 1),
                    effectCall("sounds/click.ogg", false, 2)},
          .effects = {kOver, kClick}}},
        {"music loops and stops without releasing its data",
         true,
         [](SoundManage& m) {
             m.playMusic(RES_SOUND_ID_HOME_MUSIC);
             m.stopMusic();
         },
         {.calls = {playMusicCall("sounds/home.ogg"), stopMusicCall()}}},
    });
}

TEST_F(SoundManageTest, SwitchSurvivesARelaunch) {
    // A fresh install has the sound on.
    EXPECT_TRUE(launch(std::nullopt)->isSoundOn());

    launch(std::nullopt)->setSoundOn(false);
    // Closing and opening the store makes the next read come from the file, so a value held just
    // in memory would be lost.
    perch::SettingsStore::instance().close();
    perch::SettingsStore::instance().open(dbPath());
    audio_->clearCalls();

    // Launched without a switch, since passing one would save it and hide what was stored.
    auto relaunched = launch(std::nullopt);
    EXPECT_FALSE(relaunched->isSoundOn());
    relaunched->playMusic(RES_SOUND_ID_HOME_MUSIC);
    EXPECT_TRUE(calls().empty());

    relaunched->setSoundOn(true);
    perch::SettingsStore::instance().close();
    perch::SettingsStore::instance().open(dbPath());
    EXPECT_TRUE(launch(std::nullopt)->isSoundOn());
}

TEST_F(SoundManageTest, GameManagerIsCreatedOnceWithItsTable) {
    // The game's table is there: the home music and the click have their records.
    ASSERT_NE(SoundManage::getInstance(), nullptr);
    EXPECT_NE(SoundList::getInstance()->getSoundByID(RES_SOUND_ID_HOME_MUSIC), nullptr);
    EXPECT_FALSE(SoundList::getInstance()->getAllSounds().empty());
}

TEST_F(SoundManageTest, VolumesAndSceneGroupsGoToTheEngine) {
    auto sounds = launch(true);
    audio_->clearCalls();
    sounds->setBackgroundMusicVolume(0.25f);
    // Past full volume; it is read back as 1.0, so a volume above that is cut to it.
    sounds->setEffectsVolume(2.0f);
    EXPECT_FLOAT_EQ(sounds->getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(sounds->getEffectsVolume(), 1.0f);

    audio_->clearCalls();
    // Scene 3 holds ids 2, 4, 20 and 21 in that order. Id 2 is music, so it is preloaded by the
    // music call and is not unloaded: four loads, three unloads.
    sounds->preLoadByScene(3);
    sounds->unLoadByScene(3);
    const std::vector<AudioCall> expected = {
        {Op::PreloadMusic, "sounds/game.ogg"},  {Op::PreloadEffect, "sounds/over.ogg"},
        {Op::PreloadEffect, "sounds/rain.ogg"}, {Op::PreloadEffect, "loops/wind.ogg"},
        {Op::UnloadEffect, "sounds/over.ogg"},  {Op::UnloadEffect, "sounds/rain.ogg"},
        {Op::UnloadEffect, "loops/wind.ogg"},
    };
    EXPECT_EQ(calls(), expected);
}

TEST_F(SoundManageTest, ConsoleKeepsOnlyTheLatestEffectsWhenNeverAsked) {
    auto sounds = launch(true);
    const std::size_t extra = 3;
    // The first three plays are kOver and the rest kClick. Had the newest been dropped instead of
    // the oldest, kOver would still be at the front.
    for (std::size_t i = 0; i < SoundManage::kMaxReportedEffects + extra; ++i) {
        sounds->playSound(i < extra ? kOver : kClick, false, false);
    }
    const auto& effects = AutomationState::get().effects;
    ASSERT_EQ(effects.size(), SoundManage::kMaxReportedEffects);
    EXPECT_EQ(effects.front(), kClick);  // the oldest three went first
}

}  // namespace
