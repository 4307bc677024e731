// A particle file (XML property list) loaded as the game loads it, its texture looked up beside
// it, and the effect run for half a second.
#include <filesystem>

#include "engine/particles/ParticleConfig.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace {

const std::vector<std::string>& keptFiles() {
    static const std::vector<std::string> kept =
        fuzzing::copyImages("particle", {"res/particle", "tests/data/particles"});
    return kept;
}

}  // namespace

BRAMBLE_FUZZ_TARGET(particle) {
    fuzzing::ensureEngine();
    const std::string dir = fuzzing::freshFolder("particle", keptFiles());
    perch::FileUtils::instance().setSearchPaths({dir});
    fuzzing::writeScratch("particle/fx.plist",
                          std::string_view(reinterpret_cast<const char*>(data), size));
    perch::ParticleConfig::clearCache();
    fuzzing::runOnStage(perch::ParticleSystem::create("fx.plist"), 30);
}
