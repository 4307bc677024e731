#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Object.h"
#include "sound/SoundId.h"
#include "util/Singleton.h"

class Sound;
class SoundList;

// The one way the game plays, stops and switches sound. It keeps the player's sound switch in
// the saved settings and remembers the last effect it was asked to remember, so that switching
// the sound back on brings back the home music and that effect if it was looping.
class SoundManage : public sup::Singleton<SoundManage, perch::Object> {
public:
    // The automation console's list of effects played is emptied by each `state`; a run that
    // never asks keeps only this many of the latest.
    static constexpr std::size_t kMaxReportedEffects = 4096;

    // A manager of its own over the given table (the game's when null), reading the switch
    // from the saved settings as the game's does at creation.
    static std::shared_ptr<SoundManage> create(std::shared_ptr<SoundList> table);

    virtual bool isSoundOn() const { return soundOn; }
    virtual void setSoundOn(bool on);

    // Always looping; replaces whatever music was playing.
    virtual void playMusic(RES_SOUND_ID id);
    // remember: the effect becomes the one brought back when the sound is switched on again
    // (if loop is set too); the game's own effects are played with both flags false.
    virtual void playSound(RES_SOUND_ID id, bool remember, bool loop);
    // Stops the remembered effect, then every effect.
    virtual void stopSound();
    // Stops one remembered looping effect, then every effect.
    virtual void stopSound(RES_SOUND_ID id);
    virtual void stopAllSound();
    // Keeps the music's data so it can start again at once.
    virtual void stopMusic();

    virtual float getBackgroundMusicVolume() const;
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume() const;
    virtual void setEffectsVolume(float volume);

    virtual void preLoadByScene(int scene);
    virtual void unLoadByScene(int scene);

    // The remembered effect and the remembered looping effects.
    perch::EffectHandle getLastEffectHandle() const { return lastEffectHandle; }
    bool getLastEffectLooping() const { return lastEffectLooping; }
    RES_SOUND_ID getLastEffectId() const { return lastEffectId; }
    const std::map<RES_SOUND_ID, perch::EffectHandle>& getLoopingEffects() const {
        return loopingEffects;
    }

private:
    friend class sup::Singleton<SoundManage, perch::Object>;
    SoundManage() : SoundManage(nullptr) {}
    explicit SoundManage(std::shared_ptr<SoundList> table);

    SoundList& table() const;
    void startMusic(RES_SOUND_ID id, const Sound& sound);

    // Keeps a table made apart from the game's alive; null for the game's own.
    std::shared_ptr<SoundList> ownTable_;
    SoundList* table_ = nullptr;

    bool soundOn = true;
    perch::EffectHandle lastEffectHandle = 0;
    bool lastEffectLooping = false;
    RES_SOUND_ID lastEffectId = RES_SOUND_ID_NONE;
    std::map<RES_SOUND_ID, perch::EffectHandle> loopingEffects;
};
