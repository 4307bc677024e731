// A map as a designer may hand it over: the map file, and optionally an external tileset after a
// "--tsx--" line (saved as tilesets/fuzz.tsx beside the map). Read, then drawn as the game draws.
#include <filesystem>

#include "engine/tilemap/TileMapNode.h"
#include "engine/tilemap/TmxMap.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace {

// The images the seed maps name, copied once beside the map.
const std::vector<std::string>& keptFiles() {
    static const std::vector<std::string> kept = [] {
        namespace fs = std::filesystem;
        std::vector<std::string> names = fuzzing::copyImages("tmx", {"tests/data/tmx", "res/tmx"});
        std::error_code ec;
        // Image collections name pictures in a folder of their own.
        fs::copy(fuzzing::sourceDir() + "/tests/data/tmx/props",
                 fs::path(fuzzing::scratchDir()) / "tmx" / "props",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        names.push_back("props");
        return names;
    }();
    return kept;
}

}  // namespace

BRAMBLE_FUZZ_TARGET(tmx) {
    fuzzing::ensureEngine();
    fuzzing::freshFolder("tmx", keptFiles());
    const auto parts = fuzzing::splitParts(
        std::string_view(reinterpret_cast<const char*>(data), size), "\n--tsx--\n");
    const std::string map = fuzzing::writeScratch("tmx/map.tmx", parts[0]);
    if (parts.size() > 1) {
        fuzzing::writeScratch("tmx/tilesets/fuzz.tsx", parts[1]);
    }
    const perch::TmxResult result = perch::TmxMap::loadFile(map);
    if (result) {
        // Everything the game asks of a map it has read.
        for (const perch::TmxLayer& layer : result.map->layers) {
            (void)layer.cellAt(0, 0);
            (void)layer.cellAt(layer.width - 1, layer.height - 1);
            for (const perch::TmxCell& c : layer.cells) {
                if (const perch::TmxTileset* ts = result.map->tilesetFor(c.gid)) {
                    (void)ts->tileRect(c.gid);
                }
            }
        }
        fuzzing::runOnStage(perch::TileMapNode::create(map), 2);
    }
}
