#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace perch {

// Sound through SDL_mixer: OGG Vorbis music streamed from its file, effects decoded once per path
// and mixed on as many channels as are needed. Only one can be open at a time, since SDL_mixer
// is process-wide; destroying it shuts SDL_mixer and SDL's audio down again.
class MixerAudio : public AudioEngine {
public:
    struct Options {
        int frequency = 44100;
        int chunkSamples = 1024;  // about 23 ms of latency at 44.1 kHz
        int channels = 32;        // effect channels to start with; more are added when all are busy
        int maxChannels = 256;
    };

    // Null when there is no usable sound device; `error` then says why.
    static std::unique_ptr<MixerAudio> create(std::string* error = nullptr);
    static std::unique_ptr<MixerAudio> create(const Options& options, std::string* error);
    ~MixerAudio() override;

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool releaseData = false) override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    float getMusicVolume() const override { return musicVolume_; }

    // SDL_mixer cannot change pitch: any pitch plays at 1.0 (logged once).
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
    // Halts every channel and the music; the device stays open past this engine (a later
    // create closes it first).
    bool leaveDeviceForExit() override;

    int channelCount() const { return static_cast<int>(slots_.size()); }

private:
    // What we last started on one mixer channel. The handle stays valid only while the channel
    // still plays that start: a finished channel is idle, and a reused one carries a new handle.
    struct Slot {
        EffectHandle handle = 0;
        float gain = 1.0f;
    };
    struct Music {
        Mix_Music* data = nullptr;
        bool preloaded = false;  // kept when other music replaces it
    };

    explicit MixerAudio(const Options& options);
    Mix_Chunk* chunkFor(const std::string& path);
    Music* musicFor(const std::string& path);
    void releaseMusic(const std::string& path);
    int freeChannel();
    int findChannel(EffectHandle handle) const;
    void applyChannelVolume(int channel);
    void applyMusicVolume();

    Options options_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_map<std::string, Music> music_;
    std::string currentMusic_;
    std::vector<Slot> slots_;
    EffectHandle lastHandle_ = 0;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    bool reportedPitch_ = false;
    bool leaveDevice_ = false;
};

}  // namespace perch
