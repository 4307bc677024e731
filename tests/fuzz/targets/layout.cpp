// A layout file (.csb, our widget XML) read and shown for a few frames over the shipped images.
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(layout) {
    fuzzing::ensureEngine();
    perch::FileUtils::instance().setSearchPaths(
        {fuzzing::sourceDir() + "/res", fuzzing::sourceDir() + "/tests/data/layout"});
    const std::string xml(reinterpret_cast<const char*>(data), size);
    fuzzing::runOnStage(perch::LayoutReader::loadFromString(xml, "fuzz.csb"), 2);
}
