// config/MoreGameItem.json as a designer may leave it, read by the catalogues the game builds from
// it.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(config_moregameitem) {
    fuzzing::fuzzConfigFile("config/MoreGameItem.json", data, size);
}
