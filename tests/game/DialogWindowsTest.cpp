// Which window ids are dialogs: a new shape of the window waits while one is open on the home
// screen, so a dialog left off that list would be rebuilt away under the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/Relayout.h"
#include "forms/Form.h"
#include "forms/WindowId.h"
#include "support/StageFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(BRAMBLE_SOURCE_DIR) / "game";

// Every window id by its name, as forms/WindowId.h declares them.
std::map<std::string, int> windowIds() {
    std::map<std::string, int> ids;
    std::ifstream in(kGame / "forms/WindowId.h");
    const std::regex entry(R"(^\s*(WINDOW_ID_\w+)\s*=\s*(-?\d+),)");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, entry)) {
            ids[m[1]] = std::stoi(m[2]);
        }
    }
    return ids;
}

// The id each dialog's constructor hands the form base: every file of dialogs/, and the alert
// and the game over, which live beside the form base and the play screen.
std::vector<std::pair<std::string, std::string>> dialogIds() {
    std::vector<fs::path> files = {kGame / "forms/AlertDialog.cpp",
                                   kGame / "play/GameOverForm.cpp"};
    for (const auto& e : fs::directory_iterator(kGame / "dialogs")) {
        if (e.path().extension() == ".cpp") {
            files.push_back(e.path());
        }
    }
    std::vector<std::pair<std::string, std::string>> found;
    const std::regex base(R"(:\s*Form\((WINDOW_ID_\w+)\))");
    std::smatch m;
    for (const auto& file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (std::regex_search(line, m, base)) {
                found.emplace_back(file.filename().string(), m[1]);
            }
        }
    }
    return found;
}

TEST(DialogWindows, EveryDialogsIdIsADialogWindow) {
    const auto ids = windowIds();
    ASSERT_GT(ids.size(), 10u);
    const auto dialogs = dialogIds();
    ASSERT_GE(dialogs.size(), 8u);
    for (const auto& [file, name] : dialogs) {
        ASSERT_EQ(ids.count(name), 1u) << file << ": " << name;
        EXPECT_TRUE(isDialogWindow(static_cast<WINDOW_ID>(ids.at(name))))
            << file << " builds a " << name << " that the window's new shape would not wait for";
    }
}

class DialogWindowsOnHome : public testing_support::StageFixture {};

// The list is what the relayout asks: each dialog's form on the home screen holds a new shape
// back, and no other form does.
TEST_F(DialogWindowsOnHome, EachDialogHoldsANewShapeBack) {
    scene->setName("home");
    ASSERT_TRUE(Relayout::canRelayoutNow());
    for (const auto& [name, value] : windowIds()) {
        const auto id = static_cast<WINDOW_ID>(value);
        if (id == WINDOW_ID_NONE || id == WINDOW_ID_COUNT || id == WINDOW_ID_HOME) {
            continue;
        }
        SCOPED_TRACE(name);
        auto form = Form::create(id);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Relayout::canRelayoutNow(), !isDialogWindow(id));
        form.reset();
        EXPECT_TRUE(Relayout::canRelayoutNow());
    }
}

}  // namespace
