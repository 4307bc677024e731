#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace perch {

// Names one playing effect. 0 means nothing was played; a handle is never reused, so a stale
// one stops nothing.
using EffectHandle = std::uint32_t;

// One background-music channel and any number of effects. Paths are resource paths, found
// through FileUtils. A file that is missing or cannot be decoded plays nothing and leaves one
// log line per path; an empty path plays nothing and logs nothing.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Music. Playing replaces whatever music was playing and starts from the beginning.
    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    // Keeps the decoded data unless releaseData, so playing it again is cheap.
    virtual void stopMusic(bool releaseData = false) = 0;
    virtual bool isMusicPlaying() const = 0;
    // Volumes are 0..1; values outside are clamped.
    virtual void setMusicVolume(float volume) = 0;
    virtual float getMusicVolume() const = 0;

    // Effects. pan is -1 (left) .. 1 (right); gain scales the effects volume for this one sound.
    virtual EffectHandle playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(EffectHandle handle) = 0;
    virtual void stopAllEffects() = 0;
    virtual bool isEffectPlaying(EffectHandle handle) const = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    // Stops every sound still playing from that file.
    virtual void unloadEffect(const std::string& path) = 0;

    // Going to the background and coming back.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;

    // Silences everything without touching the volumes the game has set, so unmuting brings
    // back the same levels and the music carries on where it is.
    virtual void setMuted(bool muted) = 0;
    // For a process about to end: silences everything now and has this engine's destructor
    // leave the sound device open, since closing it waits for its buffers to play out. True
    // when a device is left so; SDL's audio must then stay up too, for the process's end to
    // close. Engines with no device answer false and go as usual.
    virtual bool leaveDeviceForExit() { return false; }
    bool isMuted() const { return muted_; }

protected:
    static float clampVolume(float volume);
    // The full path of a resource, or empty (with one log line per path) when it is missing.
    std::string resolve(const std::string& path);
    // Logs a line the first time this engine sees it; lines name their path, so each file's
    // trouble is told once.
    void reportOnce(const std::string& line);

    bool muted_ = false;

private:
    std::unordered_set<std::string> reported_;
};

// The SDL_mixer backend, or the silent one when `silent` is set or no sound device opens (one log
// line then, and the game plays on). Where no device could open at all (see below), SDL's audio
// is not even started.
std::unique_ptr<AudioEngine> createAudioEngine(bool silent);

// True when SDL could only fail to open a sound device, known cheaply: on Linux, no driver named
// in SDL_AUDIODRIVER, no sound card (/dev/snd), no ~/.asoundrc and no PulseAudio or PipeWire
// server (named in the environment or at its usual socket). False elsewhere.
bool soundOutputImpossible();

// The process-wide engine. Until one is installed it is a silent engine.
AudioEngine& audio();
// Installs `engine` (null: back to the default silent one) and hands back the previous engine.
// The app installs its engine at launch and drops it before shutting SDL down; tests install a
// SilentAudio and reset it afterwards.
std::unique_ptr<AudioEngine> installAudio(std::unique_ptr<AudioEngine> engine);
// Drops the installed engine at the end of the process, its device left open (see
// leaveDeviceForExit); true when SDL's audio must not be shut down.
bool releaseAudioForExit();

}  // namespace perch
