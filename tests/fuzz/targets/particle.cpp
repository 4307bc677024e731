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
    static const std::vector<std::string> kept = [] {
        namespace fs = std::filesystem;
        std::vector<std::string> names;
        std::error_code ec;
        for (const std::string& dir : {fuzzing::sourceDir() + "/res/particle",
                                       fuzzing::sourceDir() + "/tests/data/particles"}) {
            for (const auto& e : fs::directory_iterator(dir, ec)) {
                if (e.path().extension() == ".png") {
                    fs::copy_file(e.path(),
                                  fs::path(fuzzing::freshFolder("particle")) / e.path().filename(),
                                  fs::copy_options::overwrite_existing, ec);
                    names.push_back(e.path().filename().string());
                }
            }
        }
        return names;
    }();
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
