/*
 * Fills the table of SDL_mixer functions in one of two ways, chosen at build time: by loading the
 * shared library and looking up each name, or by taking the addresses of linked functions. Either
 * way the table is built once, on the first call, and callers share a pointer to it.
 */
#include "engine/audio/MixerLibrary.h"

#include <SDL.h>

namespace perch {

#ifdef PERCH_MIXER_DLOPEN

namespace {

struct Opened {
    MixerLibrary table;
    std::string failure;  // empty when the table is whole
};

Opened open() {
    Opened o;
    void* handle = nullptr;
    // The versioned name is tried first and the plain one only if that fails.
    for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}) {
        handle = SDL_LoadObject(name);
        if (handle != nullptr) {
            break;
        }
    }
    if (handle == nullptr) {
        o.failure = std::string("SDL_mixer cannot be loaded: ") + SDL_GetError();
        return o;
    }
    std::string missing;
// Expanded once per listed function. Missing names are gathered rather than stopping at the first,
// giving text such as "Mix_Pause, Mix_Resume".
#define PERCH_MIXER_TAKE(name)                                                            \
    o.table.name =                                                                        \
        reinterpret_cast<decltype(o.table.name)>(SDL_LoadFunction(handle, "Mix_" #name)); \
    if (o.table.name == nullptr) {                                                        \
        missing += missing.empty() ? "Mix_" #name : ", Mix_" #name;                       \
    }
    PERCH_MIXER_FUNCTIONS(PERCH_MIXER_TAKE)
#undef PERCH_MIXER_TAKE
    if (!missing.empty()) {
        o.failure = "SDL_mixer lacks " + missing;
        // Cleared before unloading, because the addresses already found would point into unmapped
        // code.
        o.table = {};
        SDL_UnloadObject(handle);
    }
    // Otherwise kept open for the rest of the run, as a linked library would be.
    return o;
}

}  // namespace

const MixerLibrary* mixerLibrary(std::string* error) {
    // A static local is initialized once, even with concurrent first calls, so a failure is
    // remembered as well.
    static const Opened opened = open();
    if (!opened.failure.empty()) {
        if (error != nullptr) {
            *error = opened.failure;
        }
        return nullptr;
    }
    return &opened.table;
}

#else

const MixerLibrary* mixerLibrary(std::string* /*error*/) {
    static const MixerLibrary linked = [] {
        MixerLibrary t;
#define PERCH_MIXER_POINT(name) t.name = &Mix_##name;
        PERCH_MIXER_FUNCTIONS(PERCH_MIXER_POINT)
#undef PERCH_MIXER_POINT
        return t;
    }();
    return &linked;
}

#endif

}  // namespace perch
