/*
 * Plays music and effects through SDL_mixer, reached by a library pointer that create() sets
 * before it makes an engine. create() brings up SDL audio, the OGG decoder and the device, and
 * refuses while another engine is open; the destructor frees the loaded sounds before it closes
 * the device or leaves it open for exit. Sounds are loaded on first use and cached by path. An
 * effect then gets an idle channel, and slots_, indexed by channel number, keeps its handle and
 * gain so later calls can find and rescale it. Volumes reach the mixer through the apply methods,
 * which put zero in place of the stored level while muted.
 */
#include "engine/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace perch {
namespace {

// SDL_mixer has one global state; a second open engine would fight the first over it.
bool mixerOpen = false;
// The device an engine left open for the process's end.
bool deviceLeftOpen = false;

// The library the open engine plays through; set before the first engine is made.
const MixerLibrary* library = nullptr;

// Needs library to be non-null, so nothing may call this before create() has found the library.
const MixerLibrary& mix() {
    return *library;
}

// Undoes create()'s steps in reverse order. Sounds must be freed before this runs, as the
// destructor does.
void closeDevice() {
    mix().CloseAudio();
    mix().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Scales 0..1 to the mixer's integer range, 0..128: 0.5 gives 64. Callers pass values already
// clamped.
int mixerVolume(float volume) {
    return static_cast<int>(std::lround(volume * static_cast<float>(MIX_MAX_VOLUME)));
}

// One side's loudness as 0..255. Levels above 1 are cut to full, which lets playEffect pass 1 -
// pan and 1 + pan directly.
Uint8 panLevel(float level) {
    return static_cast<Uint8>(std::lround(std::clamp(level, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::create(std::string* error) {
    return create(Options{}, error);
}

std::unique_ptr<MixerAudio> MixerAudio::create(const Options& options, std::string* error) {
    auto fail = [error](std::string why) -> std::unique_ptr<MixerAudio> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return nullptr;
    };
    // Checked before library is assigned, so a refused second create() leaves the open engine's
    // pointer alone.
    if (mixerOpen) {
        return fail("the mixer is already open");
    }
    std::string unavailable;
    library = mixerLibrary(&unavailable);
    if (library == nullptr) {
        return fail(unavailable);
    }
    // An earlier engine may have gone without closing its device. It is closed here, after library
    // is set because closeDevice() calls through it, and before audio is started again.
    if (deviceLeftOpen) {
        deviceLeftOpen = false;
        closeDevice();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return fail(std::string("SDL audio: ") + SDL_GetError());
    }
    if ((mix().Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        // The error text is copied before the clean-up calls, which could overwrite SDL's message.
        std::string why = std::string("OGG decoder: ") + SDL_GetError();
        mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    if (mix().OpenAudio(options.frequency, MIX_DEFAULT_FORMAT, 2, options.chunkSamples) != 0) {
        std::string why = std::string("opening the device: ") + SDL_GetError();
        mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    mixerOpen = true;
    return std::unique_ptr<MixerAudio>(new MixerAudio(options));
}

MixerAudio::MixerAudio(const Options& options) : options_(options) {
    // At least one channel, and a ceiling no lower than the starting count: channels 16 with
    // maxChannels 8 gives a ceiling of 16.
    options_.channels = std::max(1, options_.channels);
    options_.maxChannels = std::max(options_.channels, options_.maxChannels);
    // Sized by what the mixer granted, not by what was asked, so each slot has a real channel
    // behind it.
    slots_.resize(static_cast<size_t>(std::max(0, mix().AllocateChannels(options_.channels))));
    for (int c = 0; c < channelCount(); ++c) {
        applyChannelVolume(c);
    }
    applyMusicVolume();
}

MixerAudio::~MixerAudio() {
    // Playback ends before the data it reads is freed.
    mix().HaltChannel(-1);
    mix().HaltMusic();
    for (auto& [path, chunk] : chunks_) {
        mix().FreeChunk(chunk);
    }
    for (auto& [path, music] : music_) {
        mix().FreeMusic(music.data);
    }
    if (leaveDevice_) {
        deviceLeftOpen = true;
    } else {
        closeDevice();
    }
    // Cleared even when the device stays open, so a later create() can get past its check and
    // close that device itself.
    mixerOpen = false;
}

bool MixerAudio::leaveDeviceForExit() {
    // Closing would wait: SDL's ALSA backend sleeps two buffers' time, and its device watcher
    // up to a tenth of a second, before the process could end.
    mix().HaltChannel(-1);
    mix().HaltMusic();
    // Just a flag: the destructor still frees the sounds and reads this to skip closeDevice().
    leaveDevice_ = true;
    return true;
}

// ---- music -------------------------------------------------------------------------------------

MixerAudio::Music* MixerAudio::musicFor(const std::string& path) {
    if (auto it = music_.find(path); it != music_.end()) {
        return &it->second;
    }
    const std::string full = resolve(path);
    if (full.empty()) {
        return nullptr;
    }
    // Music streams from its source while it plays; the stream goes with it.
    SDL_RWops* rw = FileUtils::openRW(full);
    // The 1 hands rw over to the mixer, which closes it. A failed load is not cached, so the next
    // request tries again.
    Mix_Music* data = rw != nullptr ? mix().LoadMUS_RW(rw, 1) : nullptr;
    if (data == nullptr) {
        reportOnce("audio: cannot load music " + path + ": " + SDL_GetError());
        return nullptr;
    }
    return &music_.emplace(path, Music{data, false}).first->second;
}

void MixerAudio::releaseMusic(const std::string& path) {
    if (auto it = music_.find(path); it != music_.end()) {
        mix().FreeMusic(it->second.data);  // halts it first if it is the one playing
        music_.erase(it);
    }
}

void MixerAudio::preloadMusic(const std::string& path) {
    if (path.empty()) {
        return;
    }
    if (Music* music = musicFor(path)) {
        music->preloaded = true;
    }
}

void MixerAudio::playMusic(const std::string& path, bool loop) {
    Music* music = path.empty() ? nullptr : musicFor(path);
    // The caller asked for other music: the old one ends even when the new one cannot play.
    mix().HaltMusic();
    const std::string previous = currentMusic_;
    currentMusic_ = music != nullptr ? path : std::string();
    // For music, -1 loops forever and 1 plays once. If the start fails, currentMusic_ still names
    // the file, so its data is released like that of any other replaced music.
    if (music != nullptr && mix().PlayMusic(music->data, loop ? -1 : 1) != 0) {
        reportOnce("audio: cannot play music " + path + ": " + SDL_GetError());
    }
    // Music loaded only to be played is not kept once something else replaces it.
    if (!previous.empty() && previous != currentMusic_) {
        // Playing A and then B frees A unless it was preloaded; playing A again keeps it, since
        // previous equals currentMusic_.
        if (auto it = music_.find(previous); it != music_.end() && !it->second.preloaded) {
            releaseMusic(previous);
        }
    }
}

void MixerAudio::stopMusic(bool releaseData) {
    mix().HaltMusic();
    // Releasing drops preloaded music too. Without releaseData, currentMusic_ keeps its name, so a
    // later stopMusic(true) or a change of music can still free it.
    if (releaseData && !currentMusic_.empty()) {
        releaseMusic(currentMusic_);
        currentMusic_.clear();
    }
}

bool MixerAudio::isMusicPlaying() const {
    return mix().PlayingMusic() != 0;
}

void MixerAudio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    applyMusicVolume();
}

void MixerAudio::applyMusicVolume() {
    mix().VolumeMusic(mixerVolume(muted_ ? 0.0f : musicVolume_));
}

// ---- effects -----------------------------------------------------------------------------------

Mix_Chunk* MixerAudio::chunkFor(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) {
        return it->second;
    }
    const std::string full = resolve(path);
    if (full.empty()) {
        return nullptr;
    }
    SDL_RWops* rw = FileUtils::openRW(full);
    Mix_Chunk* chunk = rw != nullptr ? mix().LoadWAV_RW(rw, 1) : nullptr;
    if (chunk == nullptr) {
        reportOnce("audio: cannot load effect " + path + ": " + SDL_GetError());
        return nullptr;
    }
    chunks_.emplace(path, chunk);
    return chunk;
}

// Returns an idle channel, growing the pool when all are busy, or -1 at the ceiling. With 8 busy
// and a maximum of 32, it asks for 16 and returns 8, the first new one.
int MixerAudio::freeChannel() {
    // Only this thread starts channels, so one found idle here is still idle when we start it.
    for (int c = 0; c < channelCount(); ++c) {
        if (mix().Playing(c) == 0) {
            return c;
        }
    }
    const int have = channelCount();
    if (have >= options_.maxChannels) {
        return -1;
    }
    const int got = mix().AllocateChannels(std::min(options_.maxChannels, have * 2));
    if (got <= have) {
        return -1;
    }
    // Resizing can move the slots, so a Slot reference must be taken after this call, as
    // playEffect does.
    slots_.resize(static_cast<size_t>(got));
    return have;
}

int MixerAudio::findChannel(EffectHandle handle) const {
    // Stopped slots hold 0, so searching for it would match one of them.
    if (handle == 0) {
        return -1;
    }
    for (int c = 0; c < channelCount(); ++c) {
        if (slots_[static_cast<size_t>(c)].handle == handle) {
            return c;
        }
    }
    return -1;
}

void MixerAudio::applyChannelVolume(int channel) {
    const float gain = slots_[static_cast<size_t>(channel)].gain;
    // Effects volume 0.5 with gain 0.5 gives 0.25, which is 32 to the mixer.
    mix().Volume(channel, mixerVolume(muted_ ? 0.0f : effectsVolume_ * gain));
}

EffectHandle MixerAudio::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                    float gain) {
    if (path.empty()) {
        return 0;
    }
    if (pitch != 1.0f && !reportedPitch_) {
        reportedPitch_ = true;
        log("audio: the mixer cannot change pitch; effects play at their own pitch");
    }
    // Loaded before a channel is sought, so a missing file never grows the pool.
    Mix_Chunk* chunk = chunkFor(path);
    if (chunk == nullptr) {
        return 0;
    }
    const int channel = freeChannel();
    if (channel < 0) {
        reportOnce("audio: all " + std::to_string(channelCount()) +
                   " effect channels are busy; not playing " + path);
        return 0;
    }
    Slot& slot = slots_[static_cast<size_t>(channel)];
    slot.gain = clampVolume(gain);
    // Volume and pan go on before the start, so no sample mixes with the last sound's settings.
    applyChannelVolume(channel);
    // NaN would pass through clamp and has no valid rounding, so it becomes centre.
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    // Pan 0 gives 255 on both sides; pan 0.5 gives 128 left and 255 right.
    mix().SetPanning(channel, panLevel(1.0f - pan), panLevel(1.0f + pan));
    // Here 0 means play once, unlike the 1 used for music; the last -1 sets no time limit.
    if (mix().PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) < 0) {
        slot.handle = 0;
        reportOnce("audio: cannot play effect " + path + ": " + SDL_GetError());
        return 0;
    }
    ++lastHandle_;
    if (lastHandle_ == 0) {  // after four billion plays; 0 must keep meaning "nothing"
        ++lastHandle_;
    }
    slot.handle = lastHandle_;
    return slot.handle;
}

void MixerAudio::stopEffect(EffectHandle handle) {
    const int channel = findChannel(handle);
    if (channel < 0) {
        return;  // stale: its channel finished and was given to another sound
    }
    if (mix().Playing(channel) != 0) {
        mix().HaltChannel(channel);
    }
    slots_[static_cast<size_t>(channel)].handle = 0;
}

bool MixerAudio::isEffectPlaying(EffectHandle handle) const {
    const int channel = findChannel(handle);
    // Both tests are needed: a sound that ends by itself leaves its handle in the slot until the
    // channel is reused.
    return channel >= 0 && mix().Playing(channel) != 0;
}

void MixerAudio::stopAllEffects() {
    mix().HaltChannel(-1);
    for (auto& slot : slots_) {
        slot.handle = 0;
    }
}

void MixerAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    for (int c = 0; c < channelCount(); ++c) {
        applyChannelVolume(c);
    }
}

void MixerAudio::preloadEffect(const std::string& path) {
    if (!path.empty()) {
        chunkFor(path);
    }
}

void MixerAudio::unloadEffect(const std::string& path) {
    auto it = chunks_.find(path);
    if (it == chunks_.end()) {
        return;
    }
    for (int c = 0; c < channelCount(); ++c) {
        // Channels using this chunk are halted and their handles cleared before its memory goes.
        if (mix().GetChunk(c) == it->second) {
            mix().HaltChannel(c);
            slots_[static_cast<size_t>(c)].handle = 0;
        }
    }
    mix().FreeChunk(it->second);
    chunks_.erase(it);
}

// ---- both --------------------------------------------------------------------------------------

void MixerAudio::pauseAll() {
    mix().Pause(-1);
    mix().PauseMusic();
}

void MixerAudio::resumeAll() {
    mix().Resume(-1);
    mix().ResumeMusic();
}

void MixerAudio::setMuted(bool muted) {
    muted_ = muted;
    applyMusicVolume();
    for (int c = 0; c < channelCount(); ++c) {
        // The gain kept in each slot restores its level on unmuting, even for an effect started
        // while muted.
        applyChannelVolume(c);
    }
}

}  // namespace perch
