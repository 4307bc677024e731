/*
 * Plays music and effects by id: the id is looked up in the sound table, the row's file goes to
 * the audio engine, and SoundReport notes what was started. The sound switch holds back new music
 * and effects, while volume, preloading and the engine-wide stops work whatever its state. An
 * effect played with remember set leaves its id, handle and loop flag behind, which setSoundOn
 * uses to silence it and bring it back. Looping ones are also kept by id, so that they can be
 * stopped one at a time.
 */
#include "sound/SoundManage.h"

#include "config/Sound.h"
#include "save/SaveManage.h"
#include "sound/SoundList.h"
#include "sound/SoundReport.h"

namespace {

// The console reports what the game really handed to the audio engine, so nothing is noted
// while the switch is off.
void reportEffect(RES_SOUND_ID id) {
    auto& effects = SoundReport::get().effects;
    // At the limit the oldest entry makes room for the new one, so the list stays at 4096 and
    // keeps the order of play.
    if (effects.size() >= SoundManage::kMaxReportedEffects) {
        effects.erase(effects.begin());
    }
    effects.push_back(id);
}

}  // namespace

std::shared_ptr<SoundManage> SoundManage::create(std::shared_ptr<SoundList> table) {
    // The constructor is private, which std::make_shared could not reach, so the object is made
    // with new inside this member.
    return std::shared_ptr<SoundManage>(new SoundManage(std::move(table)));
}

SoundManage::SoundManage(std::shared_ptr<SoundList> table) : ownTable_(std::move(table)) {
    // Sound.json is read no later than the first sound operation.
    table_ = ownTable_ ? ownTable_.get() : SoundList::getInstance();
    // With nothing saved yet the sound counts as on. The switch is only read here; no music
    // starts.
    soundOn = SaveManage::getInstance()->getBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, true);
}

SoundList& SoundManage::table() const {
    return *table_;
}

void SoundManage::startMusic(RES_SOUND_ID id, const Sound& sound) {
    // The switch is not checked here, so callers must do it first. The id and the row must belong
    // together, as the engine gets the file and the report gets the id.
    perch::audio().playMusic(sound.soundFile(), true);
    SoundReport::get().music = id;
}

void SoundManage::setSoundOn(bool on) {
    const bool wasOn = soundOn;
    // Set before the branches below, because playSound starts nothing while soundOn is still
    // false.
    soundOn = on;
    // The settings dialog only ever toggles; a call that changes nothing just stores it.
    if (wasOn && !on) {
        perch::AudioEngine& engine = perch::audio();
        if (engine.isMusicPlaying()) {
            engine.stopMusic(false);
        }
        SoundReport::get().music.reset();
        // The handle and the loop flag are left in place after the stop: they are what the other
        // branch tests to decide whether the effect comes back.
        if (lastEffectHandle != 0) {
            engine.stopEffect(lastEffectHandle);
        }
    } else if (!wasOn && on) {
        // Always the home music, whichever was playing when the sound went off.
        if (const Sound* home = table().getSoundByID(RES_SOUND_ID_HOME_MUSIC)) {
            startMusic(RES_SOUND_ID_HOME_MUSIC, *home);
        }
        if (lastEffectHandle != 0 && lastEffectLooping) {
            playSound(lastEffectId, true, true);
        }
    }
    SaveManage::getInstance()->setBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, soundOn);
}

void SoundManage::playMusic(RES_SOUND_ID id) {
    if (!soundOn) {
        return;
    }
    // An id without a row changes nothing: the current music plays on and the report keeps its id.
    if (const Sound* sound = table().getSoundByID(id)) {
        startMusic(id, *sound);
    }
}

void SoundManage::playSound(RES_SOUND_ID id, bool remember, bool loop) {
    if (!soundOn) {
        // Remembered without a new handle: the one brought back on switching on is this id.
        if (remember) {
            lastEffectLooping = loop;
            lastEffectId = id;
        }
        return;
    }
    // While the sound is on, an unknown id leaves the remembered effect as it was.
    const Sound* sound = table().getSoundByID(id);
    if (sound == nullptr) {
        return;
    }
    const perch::EffectHandle handle =
        perch::audio().playEffect(sound->soundFile(), loop, 1.0f, 0.0f, 1.0f);
    reportEffect(id);
    // The handle of an effect that is not remembered is dropped here, so later only stopAllEffects
    // can reach it.
    if (remember) {
        lastEffectHandle = handle;
        lastEffectLooping = loop;
        lastEffectId = id;
        if (loop) {
            loopingEffects.emplace(id, handle);  // an existing entry stays as it is
        }
    }
}

void SoundManage::stopSound() {
    perch::AudioEngine& engine = perch::audio();
    if (soundOn && lastEffectHandle != 0) {
        engine.stopEffect(lastEffectHandle);
        // Clearing the handle also keeps a later switch-on from bringing this effect back.
        lastEffectHandle = 0;
    }
    engine.stopAllEffects();
}

void SoundManage::stopSound(RES_SOUND_ID id) {
    perch::AudioEngine& engine = perch::audio();
    if (soundOn) {
        auto it = loopingEffects.find(id);
        if (it != loopingEffects.end()) {
            engine.stopEffect(it->second);
            // The entry has to go, since emplace in playSound would otherwise keep the old handle
            // when the same id is looped again.
            loopingEffects.erase(it);
        }
    }
    engine.stopAllEffects();
}

void SoundManage::stopAllSound() {
    perch::AudioEngine& engine = perch::audio();
    for (const auto& [id, handle] : loopingEffects) {
        engine.stopEffect(handle);
    }
    loopingEffects.clear();
    engine.stopAllEffects();
}

void SoundManage::stopMusic() {
    perch::audio().stopMusic(false);
    // An empty value, not an id of 0, stands for no music.
    SoundReport::get().music.reset();
}

float SoundManage::getBackgroundMusicVolume() const {
    return perch::audio().getMusicVolume();
}

void SoundManage::setBackgroundMusicVolume(float volume) {
    // The volume goes to the engine only; unlike the switch, it is not saved here.
    perch::audio().setMusicVolume(volume);
}

float SoundManage::getEffectsVolume() const {
    return perch::audio().getEffectsVolume();
}

void SoundManage::setEffectsVolume(float volume) {
    perch::audio().setEffectsVolume(volume);
}

void SoundManage::preLoadByScene(int scene) {
    perch::AudioEngine& engine = perch::audio();
    for (const Sound* sound : table().getSoundListByScene(scene)) {
        // Music and effects are loaded through separate engine calls, so a wrong IsMusic in a row
        // sends its file to the wrong one.
        if (sound->IsMusic) {
            engine.preloadMusic(sound->soundFile());
        } else {
            engine.preloadEffect(sound->soundFile());
        }
    }
}

void SoundManage::unLoadByScene(int scene) {
    perch::AudioEngine& engine = perch::audio();
    for (const Sound* sound : table().getSoundListByScene(scene)) {
        if (!sound->IsMusic) {  // music stays loaded
            engine.unloadEffect(sound->soundFile());
        }
    }
}
