#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/WebLoop.h"
#include "automation/Console.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "support/StageFixture.h"

using ConsoleTest = testing_support::StageFixture;

// The page's console entry, which the browser build calls from JavaScript; built here too.
extern "C" const char* bramble_command(const char* line);

namespace {

class FrameHost : public ConsoleHost {
public:
    void frame() override {
        perch::Stage::current().update(1.0f / 60.0f);
        ++frames;
    }
    bool capture(const std::string&, std::string& why) override {
        why = "no picture here";
        return false;
    }
    int frames = 0;
};

}  // namespace

// The page may hand over no line at all (`window.bramble.command()` passes null): that is an
// empty line, and the console goes on answering.
TEST_F(ConsoleTest, ThePagesCommandEntryTakesANullLine) {
    EXPECT_STREQ(bramble_command("wait 1"), "error: not running\n");
    FrameHost host;
    auto out = std::make_shared<std::ostringstream>();
    Console console(host, *out);
    // As the browser build's loop runs a line: through the console, returning what it printed.
    startWebLoop(
        out, [] {},
        [&console, out](const std::string& line) {
            out->str("");
            console.execute(line);
            return out->str();
        });
    EXPECT_STREQ(bramble_command(nullptr), "");
    EXPECT_STREQ(bramble_command("wait 0.5"), "");
    EXPECT_EQ(host.frames, 30);
    EXPECT_STREQ(bramble_command("nonsense"), "error: unknown command 'nonsense'\n");
    EXPECT_STREQ(bramble_command(""), "");
    startWebLoop(nullptr, {}, {});
    EXPECT_STREQ(bramble_command(nullptr), "error: not running\n");
}

// `tap NAME` aims at what the player sees: the topmost match, skipping a list row that is
// scrolled out of its list (drawn nowhere, so a tap at its centre would hit something else).
TEST_F(ConsoleTest, TopmostNameSkipsRowsScrolledOutOfTheirList) {
    auto list = perch::ListView::create();
    list->setContentSize({200, 100});
    list->setPosition(100, 100);
    std::vector<perch::Widget*> rows;
    for (int i = 0; i < 4; ++i) {
        auto row = perch::Panel::create();
        row->setName(i == 0 || i == 3 ? "Row_Target" : "Row_Other");
        row->setContentSize({200, 80});
        rows.push_back(row.get());
        list->pushBackCustomItem(row);
    }
    scene->addChild(list);
    list->doLayout();
    frames(1);
    // Row 0 is at the top of a vertical list and shows; row 3 is below the frame.
    ASSERT_TRUE(rows[3]->isClippedAt(Console::centreOf(rows[3])));
    ASSERT_FALSE(rows[0]->isClippedAt(Console::centreOf(rows[0])));
    EXPECT_EQ(Console::findTopmost("Row_Target"), rows[0]);

    rows[0]->setVisible(false);
    EXPECT_EQ(Console::findTopmost("Row_Target"), nullptr);
    EXPECT_EQ(Console::findTopmost("Nothing"), nullptr);

    // Among visible twins the one drawn last wins: not the first in the tree, nor the first
    // drawn.
    perch::Widget* twins[3] = {};
    for (int i : {0, 1, 2}) {
        auto twin = perch::Panel::create();
        twin->setName("Twin");
        twin->setContentSize({50, 50});
        twins[i] = twin.get();
        scene->addChild(twin, i == 1 ? 5 : i);
    }
    EXPECT_EQ(Console::findTopmost("Twin"), twins[1]);
}
