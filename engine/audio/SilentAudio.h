#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace perch {

// One call made to a SilentAudio. Queries are not recorded.
struct AudioCall {
    enum class Op {
        PreloadMusic,
        PlayMusic,
        StopMusic,
        SetMusicVolume,
        PlayEffect,
        StopEffect,
        StopAllEffects,
        SetEffectsVolume,
        PreloadEffect,
        UnloadEffect,
        PauseAll,
        ResumeAll,
        SetMuted,
    };

    Op op = Op::PlayEffect;
    std::string path;
    // The loop flag of a play; releaseData of StopMusic; the new state of SetMuted.
    bool flag = false;
    // What PlayEffect returned, or what StopEffect was given.
    EffectHandle handle = 0;
    // The volume set (clamped), or the gain of an effect.
    float volume = 0.0f;

    bool operator==(const AudioCall&) const = default;
};

const char* toString(AudioCall::Op op);
std::string toString(const AudioCall& call);
std::ostream& operator<<(std::ostream& out, const AudioCall& call);

// Plays nothing and records every call: for tests and headless runs. It keeps the state a real
// engine would report: music counts as playing from a successful play until it is stopped; a
// looping effect until it is stopped; a one-shot is over at once, since silence has no length.
class SilentAudio : public AudioEngine {
public:
    // With requireFiles, a missing file behaves as in a real engine (logged once, handle 0);
    // without, any non-empty path "plays", for tests that have no sound files.
    explicit SilentAudio(bool requireFiles = true) : requireFiles_(requireFiles) {}

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool releaseData = false) override;
    bool isMusicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float volume) override;
    float getMusicVolume() const override { return musicVolume_; }

    EffectHandle playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                            float pan = 0.0f, float gain = 1.0f) override;
    void stopEffect(EffectHandle handle) override;
    void stopAllEffects() override;
    bool isEffectPlaying(EffectHandle handle) const override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return effectsVolume_; }
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    void pauseAll() override;
    void resumeAll() override;
    void setMuted(bool muted) override;

    // The most recent calls, oldest first. Long headless runs play for hours, so only the
    // latest kMaxRecordedCalls (at least half of them after a trim) are kept.
    static constexpr size_t kMaxRecordedCalls = 8192;
    const std::vector<AudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    const std::string& getMusicPath() const { return musicPath_; }

private:
    bool available(const std::string& path);
    void record(AudioCall::Op op, const std::string& path = {}, bool flag = false,
                EffectHandle handle = 0, float volume = 0.0f);

    bool requireFiles_;
    std::vector<AudioCall> calls_;
    bool musicPlaying_ = false;
    std::string musicPath_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    EffectHandle lastHandle_ = 0;
    // Looping effects still "playing", with the file each came from.
    std::vector<std::pair<EffectHandle, std::string>> looping_;
};

}  // namespace perch
