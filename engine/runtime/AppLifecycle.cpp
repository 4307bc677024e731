/*
 * Keeps two flags, foreground and audio focus, and lets the sound run only while both are set. The
 * flag setters act on a change alone, so a repeated call does nothing. Device reset, low memory
 * and termination are handed on to the renderer, the caches and the settings store.
 */
#include "engine/runtime/AppLifecycle.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/core/Stage.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"

namespace perch {

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::enterBackground(const std::function<void()>& gameStep) {
    if (!foreground_) {
        return;
    }
    foreground_ = false;
    // Without the focus the sound is paused already, so there is nothing to pause here.
    if (focus_) {
        audio().pauseAll();
    }
    // The game's step runs before the flush, so settings it writes are among those committed.
    if (gameStep) {
        gameStep();
    }
    // A phone may end a background app without another word.
    SettingsStore::instance().flush();
}

void AppLifecycle::enterForeground(const std::function<void()>& gameStep) {
    if (foreground_) {
        return;
    }
    foreground_ = true;
    if (gameStep) {
        gameStep();
    }
    if (focus_) {
        audio().resumeAll();
    }
}

void AppLifecycle::setAudioFocus(bool has) {
    if (has == focus_) {
        return;
    }
    focus_ = has;
    if (!foreground_) {
        return;  // paused already; coming back decides
    }
    if (has) {
        audio().resumeAll();
    } else {
        audio().pauseAll();
    }
}

void AppLifecycle::deviceReset() {
    if (Renderer* renderer = Stage::current().getRenderer()) {
        renderer->deviceReset();
    }
}

void AppLifecycle::lowMemory() {
    const size_t pictures = TextureCache::instance().trim();
    FontCache::instance().clear();
    ParticleConfig::clearCache();
    log("low memory: %zu unused images and texts let go, fonts and effects to be loaded again",
        pictures);
}

void AppLifecycle::terminate() {
    SettingsStore::instance().close();
}

}  // namespace perch
