#pragma once

#include <SDL_mixer.h>

#include <string>

namespace perch {

// Every SDL_mixer function the mixer engine (and its tests) call, listed once.
// clang-format off
#define PERCH_MIXER_FUNCTIONS(X) \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(HaltChannel) X(HaltMusic) \
    X(FreeChunk) X(FreeMusic) X(LoadMUS_RW) X(LoadWAV_RW) X(PlayMusic) X(PlayingMusic) \
    X(VolumeMusic) X(Volume) X(Playing) X(SetPanning) X(PlayChannelTimed) X(GetChunk) X(Pause) \
    X(PauseMusic) X(Resume) X(ResumeMusic) X(SetPostMix) X(QuerySpec)
// clang-format on

// SDL_mixer, reached through this table. On desktop Linux the library is opened the first time
// sound is to be played rather than linked: linked, it and its dozen codec libraries load into
// every start, on machines with no sound device too. Elsewhere it is linked and the table only
// points at it.
struct MixerLibrary {
#define PERCH_MIXER_FIELD(name) decltype(&Mix_##name) name = nullptr;
    PERCH_MIXER_FUNCTIONS(PERCH_MIXER_FIELD)
#undef PERCH_MIXER_FIELD
};

// The library, opened on the first call; null, with the reason in `error`, when it cannot be
// (not installed, or lacking a function). Asked again, it answers the same without trying again.
const MixerLibrary* mixerLibrary(std::string* error = nullptr);

}  // namespace perch
