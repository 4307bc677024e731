#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace perch {
class Node;
}

// What every target shares: a headless engine with a tiny offscreen view, a silent log and a
// private scratch folder, set up once per process.
namespace fuzzing {

// Headless SDL, a 64 x 96 offscreen view drawing a 640 x 960 design, a running empty scene,
// the log silenced. Safe to call on every input.
void ensureEngine();
// The process's own empty-at-start folder (in memory where the system has one).
const std::string& scratchDir();
// Writes bytes to a file in the scratch folder (made with its parents); returns the path.
std::string writeScratch(const std::string& name, std::string_view bytes);
// The scratch subfolder of that name (made when missing), emptied of everything but the names
// listed; returns its path. Each target keeps to its own, so targets linked together in one
// program do not clear each other's files.
std::string freshFolder(const std::string& name, const std::vector<std::string>& keep = {});
// The repository's folders.
std::string sourceDir();
// Copies the PNG images of those folders (under sourceDir()) into the scratch subfolder of that
// name; returns their file names, for freshFolder to keep.
std::vector<std::string> copyImages(const std::string& name,
                                    const std::vector<std::string>& folders);
// Adds the node to the running scene, runs a few frames (drawing each) and takes it away.
void runOnStage(const std::shared_ptr<perch::Node>& node, int frames = 3);
// Splits an input at every separator line ("\n--NAME--\n"), so one input can carry several
// files; parts[0] is what comes before the first.
std::vector<std::string_view> splitParts(std::string_view input, std::string_view separator);

// The configuration file named (e.g. "config/Sound.json") replaced by the input, the others
// as shipped, and the catalogue that reads it built and asked the questions the game asks.
void fuzzConfigFile(const char* file, const uint8_t* data, size_t size);

}  // namespace fuzzing
