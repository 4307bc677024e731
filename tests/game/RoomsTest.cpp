// The rooms (the folders of engine/ and game/) drawn from the #include lines alone: which room
// reaches which, and the knots, the groups of rooms that each reach every other. Run
// `game_tests --gtest_filter='Rooms.*'` to see the knots as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = BRAMBLE_SOURCE_DIR;

struct Include {
    std::string file;    // the including file, from the repository root
    std::string target;  // the included file, from the repository root
};

// "engine/core" for engine/core/Node.h, "game/play" for game/play/PlayForm.cpp; a file at the
// top of game/ (main.cpp) is a room of its own.
std::string roomOf(const std::string& path) {
    const auto first = path.find('/');
    const auto second = path.find('/', first + 1);
    return second == std::string::npos ? path : path.substr(0, second);
}

// Every quoted include of the engine's and the game's sources that names one of them: beside
// the includer, from the repository root, or from game/ (the game's include folder).
const std::vector<Include>& includes() {
    static const std::vector<Include> all = [] {
        std::set<std::string> sources;
        for (const char* top : {"engine", "game"}) {
            for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
                const auto ext = e.path().extension();
                if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
                    sources.insert(fs::relative(e.path(), kRoot).generic_string());
                }
            }
        }
        std::vector<Include> found;
        for (const auto& file : sources) {
            std::ifstream in(kRoot / file);
            for (std::string line; std::getline(in, line);) {
                const auto hash = line.find_first_not_of(" \t");
                if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) {
                    continue;
                }
                const auto open = line.find('"');
                const auto close = line.find('"', open + 1);
                if (open == std::string::npos || close == std::string::npos) {
                    continue;
                }
                const std::string name = line.substr(open + 1, close - open - 1);
                const std::string beside =
                    (fs::path(file).parent_path() / name).lexically_normal().generic_string();
                for (const auto& candidate : {beside, name, "game/" + name}) {
                    if (sources.count(candidate) != 0) {
                        found.push_back({file, candidate});
                        break;
                    }
                }
            }
        }
        return found;
    }();
    return all;
}

// The knots among the rooms under `top` (engine or game), largest first; each sorted by name.
std::vector<std::vector<std::string>> knots(const std::string& top) {
    std::map<std::string, std::set<std::string>> reaches;
    for (const auto& inc : includes()) {
        const std::string from = roomOf(inc.file);
        const std::string to = roomOf(inc.target);
        if (from.rfind(top + "/", 0) == 0 && to.rfind(top + "/", 0) == 0 && from != to) {
            reaches[from].insert(to);
            reaches[to];
        }
    }
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> out;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const auto& w : reaches[v]) {
            if (index.count(w) == 0) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w) != 0) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) {
            return;
        }
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != v);
        if (component.size() > 1) {
            std::sort(component.begin(), component.end());
            out.push_back(component);
        }
    };
    for (const auto& [room, _] : reaches) {
        if (index.count(room) == 0) {
            visit(room);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
}

std::string describe(const std::vector<std::vector<std::string>>& found) {
    std::string text = std::to_string(found.size()) + " knot(s)";
    for (const auto& knot : found) {
        text += "\n  " + std::to_string(knot.size()) + " rooms:";
        for (const auto& room : knot) {
            text += " " + room;
        }
    }
    return text;
}

TEST(Rooms, TheSourcesAreFound) {
    // A scanner that finds nothing would find no knot either.
    EXPECT_GT(includes().size(), 500u);
}

TEST(Rooms, NoEngineKnotHasMoreThanThreeRooms) {
    const auto found = knots("engine");
    std::cout << "engine: " << describe(found) << "\n";
    for (const auto& knot : found) {
        EXPECT_LE(knot.size(), 3u) << describe(found);
    }
}

// The lower rooms sit in no knot; what is left holds only screens and the console.
TEST(Rooms, OnlyScreensAndTheConsoleShareAGameKnot) {
    const std::set<std::string> screens = {"game/app", "game/automation", "game/dialogs",
                                           "game/menu", "game/play"};
    const auto found = knots("game");
    std::cout << "game: " << describe(found) << "\n";
    for (const auto& knot : found) {
        EXPECT_LE(knot.size(), 5u) << describe(found);
        for (const auto& room : knot) {
            EXPECT_EQ(screens.count(room), 1u) << room << " is in a knot\n" << describe(found);
        }
    }
}

// The saved values have one door: every other room of the game asks save/.
TEST(Rooms, OnlyTheSaveRoomIncludesTheSettingsStore) {
    for (const auto& inc : includes()) {
        if (inc.target == "engine/platform/SettingsStore.h" && inc.file.rfind("game/", 0) == 0) {
            EXPECT_EQ(roomOf(inc.file), "game/save") << inc.file;
        }
    }
}

}  // namespace
