// config/Sound.json as a designer may leave it, read by the catalogues the game builds from it.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(config_sound) {
    fuzzing::fuzzConfigFile("config/Sound.json", data, size);
}
