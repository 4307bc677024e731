// A zip archive as the game's content (build/content.zip, or an APK): opened, mounted, and every
// entry read through the file layer.
#include <SDL.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipArchive.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(zip) {
    const std::string path = fuzzing::writeScratch(
        "content.zip", std::string_view(reinterpret_cast<const char*>(data), size));
    auto archive = perch::ZipArchive::open(path);
    if (!archive) {
        return;
    }
    auto& files = perch::FileUtils::instance();
    const std::string root = files.getResourceRoot();
    if (files.setContent(path)) {
        for (const std::string& name : archive->entryNames()) {
            archive->read(name);
            if (SDL_RWops* rw = perch::FileUtils::openRW(path + "/" + name)) {
                char buf[64];
                SDL_RWseek(rw, -8, RW_SEEK_END);
                SDL_RWread(rw, buf, 1, sizeof buf);
                SDL_RWclose(rw);
            }
        }
    }
    files.setResourceRoot(root);
}
