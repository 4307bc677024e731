// The game read from its packed content (content.zip, as the APK carries it) in a folder with no
// res/ in it: every screen and a game look exactly as they do from the folder, and a file the
// archive lacks is logged by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

namespace fs = std::filesystem;

// The look book's walk: every screen and dialog, then a game to its end.
const std::vector<std::string> kWalk = {
    "wait 0.6",       "shot logo",      "wait 1.5",
    "shot home",      "wait 1.2",       "shot help",
    "tap Btn_Close",  "wait 0.35",      "save SAVE_ID_INT_DIAMOND 120",
    "wait 0.1",       "tap Btn_Set",    "wait 0.3",
    "shot settings",  "tap Btn_Rate",   "wait 0.6",
    "shot reward",    "tap Panel_Game", "wait 0.3",
    "tap Btn_Back",   "wait 0.3",       "tap Panel_Sign",
    "wait 0.3",       "shot signin",    "tap Btn_Back",
    "wait 0.3",       "tap Panel_Shop", "wait 0.3",
    "shot shop",      "tap item:7",     "tap Btn_Buy",
    "wait 0.3",       "shot unlock",    "tap Btn_Yes",
    "wait 0.35",      "shot bought",    "tap Panel_Game",
    "wait 0.3",       "tap Btn_Back",   "wait 0.3",
    "key back",       "wait 0.3",       "shot exit",
    "tap Btn_No",     "wait 0.3",       "tap Panel_Start",
    "wait 0.6",       "bot 12",         "wait 0.5",
    "shot board",     "bot 100000",     "wait 1.6",
    "shot game-over", "state",
};

// One finished walk: the run's result and the full paths of its pictures in script order, so two
// walks can be compared index by index.
struct Walked {
    e2e::RunResult run;
    std::vector<std::string> shots;
};

// Turns kWalk into a script and runs it once. The content arguments are added last and root goes
// to runBramble, so the same steps serve both the folder and the archive.
Walked walk(const std::string& lang, const std::vector<std::string>& content,
            const std::string& root) {
    const std::string dir = e2e::tempDir();
    Walked w;
    std::string script;
    for (const std::string& line : kWalk) {
        // A shot step names only its picture: "shot logo" becomes a shot of logo.png in this
        // walk's own folder, and the path is kept for the comparison.
        if (line.rfind("shot ", 0) == 0) {
            w.shots.push_back(dir + "/" + line.substr(5) + ".png");
            script += "shot " + w.shots.back() + "\n";
        } else {
            script += line + "\n";
        }
    }
    // Seed and clock are pinned because the two walks are compared exactly. Saves go under this
    // walk's folder, so the diamonds one walk sets don't reach the other.
    std::vector<std::string> args = {"--headless",  "--lang",   lang,         "--seed",
                                     "7",           "--clock",  "1900000000", "--data-dir",
                                     dir + "/data", "--script", "-"};
    args.insert(args.end(), content.begin(), content.end());
    w.run = e2e::runBramble(args, script, {}, root);
    return w;
}

// An empty folder holding only the packed content: nothing of res/ within reach.
std::string folderWithZip(const fs::path& zip) {
    const fs::path dir = e2e::tempDir();
    fs::copy_file(zip, dir / "content.zip");
    return dir.string();
}

// Keeps the log lines that speak of something not found or missing, matching the exact lower-case
// words.
std::vector<std::string> notFoundLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.find("not found") != std::string::npos ||
            line.find("missing") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class ContentZip : public ::testing::TestWithParam<std::string> {};

// The folder walk is the reference. The zipped walk must end with the same state lines and
// byte-identical pictures, and log no absent file.
TEST_P(ContentZip, EveryScreenAndAGameLookAsFromTheFolder) {
    const std::string lang = GetParam();
    const Walked folder = walk(lang, {}, "");
    ASSERT_EQ(folder.run.status, 0) << folder.run.err;

    const std::string alone = folderWithZip(BRAMBLE_CONTENT_ZIP);
    // A res folder here could supply the files in the archive's place, and the test would prove
    // nothing.
    ASSERT_FALSE(fs::exists(fs::path(alone) / "res"));
    const Walked zipped = walk(lang, {"--content", alone + "/content.zip"}, alone);
    ASSERT_EQ(zipped.run.status, 0) << zipped.run.err;
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // offending lines.
    EXPECT_EQ(notFoundLines(zipped.run.err), std::vector<std::string>{}) << zipped.run.err;

    EXPECT_EQ(e2e::jsonLines(zipped.run.out), e2e::jsonLines(folder.run.out));
    ASSERT_EQ(zipped.shots.size(), folder.shots.size());
    for (size_t i = 0; i < folder.shots.size(); ++i) {
        const std::string a = e2e::readFile(folder.shots[i]);
        // Two empty reads would compare equal, so the reference picture must have content first.
        ASSERT_FALSE(a.empty()) << folder.shots[i];
        // A plain truth check keeps the raw picture bytes out of the failure message.
        EXPECT_TRUE(a == e2e::readFile(zipped.shots[i])) << "picture differs: " << zipped.shots[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ContentZip, ::testing::Values("en", "zh"));

// Packs a copy of the content with one texture removed. The game must name that texture in its log
// and still reach the play screen.
TEST(ContentZipDamage, AFileTheArchiveLacksIsLoggedByName) {
    const fs::path tree = e2e::tempDir();
    for (const char* top : {"res", "res_cn"}) {
        fs::copy(fs::path(BRAMBLE_SOURCE_DIR) / top, tree / top, fs::copy_options::recursive);
    }
    fs::remove(tree / "res/imgs/common/ui_common_2.png");
    const fs::path zip = tree / "content.zip";
    // The archive is packed from inside the tree so that its entries start at res and res_cn, not
    // at the temporary folder's path.
    const std::string pack = std::string("cd '") + tree.string() +
                             "' && '" BRAMBLE_CMAKE
                             "' -E tar cf content.zip --format=zip res res_cn";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const std::string alone = folderWithZip(zip);
    // The archive has already been copied out, so this removes the loose files without touching
    // what the run reads.
    fs::remove_all(tree);

    const auto run = e2e::runBramble(
        {"--headless", "--seed", "3", "--data-dir", alone + "/data", "--content",
         alone + "/content.zip", "--script", "-"},
        "wait 3.2\ntap Btn_Close\nwait 0.5\ntap Panel_Start\nwait 1\nstate\n", {}, alone);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("texture not found: imgs/common/ui_common_2.png"), std::string::npos)
        << run.err;
    const auto s = e2e::stateLines(run.out);
    ASSERT_FALSE(s.empty()) << run.err;
    // The last state line shows the start button still led into a game despite the absent picture.
    EXPECT_STREQ(s.back()["scene"].GetString(), "game");
}

TEST(ContentZipDamage, ContentThatIsNeitherFolderNorZipStopsAtTheStart) {
    const std::string dir = e2e::tempDir();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program opens it.
    std::ofstream(dir + "/notes.txt") << "not an archive";
    // One path doesn't exist and the other is a real file of the wrong kind; both must be refused
    // alike.
    for (const std::string& path : {dir + "/nothing-here", dir + "/notes.txt"}) {
        const auto run =
            e2e::runBramble({"--headless", "--content", path, "--script", "-"}, "state\n");
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_NE(run.err.find("bramble: --content " + path), std::string::npos) << run.err;
        // The script asks for a state line, so empty output shows the program stopped before
        // running it.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
