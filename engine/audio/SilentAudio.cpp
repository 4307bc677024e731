/*
 * Stands in for a sound device by keeping only the state that callers can query and a log of the
 * calls made. Play calls first check whether the path counts as available, then update the music
 * or looping state, then record the call with its outcome. Failed plays are recorded too, so the
 * log shows what was asked for and not just what would have sounded.
 */
#include "engine/audio/SilentAudio.h"

#include <algorithm>
#include <ostream>

namespace perch {

const char* toString(AudioCall::Op op) {
    switch (op) {
        case AudioCall::Op::PreloadMusic:
            return "PreloadMusic";
        case AudioCall::Op::PlayMusic:
            return "PlayMusic";
        case AudioCall::Op::StopMusic:
            return "StopMusic";
        case AudioCall::Op::SetMusicVolume:
            return "SetMusicVolume";
        case AudioCall::Op::PlayEffect:
            return "PlayEffect";
        case AudioCall::Op::StopEffect:
            return "StopEffect";
        case AudioCall::Op::StopAllEffects:
            return "StopAllEffects";
        case AudioCall::Op::SetEffectsVolume:
            return "SetEffectsVolume";
        case AudioCall::Op::PreloadEffect:
            return "PreloadEffect";
        case AudioCall::Op::UnloadEffect:
            return "UnloadEffect";
        case AudioCall::Op::PauseAll:
            return "PauseAll";
        case AudioCall::Op::ResumeAll:
            return "ResumeAll";
        case AudioCall::Op::SetMuted:
            return "SetMuted";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new Op is not handled above.
    return "?";
}

// Prints all fields whatever the operation, so unused ones show their defaults. Setting the music
// volume to 0.5 gives SetMusicVolume(path="" flag=false handle=0 volume=0.500000).
std::string toString(const AudioCall& call) {
    return std::string(toString(call.op)) + "(path=\"" + call.path +
           "\" flag=" + (call.flag ? "true" : "false") + " handle=" + std::to_string(call.handle) +
           " volume=" + std::to_string(call.volume) + ")";
}

std::ostream& operator<<(std::ostream& out, const AudioCall& call) {
    return out << toString(call);
}

bool SilentAudio::available(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // With requireFiles_ off, resolve is not called, so nothing is looked up or logged.
    return !requireFiles_ || !resolve(path).empty();
}

void SilentAudio::record(AudioCall::Op op, const std::string& path, bool flag, EffectHandle handle,
                         float volume) {
    // Dropping half at once keeps the costly shift of the vector rare. At 8192 entries the oldest
    // 4096 go and the new call makes 4097.
    if (calls_.size() >= kMaxRecordedCalls) {
        calls_.erase(calls_.begin(), calls_.begin() + kMaxRecordedCalls / 2);
    }
    calls_.push_back(AudioCall{op, path, flag, handle, volume});
}

void SilentAudio::preloadMusic(const std::string& path) {
    // The result is not needed; the call is made so that a missing file is logged at preload time.
    available(path);
    record(AudioCall::Op::PreloadMusic, path);
}

void SilentAudio::playMusic(const std::string& path, bool loop) {
    // Like a real engine, a new play ends the old music even when the new file is missing.
    musicPlaying_ = available(path);
    musicPath_ = musicPlaying_ ? path : std::string();
    record(AudioCall::Op::PlayMusic, path, loop);
}

// The path is forgotten whether or not releaseData is set, as there is no decoded data here; the
// flag is only recorded.
void SilentAudio::stopMusic(bool releaseData) {
    musicPlaying_ = false;
    musicPath_.clear();
    record(AudioCall::Op::StopMusic, {}, releaseData);
}

void SilentAudio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    record(AudioCall::Op::SetMusicVolume, {}, false, 0, musicVolume_);
}

// Pitch and pan are neither used nor recorded. A play that fails is recorded with handle 0.
EffectHandle SilentAudio::playEffect(const std::string& path, bool loop, float /*pitch*/,
                                     float /*pan*/, float gain) {
    EffectHandle handle = 0;
    if (available(path)) {
        handle = ++lastHandle_;
        if (handle == 0) {  // after four billion plays; 0 must keep meaning "nothing"
            handle = ++lastHandle_;
        }
        // One-shots get a handle but are not stored, so isEffectPlaying is false for them straight
        // away.
        if (loop) {
            looping_.emplace_back(handle, path);
        }
    }
    record(AudioCall::Op::PlayEffect, path, loop, handle, clampVolume(gain));
    return handle;
}

void SilentAudio::stopEffect(EffectHandle handle) {
    // An unknown, finished or zero handle matches nothing, but the call is still recorded.
    std::erase_if(looping_, [handle](const auto& e) { return e.first == handle; });
    record(AudioCall::Op::StopEffect, {}, false, handle);
}

void SilentAudio::stopAllEffects() {
    looping_.clear();
    record(AudioCall::Op::StopAllEffects);
}

bool SilentAudio::isEffectPlaying(EffectHandle handle) const {
    return handle != 0 && std::any_of(looping_.begin(), looping_.end(),
                                      [handle](const auto& e) { return e.first == handle; });
}

void SilentAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    record(AudioCall::Op::SetEffectsVolume, {}, false, 0, effectsVolume_);
}

void SilentAudio::preloadEffect(const std::string& path) {
    available(path);
    record(AudioCall::Op::PreloadEffect, path);
}

void SilentAudio::unloadEffect(const std::string& path) {
    // Matches the path exactly as it was given to playEffect, and ends all loops started from it.
    std::erase_if(looping_, [&path](const auto& e) { return e.second == path; });
    record(AudioCall::Op::UnloadEffect, path);
}

// Music and looping effects still count as playing while paused; only the call is recorded.
void SilentAudio::pauseAll() {
    record(AudioCall::Op::PauseAll);
}

void SilentAudio::resumeAll() {
    record(AudioCall::Op::ResumeAll);
}

void SilentAudio::setMuted(bool muted) {
    // The stored volumes stay as they are, so the getters return the same levels while muted.
    muted_ = muted;
    record(AudioCall::Op::SetMuted, {}, muted);
}

}  // namespace perch
