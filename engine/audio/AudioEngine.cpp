#include "engine/audio/AudioEngine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/audio/MixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace perch {
namespace {

std::unique_ptr<AudioEngine>& installed() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}

// Desktop Linux only: Android is Linux too, but its sound goes through SDL's own driver and
// has neither /dev/snd for us nor a sound server.
#if defined(__linux__) && !defined(__ANDROID__)
bool pathExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}
#endif

}  // namespace

bool soundOutputImpossible() {
#if defined(__linux__) && !defined(__ANDROID__)
    // A driver asked for by name is tried as asked.
    if (!env("SDL_AUDIODRIVER").empty()) {
        return false;
    }
    // A sound card, or a user's ALSA configuration that may lead elsewhere.
    const std::string home = env("HOME");
    if (pathExists("/dev/snd") ||
        (!home.empty() && pathExists(std::filesystem::path(home) / ".asoundrc"))) {
        return false;
    }
    // A sound server: PulseAudio or PipeWire, named or at their usual sockets.
    if (!env("PULSE_SERVER").empty() || !env("PIPEWIRE_REMOTE").empty() ||
        pathExists("/run/pulse/native") || pathExists("/var/run/pulse/native")) {
        return false;
    }
    std::string runtime = env("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
        runtime = "/run/user/" + std::to_string(getuid());
    }
    const std::filesystem::path dir(runtime);
    return !pathExists(dir / "pulse" / "native") && !pathExists(dir / "pipewire-0");
#else
    return false;
#endif
}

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
    if (soundOutputImpossible()) {
        // Trying costs SDL's ALSA backend a wait on its hot-plug thread when the open fails,
        // all of it before the first frame.
        log("audio: no sound device (no sound card or sound server found); playing without "
            "sound");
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

bool releaseAudioForExit() {
    std::unique_ptr<AudioEngine> engine = installAudio(nullptr);
    return engine && engine->leaveDeviceForExit();
}

}  // namespace perch
