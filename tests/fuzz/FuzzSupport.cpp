/*
 * Gives the fuzz targets their shared ground: a registry of targets by name, a scratch folder for
 * each process, a headless engine and a driver for configuration files. The registry, the engine
 * and the scratch path live in function-local statics, built on first use and kept until the
 * process ends. Input bytes reach the engine through scratch files, which writeScratch creates and
 * freshFolder clears between inputs. A target calls ensureEngine before it touches the stage, and
 * runOnStage and fuzzConfigFile do so themselves.
 */
#include "fuzz/FuzzSupport.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/ItemList.h"
#include "config/JsonReader.h"
#include "config/MessageList.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Window.h"
#include "fuzz/FuzzTarget.h"
#include "sound/SoundList.h"

#ifndef BRAMBLE_SOURCE_DIR
#error "BRAMBLE_SOURCE_DIR names the repository"
#endif

namespace fuzzing {

// Built on the first call, because static initialisers in other source files register targets and
// may run before this file's own statics.
std::map<std::string, Target>& targets() {
    static std::map<std::string, Target> all;
    return all;
}

// The constant result lets a static bool's initialiser make the call. A repeated name replaces the
// earlier target.
bool registerTarget(const char* name, Target target) {
    targets()[name] = target;
    return true;
}

namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so this reference to the scene goes before the window.
struct Engine {
    std::unique_ptr<perch::Window> window;
    std::shared_ptr<perch::Scene> scene;
};

Engine& engine() {
    static Engine e;
    return e;
}

}  // namespace

std::string sourceDir() {
    return BRAMBLE_SOURCE_DIR;
}

const std::string& scratchDir() {
    static const std::string dir = [] {
        // /dev/shm keeps millions of small writes off the disk.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps parallel runs apart: process 4321 gets bramble-fuzz-4321. Leftovers
        // from an earlier process with the same id are removed next.
        const fs::path d = base / ("bramble-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(d, ec);
        fs::create_directories(d, ec);
        // The folder goes with the process however it ends (libFuzzer exits from anywhere).
        static const std::string keep = d.string();
        // atexit takes a plain function, so the lambda cannot capture and reads the static path
        // instead. That string is built before the handler is registered, so it is destroyed only
        // after the handler has run.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(keep, ignored);
        });
        return d.string();
    }();
    return dir;
}

std::string writeScratch(const std::string& name, std::string_view bytes) {
    const fs::path p = fs::path(scratchDir()) / name;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

// Only the folder's direct entries are compared with the list, so keeping "props" keeps everything
// inside it.
std::string freshFolder(const std::string& name, const std::vector<std::string>& keep) {
    const fs::path dir = fs::path(scratchDir()) / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        bool kept = false;
        for (const auto& k : keep) {
            kept = kept || k == name;
        }
        if (!kept) {
            fs::remove_all(entry.path(), ec);
        }
    }
    return dir.string();
}

// Looks only at the top level of each folder. A folder that cannot be opened adds nothing, and on
// a shared file name the later folder's image wins.
std::vector<std::string> copyImages(const std::string& name,
                                    const std::vector<std::string>& folders) {
    std::vector<std::string> names;
    std::error_code ec;
    // Not freshFolder: that would empty the folder of what an earlier call copied.
    const fs::path to = fs::path(scratchDir()) / name;
    fs::create_directories(to, ec);
    for (const std::string& folder : folders) {
        for (const auto& e : fs::directory_iterator(sourceDir() + "/" + folder, ec)) {
            if (e.path().extension() == ".png") {
                fs::copy_file(e.path(), to / e.path().filename(),
                              fs::copy_options::overwrite_existing, ec);
                names.push_back(e.path().filename().string());
            }
        }
    }
    return names;
}

void ensureEngine() {
    Engine& e = engine();
    if (e.window == nullptr) {
        // SDL reads the driver names when it initialises, so they are set first. The final 0
        // leaves a value already in the environment alone.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Millions of inputs each logging a line would bury a finding.
        if (std::getenv("BRAMBLE_FUZZ_LOG") == nullptr) {
            perch::setLogSink([](const std::string&) {});
        }
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        e.window = perch::Window::createHeadless(64, 96);
        if (e.window == nullptr) {
            std::abort();
        }
    }
    perch::Stage& stage = perch::Stage::current();
    // Checked apart from the window, so a stage left without a scene gets a new one while the
    // window is reused.
    if (stage.getRunningScene() == nullptr) {
        stage.setFrameSize({640, 960});
        stage.setDesignResolution({640, 960});
        e.scene = perch::Scene::create();
        stage.runWithScene(e.scene);
        stage.tick(1.0f / 60.0f);
    }
    stage.setRenderer(&e.window->renderer());
}

// A null node, as from a loader that refused its input, ends the call at once.
void runOnStage(const std::shared_ptr<perch::Node>& node, int frames) {
    if (node == nullptr) {
        return;
    }
    ensureEngine();
    perch::Stage& stage = perch::Stage::current();
    perch::Scene* scene = stage.getRunningScene();
    scene->addChild(node);
    for (int i = 0; i < frames; ++i) {
        stage.tick(1.0f / 60.0f);
    }
    node->removeFromParent();
}

// The parts are views into the input, which must outlive them. The separator must not be empty, or
// start would never advance. With "a\n--x--\nb" and a seven-character separator found at 1, start
// becomes 8 and the parts are "a" and "b". There is always at least one part, so parts[0] exists
// even for empty input.
std::vector<std::string_view> splitParts(std::string_view input, std::string_view separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = input.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, at - start));
        start = at + separator.size();
    }
}

void fuzzConfigFile(const char* file, const uint8_t* data, size_t size) {
    ensureEngine();
    // The input stands in for one file; the rest come from res/ behind it.
    const std::string dir = freshFolder("config");
    // The file name carries its own "config/", so the input lands in config/config/ under the
    // scratch folder and matches the same relative path as in res/.
    writeScratch(std::string("config/") + file,
                 std::string_view(reinterpret_cast<const char*>(data), size));
    auto& files = perch::FileUtils::instance();
    files.setSearchPaths({dir, sourceDir() + "/res"});
    // Purged once the new file and search paths are in place and before any catalogue is created,
    // so nothing read for an earlier input is used.
    JsonReader::getInstance()->purgeAll();

    auto messages = MessageList::create();
    if (messages != nullptr) {
        for (int id = -1; id < 200; ++id) {
            (void)messages->getMessageTextByID(id);
        }
    }
    // The message list may be null here, and the item list is still attempted.
    auto items = ItemList::create(messages.get());
    if (items != nullptr) {
        for (int score : {-1, 0, 1, 50, 100, 999, 5000, 100000, 2147483647}) {
            (void)items->getBarrierByScore(score);
        }
        for (int day = 0; day <= 8; ++day) {
            if (const SignItem* s = items->getLoginRewardByDay(day)) {
                (void)s->getFNumber();
            }
        }
        // Looks up the ids the input itself defined, whatever their values.
        for (const DecoItem* d : items->getDecoItemList()) {
            (void)items->getDecoItemById(d->getID());
        }
        for (const MoreGameItem* m : items->getMoreGameItemList()) {
            (void)items->getMoreGameItemById(m->getID());
        }
    }
    auto sounds = SoundList::create();
    if (sounds != nullptr) {
        for (int id = -1; id < 32; ++id) {
            (void)sounds->getSoundByID(id);
        }
        for (int scene = -1; scene < 4; ++scene) {
            (void)sounds->getSoundListByScene(scene);
        }
    }
    JsonReader::getInstance()->purgeAll();
}

}  // namespace fuzzing
