#include "engine/audio/AudioEngine.h"

#include "engine/audio/MixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace perch {
namespace {

std::unique_ptr<AudioEngine>& installed() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}

}  // namespace

float AudioEngine::clampVolume(float volume) {
    if (!(volume > 0.0f)) {  // also catches NaN
        return 0.0f;
    }
    return volume < 1.0f ? volume : 1.0f;
}

std::string AudioEngine::resolve(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::string full = FileUtils::instance().fullPathFor(path);
    if (full.empty()) {
        reportOnce("audio: sound file not found: " + path);
    }
    return full;
}

void AudioEngine::reportOnce(const std::string& line) {
    if (reported_.insert(line).second) {
        log("%s", line.c_str());
    }
}

std::unique_ptr<AudioEngine> createAudioEngine(bool silent) {
    if (silent) {
        return std::make_unique<SilentAudio>();
    }
    std::string error;
    if (auto mixer = MixerAudio::create(&error)) {
        return mixer;
    }
    log("audio: no sound device (%s); playing without sound", error.c_str());
    return std::make_unique<SilentAudio>();
}

AudioEngine& audio() {
    auto& engine = installed();
    if (!engine) {
        engine = std::make_unique<SilentAudio>();
    }
    return *engine;
}

std::unique_ptr<AudioEngine> installAudio(std::unique_ptr<AudioEngine> engine) {
    std::swap(installed(), engine);
    return engine;
}

}  // namespace perch
