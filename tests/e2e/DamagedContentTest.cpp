// The shipped content, one file at a time missing, empty, cut short or garbage: the real program
// walks the screens (home, help, settings, shop, a game with moves, a step back, the game-over
// dialog) and must answer to the end, with a log line that names the file, never a crash or hang.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, Empty, Cut, Garbage };

const char* damageName(Damage d) {
    switch (d) {
        case Damage::Missing:
            return "missing";
        case Damage::Empty:
            return "empty";
        case Damage::Cut:
            return "cut";
        case Damage::Garbage:
            return "garbage";
    }
    return "?";
}

struct Case {
    std::string file;  // under res/
    Damage damage;
};

// A sample of each kind, each one the game really loads on the walk.
const std::vector<std::string> kFiles = {
    "imgs/common/ui_common_2.png",  // the blank tile
    "imgs/birds/bird_1_body.png",   // the bird on the board
    "imgs/layouts/home_sky.png",    // a screen background
    "ui/UI_Home.csb",               // a screen's layout
    "ui/UI_Play.csb",               // the board's screen
    "ui/UI_NavMenu.csb",            // the menu over both
    "sounds/music_home.ogg",        // music
    "sounds/sfx_clear_1.ogg",       // an effect
    "config/Message.json",          // every text
    "config/Sound.json",            // the sound table
    "config/Barrier.json",          // the barrier rules
    "config/DecoItem.json",         // the shop's birds
    "tmx/map1_2.tmx",               // the map
    "tmx/map1_2_tiles.png",         // the map's tileset image
    "fonts/font_1.ttf",             // the font
    "particle/particle_1.plist",    // the clearing effect
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const auto& f : kFiles) {
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::Cut, Damage::Garbage}) {
            cases.push_back({f, d});
        }
    }
    return cases;
}

// A resource root whose res/ mirrors the shipped one as links, but for the damaged file.
std::string buildRoot(const Case& c) {
    const fs::path root = e2e::tempDir();
    const fs::path shipped = fs::path(BRAMBLE_SOURCE_DIR) / "res";
    for (const auto& e : fs::recursive_directory_iterator(shipped)) {
        const fs::path rel = fs::relative(e.path(), shipped);
        const fs::path to = root / "res" / rel;
        if (e.is_directory()) {
            fs::create_directories(to);
        } else if (rel.generic_string() != c.file) {
            fs::create_symlink(e.path(), to);
        }
    }
    const fs::path target = root / "res" / c.file;
    std::ifstream in(shipped / c.file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    switch (c.damage) {
        case Damage::Missing:
            return root.string();
        case Damage::Empty:
            bytes.clear();
            break;
        case Damage::Cut:
            bytes.resize(bytes.size() / 2);
            break;
        case Damage::Garbage: {
            std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(c.file)));
            for (char& b : bytes) {
                b = static_cast<char>(rng());
            }
            break;
        }
    }
    std::ofstream(target, std::ios::binary) << bytes;
    return root.string();
}

// Through every screen the walk can reach without knowing the board.
const std::string kWalk =
    "wait 3.2\n"
    "tap Btn_Close\nwait 0.5\n"
    "tap Btn_Set\nwait 0.6\ntap Btn_Back\nwait 0.6\n"
    "tap Panel_Shop\nwait 0.6\ntap Btn_Back\nwait 0.6\n"
    "tap Panel_Sign\nwait 0.6\ntap Btn_Back\nwait 0.6\n"
    "tap Panel_Start\nwait 1\n"
    "cell 3 4\ncell 2 4\ncell 2 3\ncell 2 2\ncell 3 2\ncell 4 2\ncell 4 3\n"
    "hold Btn_Engry 2.2\n"
    "drag 100 300 500 700 0.4\n"
    "wait 31\n"
    "key back\nwait 0.6\ntap Btn_No\nwait 0.6\n"
    "state\n";

class DamagedContent : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedContent, TheGameKeepsRunningAndNamesTheFile) {
    const Case& c = GetParam();
    const std::string root = buildRoot(c);
    const auto run = e2e::runBramble({"--headless", "--seed", "3", "--clock", "1767225600",
                                      "--data-dir", root + "/data", "--script", "-"},
                                     kWalk, {}, root);
    std::error_code ec;
    fs::remove_all(root, ec);
    // No crash: the program ended by its own exit, not by a signal, and no sanitizer spoke (its
    // status is 1 too). A failed command (a widget the damaged layout lacks) makes that exit 1,
    // and the console says which.
    EXPECT_LT(run.status, 128) << "killed by a signal\n" << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << run.err;
    if (run.status != 0) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("error: "), std::string::npos) << "status 1 with no failed command";
    }
    const auto states = e2e::stateLines(run.out);
    ASSERT_FALSE(states.empty()) << "the program stopped answering\n" << run.err;
    // Still running at the end of the walk, past the logo.
    EXPECT_STRNE(states.back()["scene"].GetString(), "logo");
    // The file is named in the log: the damage is not silent for the one who ships it. The
    // sound backend of a headless run never opens the sound files, and an unused file is
    // never read at all, so those need no line.
    const bool silentKind = c.file.rfind("sounds/", 0) == 0;
    const std::string base = fs::path(c.file).filename().string();
    if (!silentKind) {
        EXPECT_NE(run.err.find(base), std::string::npos) << "no log line names " << c.file << "\n"
                                                         << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, DamagedContent, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             std::string name =
                                 info.param.file + "_" + damageName(info.param.damage);
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
