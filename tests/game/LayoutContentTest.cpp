// The shipped layout files: each loads cleanly, holds every widget its screen looks up, of the
// kind the screen uses it as, names only files that exist, and, arranged as its screen arranges
// it, fits tall phones, 2:3 phones and tablets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "support/ScreenPreview.h"
#include "support/StageFixture.h"
#include "util/GTools.h"

using namespace perch;
using testing_support::PreviewScreen;
using testing_support::ScreenPreview;

namespace {

// Every shipped path in these tests is built on this folder. The macro is wrapped in std::string
// first because two plain string literals or pointers cannot be joined with +.
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";

// The scoped enum keeps names such as Kind::Panel and Kind::Text apart from the widget classes
// Panel and Text. As plain enumerators they would hide those classes in the casts below. Any asks
// only that the widget exists, for entries such as Particle_1.
enum class Kind { Panel, Image, Button, Text, Atlas, Bar, List, Any };

// Tests the run-time type, so an object of a class derived from the asked one passes too. A null
// widget is of no kind, since dynamic_cast of null gives null, and Any checks for null itself.
bool isKind(Widget* w, Kind k) {
    switch (k) {
        case Kind::Panel:
            return dynamic_cast<Panel*>(w) != nullptr;
        case Kind::Image:
            return dynamic_cast<ImageView*>(w) != nullptr;
        case Kind::Button:
            return dynamic_cast<Button*>(w) != nullptr;
        case Kind::Text:
            return dynamic_cast<Text*>(w) != nullptr;
        case Kind::Atlas:
            return dynamic_cast<TextAtlas*>(w) != nullptr;
        case Kind::Bar:
            return dynamic_cast<LoadingBar*>(w) != nullptr;
        case Kind::List:
            return dynamic_cast<ListView*>(w) != nullptr;
        case Kind::Any:
            return w != nullptr;
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point at a Kind added without a case here.
    return false;
}

// A widget a screen finds by name: its kind, and the widget it must lie under when the screen
// relies on that (placement in that widget's space, or a search that starts there).
struct Named {
    const char* name;
    Kind kind;
    // Null means the place in the tree does not matter, which lets such entries be written with
    // two values. A name given here must itself be found from the layout's root.
    const char* under = nullptr;
};

struct ShippedLayout {
    // Relative to the res folder, with the "ui/" prefix and forward slash that the coverage test
    // also gives the names it reads from disk. Another spelling of the same file would fail that
    // comparison.
    const char* path;
    // The order of entries carries no meaning, because each lookup starts again at the root.
    // Txt_Price, for instance, can name Img_Pricebg as its outer widget one entry before
    // Img_Pricebg is listed.
    std::vector<Named> widgets;
};

// The table is built once, on the first call, and lives until the program ends, so callers may
// keep the reference and the char pointers in it. A new .csb file in res/ui needs an entry here,
// or the coverage test fails. A widget that a screen starts to look up belongs here too, so that
// its absence shows in a test.
const std::vector<ShippedLayout>& shippedLayouts() {
    static const std::vector<ShippedLayout> table = {
        {"ui/UI_Logo.csb", {{"Panel_Bg", Kind::Panel}, {"Img_Logo", Kind::Image, "Panel_Bg"}}},
        {"ui/UI_Home.csb",
         {{"Img_Bg", Kind::Image},
          {"Panel_Content", Kind::Panel},
          {"Panel_Logo", Kind::Panel, "Panel_Content"},
          {"Img_Logo", Kind::Image, "Panel_Logo"},
          {"Panel_Score", Kind::Panel, "Panel_Content"},
          {"Img_Score", Kind::Image, "Panel_Score"},
          {"Txt_Score", Kind::Atlas, "Panel_Score"},
          {"Panel_Start", Kind::Panel, "Panel_Content"}}},
        {"ui/UI_Play.csb",
         {{"Img_Bg", Kind::Image},
          {"Panel_Info", Kind::Panel},
          {"Img_EngryBar", Kind::Image, "Panel_Info"},
          {"LoadingBar_Engry", Kind::Bar, "Panel_Info"},
          {"Panel_loadflag", Kind::Panel, "Img_EngryBar"},
          {"Btn_Engry", Kind::Button, "Panel_Info"},
          {"Panel_Score", Kind::Panel},
          {"Img_ScoreName", Kind::Image, "Panel_Score"},
          {"Txt_Score", Kind::Atlas, "Panel_Score"},
          {"Panel_Tile", Kind::Panel},
          {"Img_ContentBox", Kind::Image, "Panel_Tile"},
          {"Panel_ColorTip", Kind::Panel, "Panel_Tile"},
          {"Img_ColorTip", Kind::Image, "Panel_Tile"},
          {"Panel_Role", Kind::Panel, "Panel_Tile"},
          {"Img_Role", Kind::Image, "Panel_Role"}}},
        {"ui/Node_Barrier.csb",
         {{"Panel_Barrier", Kind::Panel}, {"Txt_Count", Kind::Atlas, "Panel_Barrier"}}},
        {"ui/UI_GameOverDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Img_Bg", Kind::Image},
          {"Panel_Decoration", Kind::Panel, "Panel_Center"},
          {"Img_Deco1", Kind::Image, "Panel_Decoration"},
          {"Img_Deco2", Kind::Image, "Panel_Decoration"},
          {"Img_Deco3", Kind::Image, "Panel_Decoration"},
          {"Img_Deco4", Kind::Image, "Panel_Decoration"},
          {"Img_Deco5", Kind::Image, "Panel_Decoration"},
          {"Img_Deco6", Kind::Image, "Panel_Decoration"},
          {"Panel_Info", Kind::Panel, "Panel_Center"},
          {"Btn_Share", Kind::Button, "Panel_Info"},
          {"Img_New", Kind::Image},
          {"Txt_Score", Kind::Atlas},
          {"Panel_Continue", Kind::Panel, "Panel_Center"},
          {"Btn_Continue", Kind::Button},
          {"Img_VideoIcon", Kind::Image},
          {"Panel_Restart", Kind::Panel, "Panel_Center"},
          {"Btn_Restart", Kind::Button},
          {"Panel_MainMenu", Kind::Panel, "Panel_Center"},
          {"Btn_MainMenu", Kind::Button}}},
        {"ui/UI_TipDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Panel_Content", Kind::Panel, "Panel_Center"},
          {"Txt_Content", Kind::Text},
          {"Btn_Yes", Kind::Button},
          {"Btn_No", Kind::Button},
          {"Btn_Ok", Kind::Button},
          {"Txt_Yes", Kind::Text},
          {"Txt_No", Kind::Text},
          {"Txt_Ok", Kind::Text}}},
        {"ui/UI_UnlockDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Panel_Content", Kind::Panel, "Panel_Center"},
          {"Txt_Yes", Kind::Text, "Panel_Center"},
          {"Txt_No", Kind::Text, "Panel_Center"},
          {"Btn_Yes", Kind::Button},
          {"Btn_No", Kind::Button},
          {"Txt_Number", Kind::Text},
          {"Img_Icon", Kind::Image, "Panel_Content"}}},
        {"ui/UI_SignReward.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Img_Bg", Kind::Image},
          {"Panel_Decoration", Kind::Panel, "Panel_Center"},
          {"Img_Deco1", Kind::Image, "Panel_Decoration"},
          {"Img_Deco2", Kind::Image, "Panel_Decoration"},
          {"Img_Deco3", Kind::Image, "Panel_Decoration"},
          {"Img_Deco4", Kind::Image, "Panel_Decoration"},
          {"Img_Deco5", Kind::Image, "Panel_Decoration"},
          {"Img_Deco6", Kind::Image, "Panel_Decoration"},
          {"Img_Dialog", Kind::Image, "Panel_Center"},
          {"Btn_SignIn", Kind::Button, "Panel_Center"},
          {"Txt_Btn", Kind::Text, "Panel_Center"},
          {"Panel_RewardList", Kind::Panel},
          {"Panel_Day1", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day2", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day3", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day4", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day5", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day6", Kind::Panel, "Panel_RewardList"},
          {"Panel_Day7", Kind::Panel, "Panel_RewardList"},
          {"Txt_Day", Kind::Text, "Panel_Day1"},
          {"Img_Reward", Kind::Image, "Panel_Day1"},
          {"Txt_RewardCount", Kind::Text, "Panel_Day1"},
          {"Img_ItemSd", Kind::Image, "Panel_Day1"},
          {"Img_Flag", Kind::Image, "Panel_Day1"},
          {"Particle_1", Kind::Any, "Panel_Day1"}}},
        {"ui/UI_SuccessDialog.csb", {{"Panel_Game", Kind::Panel}, {"Panel_Center", Kind::Panel}}},
        {"ui/UI_ShopDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Img_Bg", Kind::Image},
          {"Panel_Decoration", Kind::Panel, "Panel_Center"},
          {"Img_Deco1", Kind::Image, "Panel_Decoration"},
          {"Img_Deco2", Kind::Image, "Panel_Decoration"},
          {"Img_Deco3", Kind::Image, "Panel_Decoration"},
          {"Img_Deco4", Kind::Image, "Panel_Decoration"},
          {"Img_Deco5", Kind::Image, "Panel_Decoration"},
          {"Img_Deco6", Kind::Image, "Panel_Decoration"},
          {"Panel_Info", Kind::Panel, "Panel_Center"},
          {"Panel_ItemPage", Kind::Panel, "Panel_Info"},
          {"ListView_Birds", Kind::List, "Panel_ItemPage"},
          {"Panel_Item", Kind::Panel},
          {"Img_SelBox", Kind::Image, "Panel_Item"},
          {"Img_Icon", Kind::Image, "Panel_Item"},
          {"Img_New", Kind::Image, "Panel_Item"},
          {"Img_Lock", Kind::Image, "Panel_Item"},
          {"Img_ItemIcon", Kind::Image, "Panel_ItemPage"},
          {"Txt_Name", Kind::Text, "Panel_ItemPage"},
          {"Txt_Desc", Kind::Text, "Panel_ItemPage"},
          {"Txt_Price", Kind::Text, "Img_Pricebg"},
          {"Img_Pricebg", Kind::Image, "Panel_ItemPage"},
          {"Img_Hot", Kind::Image, "Panel_ItemPage"},
          {"Img_Flag", Kind::Image, "Panel_ItemPage"},
          {"Img_Chosen", Kind::Image, "Panel_ItemPage"},
          {"Btn_Buy", Kind::Button, "Panel_ItemPage"},
          {"Btn_Play", Kind::Button, "Panel_ItemPage"}}},
        {"ui/UI_NavMenu.csb",
         {{"Panel_Content", Kind::Panel},
          {"Panel_Diamond", Kind::Panel, "Panel_Content"},
          {"Txt_Diamond", Kind::Atlas, "Panel_Content"},
          {"Img_Diamond", Kind::Image, "Panel_Diamond"},
          {"Txt_Diamond_Add", Kind::Atlas, "Panel_Content"},
          {"Panel_DiamondStreak", Kind::Any, "Panel_Content"},
          {"Panel_Set", Kind::Panel, "Panel_Content"},
          {"Btn_Set", Kind::Button, "Panel_Set"},
          {"Panel_Pause", Kind::Panel, "Panel_Content"},
          {"Panel_Back", Kind::Panel, "Panel_Content"},
          {"Btn_Back", Kind::Button, "Panel_Back"},
          {"Panel_Help", Kind::Panel, "Panel_Content"},
          {"Btn_Help", Kind::Button, "Panel_Help"},
          {"Panel_Sign", Kind::Panel, "Panel_Content"},
          {"Img_SignTag", Kind::Image, "Panel_Sign"},
          {"Img_Pot", Kind::Image, "Panel_Sign"},
          {"Panel_Gift", Kind::Panel, "Panel_Content"},
          {"Img_Gift_On", Kind::Image, "Panel_Gift"},
          {"Img_Gift_Off", Kind::Image, "Panel_Gift"},
          {"Txt_GiftTime", Kind::Text, "Panel_Gift"},
          {"Panel_Shop", Kind::Panel, "Panel_Content"},
          {"Panel_MoreGame", Kind::Panel, "Panel_Content"},
          {"Panel_TouchEnabled", Kind::Panel}}},
        {"ui/UI_SettingDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Img_Bg", Kind::Image},
          {"Panel_Decoration", Kind::Panel, "Panel_Center"},
          {"Img_Deco1", Kind::Image, "Panel_Decoration"},
          {"Img_Deco2", Kind::Image, "Panel_Decoration"},
          {"Img_Deco3", Kind::Image, "Panel_Decoration"},
          {"Img_Deco4", Kind::Image, "Panel_Decoration"},
          {"Img_Deco5", Kind::Image, "Panel_Decoration"},
          {"Img_Deco6", Kind::Image, "Panel_Decoration"},
          {"Img_Dialog", Kind::Image, "Panel_Center"},
          {"Img_Info", Kind::Image},
          {"Img_Name", Kind::Image},
          {"Btn_SoundOn", Kind::Button},
          {"Btn_SoundOff", Kind::Button},
          {"Panel_Rate", Kind::Panel},
          {"Btn_Rate", Kind::Button, "Panel_Rate"},
          {"Img_Diamond", Kind::Image, "Panel_Rate"},
          {"Panel_Share", Kind::Panel},
          {"Btn_Share", Kind::Button, "Panel_Share"}}},
        {"ui/UI_HelpDialog.csb",
         {{"Panel_Game", Kind::Panel},
          {"Panel_Center", Kind::Panel},
          {"Panel_Content", Kind::Panel, "Panel_Center"},
          {"Btn_Close", Kind::Button, "Panel_Content"}}},
    };
    return table;
}

// Search paths on the shipped content, the log captured, caches emptied afterwards.
class LayoutContent : public testing_support::StageFixture {
protected:
    // The base fixture is set up first and the old search paths are read before they are replaced,
    // since TearDown puts back exactly what was saved here.
    void SetUp() override {
        StageFixture::SetUp();
        saved_ = FileUtils::instance().getSearchPaths();
        // This replaces the whole list instead of adding to it, so a file missing from the shipped
        // folder cannot be found in a folder that an earlier test had set.
        FileUtils::instance().setSearchPaths({kRes});
        // The sink holds this fixture's address and appends to its logLines, so it must be removed
        // before the fixture is destroyed.
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    // Undoes SetUp and whatever the test left in shared state. The stage, the caches and the file
    // utilities outlive a single test, while the fixture object does not.
    void TearDown() override {
        // This goes first so that nothing logged during the rest of the teardown reaches a sink
        // that points into this fixture.
        resetLogSink();
        // The screen shapes tried here are not left to the tests that follow.
        stage().setFrameSize({640, 960});
        stage().setDesignResolution({640, 960});
        StageFixture::TearDown();
        // Textures and fonts are asked for by relative name. Emptying the caches keeps an entry
        // loaded from the shipped folder from answering for the same name once other search paths
        // are in force.
        TextureCache::instance().clear();
        FontCache::instance().clear();
        FileUtils::instance().setSearchPaths(saved_);
    }
    // Holds what was logged since SetUp, or since the test last cleared it. The tests treat any
    // line at all as a complaint, whatever its severity.
    std::vector<std::string> logLines;

private:
    std::vector<std::string> saved_;
};

// Uses the game's own lookup helper, so the tests find a widget the same way as code that goes
// through GTools. The result is a bare pointer into the tree and is valid only while the caller
// keeps the loaded root alive.
Widget* find(Node* root, const std::string& name) {
    return GTools::getInstance()->getWidget(root, name);
}

// Looks at the file on disk under res, past the search paths and caches. An empty path counts as
// missing, so a widget that must name an image but names none fails, and a folder does not count
// as a file.
bool resourceExists(const std::string& path) {
    return !path.empty() && std::filesystem::is_regular_file(kRes + "/" + path);
}

// Visits the widget before its children, depth first. A child that is not a Widget is passed over
// together with everything below it, so a widget hanging under a plain node is not visited.
void forEachWidget(Widget& w, const std::function<void(Widget&)>& visit) {
    visit(w);
    for (const auto& child : w.getChildren()) {
        if (auto* c = dynamic_cast<Widget*>(child.get())) {
            forEachWidget(*c, visit);
        }
    }
}

}  // namespace

// Compares the two sets both ways: a file on disk without an entry fails, and so does an entry
// whose file is gone. Only the ui folder itself is read, not folders inside it, and files with
// other extensions are ignored.
TEST_F(LayoutContent, TheTableCoversEveryShippedLayout) {
    std::set<std::string> shipped;
    for (const auto& e : std::filesystem::directory_iterator(kRes + "/ui")) {
        if (e.path().extension() == ".csb") {
            shipped.insert("ui/" + e.path().filename().string());
        }
    }
    std::set<std::string> listed;
    for (const auto& s : shippedLayouts()) {
        listed.insert(s.path);
    }
    EXPECT_EQ(shipped, listed);
}

TEST_F(LayoutContent, EveryLayoutLoadsWithoutAComplaint) {
    for (const auto& layout : shippedLayouts()) {
        // Cleared for each layout so that a complaint is reported against the file that caused it
        // and not against the ones after it.
        logLines.clear();
        auto root = LayoutReader::load(layout.path);
        ASSERT_NE(root, nullptr) << layout.path;
        // The text after << is evaluated only when the check fails, which here means that logLines
        // holds at least one line, so front() is never called on an empty vector. The same holds
        // for the other checks of this form below.
        EXPECT_TRUE(logLines.empty()) << layout.path << ": " << logLines.front();
    }
}

// Looks each name up from the root and checks its type, then repeats the search from the outer
// widget where one is given. A missing widget ends the test, while a wrong kind or place is
// recorded and the loop goes on.
TEST_F(LayoutContent, EveryNamedWidgetIsThereOfItsKind) {
    for (const auto& layout : shippedLayouts()) {
        auto root = LayoutReader::load(layout.path);
        ASSERT_NE(root, nullptr) << layout.path;
        for (const auto& n : layout.widgets) {
            Widget* w = find(root.get(), n.name);
            ASSERT_NE(w, nullptr) << layout.path << " lacks " << n.name;
            EXPECT_TRUE(isKind(w, n.kind))
                << layout.path << ": " << n.name << " is of another kind";
            if (n.under != nullptr) {
                Widget* outer = find(root.get(), n.under);
                ASSERT_NE(outer, nullptr) << layout.path << " lacks " << n.under;
                // Compares pointers, not just presence. If a name occurs more than once, the
                // search from the root and the search from the outer widget must arrive at the
                // same object, or a screen could change a different widget from the one it means.
                EXPECT_EQ(find(outer, n.name), w)
                    << layout.path << ": " << n.name << " is not under " << n.under;
            }
        }
    }
}

// Gathers the file names each widget carries according to its type, then checks them against the
// disk. Image views must also have a texture after loading, which catches a file that is there but
// cannot be used.
TEST_F(LayoutContent, EveryImageAndFontItNamesExistsAndLoads) {
    for (const auto& layout : shippedLayouts()) {
        auto root = LayoutReader::load(layout.path);
        ASSERT_NE(root, nullptr) << layout.path;
        forEachWidget(*root, [&](Widget& w) {
            // The root's path and the widget's name go into each message, because names such as
            // Img_Bg and Txt_Score recur across layouts.
            const std::string where = std::string(layout.path) + ": " + w.getName();
            std::vector<std::string> paths;
            if (auto* i = dynamic_cast<ImageView*>(&w)) {
                paths.push_back(i->getTexturePath());
                EXPECT_NE(i->getTexture(), nullptr) << where;
            } else if (auto* b = dynamic_cast<Button*>(&w)) {
                // The normal image is required, so it is added even when empty and then fails the
                // existence check. The pressed and disabled images and the title font are optional
                // and are checked only when named.
                paths.push_back(b->getNormalImage());
                for (const auto& p : {b->getPressedImage(), b->getDisabledImage()}) {
                    if (!p.empty()) {
                        paths.push_back(p);
                    }
                }
                if (!b->getTitleFontName().empty()) {
                    paths.push_back(b->getTitleFontName());
                }
            } else if (auto* t = dynamic_cast<Text*>(&w)) {
                // Every text is drawn with the game's font, which res_cn replaces for Chinese.
                EXPECT_EQ(t->getFontName(), "fonts/font_1.ttf") << where;
                paths.push_back(t->getFontName());
            } else if (auto* a = dynamic_cast<TextAtlas*>(&w)) {
                paths.push_back(a->getStripImage());
            } else if (auto* l = dynamic_cast<LoadingBar*>(&w)) {
                paths.push_back(l->getTexturePath());
            } else if (auto* p = dynamic_cast<Panel*>(&w); p && !p->getBackgroundImage().empty()) {
                // A panel without a background image is ordinary, so only a named one is checked.
                paths.push_back(p->getBackgroundImage());
            }
            for (const auto& path : paths) {
                EXPECT_TRUE(resourceExists(path)) << where << " names " << path;
            }
        });
    }
    // This file lies in res_cn, outside the folder that resourceExists looks in, so its full path
    // is spelled out. It must keep the same relative name as the font the texts use, since it
    // takes that font's place.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(BRAMBLE_SOURCE_DIR) +
                                                 "/res_cn/fonts/font_1.ttf"));
}

// A digit text draws cells of its strip: the strip must be one row of 16 such cells from '+', as
// the atlases are made, or digits come out cut or shifted.
TEST_F(LayoutContent, DigitTextsMatchTheirStrips) {
    for (const auto& layout : shippedLayouts()) {
        auto root = LayoutReader::load(layout.path);
        ASSERT_NE(root, nullptr) << layout.path;
        forEachWidget(*root, [&](Widget& w) {
            auto* a = dynamic_cast<TextAtlas*>(&w);
            if (a == nullptr) {
                // Returns from the lambda only, so the walk goes on with the next widget. The
                // ASSERT below acts the same way: it ends the check of this one text, not the
                // whole test.
                return;
            }
            const std::string where = std::string(layout.path) + ": " + w.getName();
            auto tex = TextureCache::instance().get(a->getStripImage());
            ASSERT_NE(tex, nullptr) << where;
            EXPECT_EQ(a->getFirstChar(), '+') << where;
            // Sixteen characters from '+' in ASCII run up to ':', which puts '0' in cell 5 and '9'
            // in cell 14. With cells of 20 x 30, for example, the strip must be exactly 320 x 30.
            // A strip of 300 would leave cells that do not line up with the digits.
            EXPECT_EQ(tex->width(), 16 * a->getItemWidth()) << where;
            EXPECT_EQ(tex->height(), a->getItemHeight()) << where;
        });
    }
}

// What the screens' own code relies on beyond names: percent positions for what they place with
// the percent helpers, percent sizes for what they stretch, anchors that make "centre it" and
// "pin it to the corner" come out right, and the alert's button tags.
TEST_F(LayoutContent, CarriesThePropertiesItsScreenRelies) {
    struct Placed {
        const char* layout;
        const char* name;
        // Set for widgets whose size follows their parent. For those, both size percents must be
        // above zero, since a zero would collapse the widget when it is resized. For the others
        // only the position type is checked.
        bool stretched;  // resized from its percent size
    };
    const Placed placed[] = {
        {"ui/UI_Logo.csb", "Panel_Bg", true},
        {"ui/UI_Home.csb", "Panel_Content", false},
        {"ui/UI_Home.csb", "Panel_Logo", false},
        {"ui/UI_Home.csb", "Panel_Score", false},
        {"ui/UI_Home.csb", "Panel_Start", false},
        {"ui/UI_Play.csb", "Img_EngryBar", false},
        {"ui/UI_Play.csb", "Btn_Engry", false},
        {"ui/UI_Play.csb", "Img_ContentBox", false},
        {"ui/UI_GameOverDialog.csb", "Panel_Decoration", true},
        {"ui/UI_GameOverDialog.csb", "Panel_Info", true},
        {"ui/UI_GameOverDialog.csb", "Panel_Continue", false},
        {"ui/UI_GameOverDialog.csb", "Panel_Restart", false},
        {"ui/UI_GameOverDialog.csb", "Panel_MainMenu", false},
        {"ui/UI_TipDialog.csb", "Panel_Content", false},
        {"ui/UI_SettingDialog.csb", "Panel_Decoration", true},
        {"ui/UI_SettingDialog.csb", "Img_Dialog", false},
        {"ui/UI_HelpDialog.csb", "Panel_Content", false},
        {"ui/UI_UnlockDialog.csb", "Panel_Content", false},
        {"ui/UI_ShopDialog.csb", "Panel_Decoration", true},
        {"ui/UI_SignReward.csb", "Panel_Decoration", true},
        {"ui/UI_SignReward.csb", "Img_Dialog", false},
        {"ui/UI_SignReward.csb", "Btn_SignIn", false},
        {"ui/UI_ShopDialog.csb", "Panel_Info", false},
        {"ui/UI_NavMenu.csb", "Panel_Diamond", false},
        {"ui/UI_NavMenu.csb", "Panel_Set", false},
        {"ui/UI_NavMenu.csb", "Panel_Pause", false},
        {"ui/UI_NavMenu.csb", "Panel_Back", false},
        {"ui/UI_NavMenu.csb", "Panel_Help", false},
        {"ui/UI_NavMenu.csb", "Panel_MoreGame", false},
        {"ui/UI_NavMenu.csb", "Panel_Sign", false},
        {"ui/UI_NavMenu.csb", "Panel_Gift", false},
        {"ui/UI_NavMenu.csb", "Panel_Shop", false},
    };
    // The six decorations are numbered alike in these four dialogs, so their names are built in
    // the loop instead of filling 24 rows of the table above.
    for (const char* layout : {"ui/UI_GameOverDialog.csb", "ui/UI_SettingDialog.csb",
                               "ui/UI_ShopDialog.csb", "ui/UI_SignReward.csb"}) {
        for (int i = 1; i <= 6; ++i) {
            auto root = LayoutReader::load(layout);
            Widget* deco = find(root.get(), "Img_Deco" + std::to_string(i));
            ASSERT_NE(deco, nullptr) << layout;
            EXPECT_EQ(deco->getPositionType(), Widget::PositionType::Percent) << layout << i;
        }
    }
    // Each row loads its layout afresh, and root keeps the tree alive until the end of the
    // iteration. The pointer w must not be carried beyond it.
    for (const auto& p : placed) {
        auto root = LayoutReader::load(p.layout);
        Widget* w = find(root.get(), p.name);
        ASSERT_NE(w, nullptr) << p.layout << ": " << p.name;
        // A widget with an absolute position would stay where the file puts it for one window
        // size, instead of moving with the window when the screen places it by percent.
        EXPECT_EQ(w->getPositionType(), Widget::PositionType::Percent)
            << p.layout << ": " << p.name;
        if (p.stretched) {
            EXPECT_GT(w->getSizePercent().x, 0) << p.layout << ": " << p.name;
            EXPECT_GT(w->getSizePercent().y, 0) << p.layout << ": " << p.name;
        }
    }

    struct Anchored {
        const char* layout;
        const char* name;
        // A fraction of the widget's own size, from the bottom left (0, 0) to the top right (1,
        // 1). Say a card 200 high with anchor y 0 and a button 80 high with anchor y 0.5 are both
        // placed at height 300. The card then covers 300 to 500 and the button 260 to 340, across
        // the card's lower edge.
        Vec2 anchor;
    };
    // Changing an anchor in a layout shifts the widget by that part of its size although the
    // screen still sets the same position, so each anchor a screen counts on is fixed here.
    const Anchored anchored[] = {
        // Sized to the window and moved to its centre.
        {"ui/UI_GameOverDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_TipDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_SettingDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_HelpDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_UnlockDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_SuccessDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_ShopDialog.csb", "Panel_Center", {0.5f, 0.5f}},
        {"ui/UI_SignReward.csb", "Panel_Center", {0.5f, 0.5f}},
        // The card stands on the height it shares with the button, which sits across its edge.
        {"ui/UI_SignReward.csb", "Img_Dialog", {0.5f, 0}},
        {"ui/UI_SignReward.csb", "Btn_SignIn", {0.5f, 0.5f}},
        // Placed by its centre at its percent position.
        {"ui/UI_HelpDialog.csb", "Panel_Content", {0.5f, 0.5f}},
        {"ui/UI_ShopDialog.csb", "Panel_Info", {0.5f, 0.5f}},
        {"ui/UI_Play.csb", "Panel_Tile", {0.5f, 0.5f}},
        // Pinned to the top right corner and the bottom centre.
        {"ui/UI_Play.csb", "Panel_Score", {1, 1}},
        {"ui/UI_Play.csb", "Panel_Info", {0.5f, 0}},
        // Placed at a cell's bottom left corner, like the map's own tiles.
        {"ui/Node_Barrier.csb", "Panel_Barrier", {0, 0}},
        // Scaled by the press and pulse effects, which must stay in place.
        {"ui/UI_Home.csb", "Panel_Start", {0.5f, 0.5f}},
        {"ui/UI_Play.csb", "Btn_Engry", {0.5f, 0.5f}},
    };
    for (const auto& a : anchored) {
        auto root = LayoutReader::load(a.layout);
        Widget* w = find(root.get(), a.name);
        ASSERT_NE(w, nullptr) << a.layout << ": " << a.name;
        // The expected values 0, 0.5 and 1 are exact in floating point, so they can be compared
        // for equality without a tolerance.
        EXPECT_EQ(w->getAnchorPoint(), a.anchor) << a.layout << ": " << a.name;
    }

    auto barrier = LayoutReader::load("ui/Node_Barrier.csb");
    // At 80 a side, seven of these across and nine up come to the 560 x 720 board that the Play
    // test expects. A change of one size has to be weighed against the other.
    EXPECT_EQ(find(barrier.get(), "Panel_Barrier")->getContentSize(), Size(80, 80));

    auto tip = LayoutReader::load("ui/UI_TipDialog.csb");
    // The values are not in the order in which the table lists the buttons: No is 0, Yes is 1 and
    // Ok is 2. Renumbering them in the layout would change which answer a tap stands for.
    EXPECT_EQ(find(tip.get(), "Btn_No")->getTag(), 0);
    EXPECT_EQ(find(tip.get(), "Btn_Yes")->getTag(), 1);
    EXPECT_EQ(find(tip.get(), "Btn_Ok")->getTag(), 2);
    for (const char* layout :
         {"ui/UI_TipDialog.csb", "ui/UI_GameOverDialog.csb", "ui/UI_SettingDialog.csb",
          "ui/UI_HelpDialog.csb", "ui/UI_UnlockDialog.csb", "ui/UI_ShopDialog.csb",
          "ui/UI_SignReward.csb"}) {
        auto root = LayoutReader::load(layout);
        auto* game = find(root.get(), "Panel_Game");
        ASSERT_NE(game, nullptr) << layout;
        // The backdrop keeps taps from reaching the screen underneath.
        EXPECT_TRUE(game->isTouchEnabled()) << layout;
        // Size percents are fractions, so (1, 1) is the full width and height. With less, a strip
        // of the screen underneath would be left uncovered and could still be tapped.
        EXPECT_EQ(game->getSizePercent(), Vec2(1, 1)) << layout;
    }
    // Tapped as buttons themselves.
    auto home = LayoutReader::load("ui/UI_Home.csb");
    // The panel takes the tap over its own area, so it needs a size of its own. Its pictures could
    // look right while a panel of zero width left nothing to hit.
    EXPECT_GT(find(home.get(), "Panel_Start")->getContentSize().width, 0);
    auto nav = LayoutReader::load("ui/UI_NavMenu.csb");
    for (const char* name : {"Panel_Sign", "Panel_Gift", "Panel_Shop"}) {
        EXPECT_GT(find(nav.get(), name)->getContentSize().width, 0) << name;
    }
}

// --- the screens, arranged as their forms arrange them, on three shapes of screen -------------

namespace {

struct ScreenShape {
    // These are the pixels of the device, not the units that layouts are measured in. The fixture
    // turns them into a design size, and the checks use that.
    int width, height;  // pixels
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ScreenShape. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ScreenShape& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}

// Gives each run a readable suffix such as 480x960. GoogleTest accepts only letters, digits and
// underscores here and needs each name to be unique, so the separator is a letter and a shape may
// be listed only once.
std::string shapeName(const ::testing::TestParamInfo<ScreenShape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// What a widget shows: the union of the world rectangles of its visible drawn parts (images,
// buttons, texts, bars, panels with a background), or an empty rectangle when nothing shows.
void addVisual(const Node& n, Rect& acc, bool& any) {
    // A hidden widget takes its whole subtree out of the result, whatever the children's own
    // settings.
    if (!n.isVisible()) {
        return;
    }
    const auto* p = dynamic_cast<const Panel*>(&n);
    // A panel counts only if it has a background colour or image. A plain one adds nothing itself,
    // though its children are still measured, so a group's rectangle is what the player sees and
    // not the size of its container.
    const bool drawn = dynamic_cast<const ImageView*>(&n) || dynamic_cast<const Button*>(&n) ||
                       dynamic_cast<const Text*>(&n) || dynamic_cast<const TextAtlas*>(&n) ||
                       dynamic_cast<const LoadingBar*>(&n) ||
                       (p && (p->getBackgroundColorType() != Panel::BackgroundType::None ||
                              !p->getBackgroundImage().empty()));
    if (drawn) {
        const Rect r = testing_support::worldRect(n);
        if (!any) {
            acc = r;
            any = true;
        } else {
            // Takes the outermost edges of both. Joining (0, 0) of 10 x 10 with (20, 5) of 10 x 10
            // gives (0, 0) of 30 x 15, gap included.
            const float x0 = std::min(acc.minX(), r.minX()), y0 = std::min(acc.minY(), r.minY());
            const float x1 = std::max(acc.maxX(), r.maxX()), y1 = std::max(acc.maxY(), r.maxY());
            acc = Rect(x0, y0, x1 - x0, y1 - y0);
        }
    }
    for (const auto& c : n.getChildren()) {
        // Nodes that are not widgets are left out with all they contain, as in forEachWidget.
        if (dynamic_cast<const Widget*>(c.get()) != nullptr) {
            addVisual(*c, acc, any);
        }
    }
}

// Accepts null and then returns the default rectangle, the same as for a widget that shows
// nothing. Tests that need the widget to exist or to show something must check that separately, as
// expectOnScreen does.
Rect visual(Widget* w) {
    Rect r;
    bool any = false;
    if (w != nullptr) {
        addVisual(*w, r, any);
    }
    return r;
}

// Rectangles count as overlapping only when they share more than the slack in both directions, so
// touching edges and rounding do not fail a test. With the default of 2, spans of 0 to 100 and 99
// to 200 are apart, since 99 + 2 is not below 100, while 0 to 100 and 97 to 200 overlap.
bool overlaps(const Rect& a, const Rect& b, float slack = 2) {
    return a.minX() + slack < b.maxX() && b.minX() + slack < a.maxX() &&
           a.minY() + slack < b.maxY() && b.minY() + slack < a.maxY();
}

std::string str(const Rect& r) {
    char buf[96];
    // Numbers are rounded to whole units for the message only, so a failure by a fraction can
    // print edges that look equal. snprintf cuts the text at the buffer's size if it is ever
    // longer.
    std::snprintf(buf, sizeof buf, "(%.0f,%.0f %.0fx%.0f)", r.origin.x, r.origin.y, r.size.width,
                  r.size.height);
    return buf;
}

// Adds a screen shape to the layout fixture. The parameter interface is inherited separately
// because LayoutContent already brings the test base class with it. Each of the five tests below
// runs once for each of the six shapes.
class LayoutScreens : public LayoutContent, public ::testing::WithParamInterface<ScreenShape> {
protected:
    void SetUp() override {
        LayoutContent::SetUp();
        // Comes after the base SetUp, so the shape is applied to a stage that is already prepared.
        // The base TearDown puts the usual size back.
        design = testing_support::useScreenSize(GetParam().width, GetParam().height);
    }

    // The named widgets show whole inside the window.
    void expectOnScreen(const ScreenPreview& p, const char* layout,
                        std::initializer_list<const char*> names) {
        // Widget rectangles are in design units, so the window is taken from design and not from
        // the pixel size of the parameter. The checks below allow one unit of overhang on each
        // side for rounding.
        const Rect screen(0, 0, design.width, design.height);
        for (const char* name : names) {
            Widget* w = p.find(layout, name);
            // This leaves only the helper and not the test that called it, so the names after it
            // go unchecked while the rest of the test still runs.
            ASSERT_NE(w, nullptr) << layout << ": " << name;
            const Rect r = visual(w);
            // Without this a hidden widget could pass, because its empty rectangle may lie inside
            // the window.
            EXPECT_GT(r.size.width, 0) << name << " shows nothing";
            EXPECT_TRUE(r.minX() >= screen.minX() - 1 && r.maxX() <= screen.maxX() + 1 &&
                        r.minY() >= screen.minY() - 1 && r.maxY() <= screen.maxY() + 1)
                << name << " " << str(r) << " leaves the " << design.width << "x" << design.height
                << " window";
        }
    }

    // Carries the layout as well as the name, since parts from different layouts share the window:
    // the nav menu's buttons are compared with the home screen's groups.
    struct Part {
        const char* layout;
        const char* name;
    };
    // No two of the parts cover each other.
    void expectApart(const ScreenPreview& p, std::initializer_list<Part> parts) {
        std::vector<std::pair<std::string, Rect>> rects;
        for (const auto& part : parts) {
            Widget* w = p.find(part.layout, part.name);
            ASSERT_NE(w, nullptr) << part.layout << ": " << part.name;
            rects.emplace_back(part.name, visual(w));
        }
        for (size_t i = 0; i < rects.size(); ++i) {
            // Starting at i + 1 keeps a part from being compared with itself and each pair from
            // being reported twice.
            for (size_t j = i + 1; j < rects.size(); ++j) {
                EXPECT_FALSE(overlaps(rects[i].second, rects[j].second))
                    << rects[i].first << " " << str(rects[i].second) << " covers " << rects[j].first
                    << " " << str(rects[j].second);
            }
        }
    }

    // The window in design units, as returned for the current shape. A device of 480 x 960 pixels,
    // for example, gives 640 x 1280, and one of 768 x 1024 gives 720 x 960.
    Size design;
};

constexpr const char* kHome = "ui/UI_Home.csb";
constexpr const char* kNav = "ui/UI_NavMenu.csb";
constexpr const char* kPlay = "ui/UI_Play.csb";
constexpr const char* kOver = "ui/UI_GameOverDialog.csb";
constexpr const char* kTip = "ui/UI_TipDialog.csb";

}  // namespace

TEST_P(LayoutScreens, LogoIsCentredHigh) {
    ScreenPreview p = testing_support::buildScreenPreview(PreviewScreen::Logo);
    expectOnScreen(p, "ui/UI_Logo.csb", {"Img_Logo"});
    // Compares the panel's own box and not what it shows, because the stretched size itself is
    // what has to match the window.
    EXPECT_EQ(testing_support::worldRect(*p.find("ui/UI_Logo.csb", "Panel_Bg")),
              Rect(0, 0, design.width, design.height));
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_P(LayoutScreens, HomeKeepsItsGroupsApartAndOnScreen) {
    ScreenPreview p = testing_support::buildScreenPreview(PreviewScreen::Home);
    expectOnScreen(p, kHome, {"Img_Logo", "Panel_Score", "Panel_Start"});
    expectOnScreen(
        p, kNav,
        {"Panel_Diamond", "Panel_Set", "Panel_Help", "Panel_Sign", "Panel_Gift", "Panel_Shop"});
    // The logo is listed by its image and the other groups by their panels. Parts of both layouts
    // go into one list, because the nav menu lies over the home screen.
    expectApart(p, {{kHome, "Img_Logo"},
                    {kHome, "Panel_Score"},
                    {kHome, "Panel_Start"},
                    {kNav, "Panel_Diamond"},
                    {kNav, "Panel_Set"},
                    {kNav, "Panel_Help"},
                    {kNav, "Panel_Sign"},
                    {kNav, "Panel_Gift"},
                    {kNav, "Panel_Shop"}});
    // The background and the scenery cover the whole window.
    EXPECT_EQ(visual(p.find(kHome, "Img_Bg")), Rect(0, 0, design.width, design.height));
    // The ground with the mirrored copies beside it on a wide window.
    Widget* groundImage = p.find(kHome, "Img_Ground");
    ASSERT_NE(groundImage, nullptr);
    Rect ground = visual(groundImage);
    // The copies are siblings of the ground image, not its children, so its visual rectangle
    // leaves them out and they are joined here. Only the horizontal extent grows. With a ground
    // from 40 to 680 and copies from -600 to 40 and 680 to 1320, the result runs from -600 to
    // 1320. Without copies the ground must span the window alone.
    for (const auto& child : groundImage->getParent()->getChildren()) {
        if (child->getName() == "Img_Ground_Side") {
            const Rect side = testing_support::worldRect(*child);
            const float x0 = std::min(ground.minX(), side.minX());
            const float x1 = std::max(ground.maxX(), side.maxX());
            ground = Rect(x0, ground.minY(), x1 - x0, ground.size.height);
        }
    }
    EXPECT_LE(ground.minX(), 0.5f);
    EXPECT_GE(ground.maxX(), design.width - 0.5f);
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_P(LayoutScreens, PlayLeavesTheBoardClear) {
    ScreenPreview p = testing_support::buildScreenPreview(PreviewScreen::Play);
    Widget* tile = p.find(kPlay, "Panel_Tile");
    ASSERT_NE(tile, nullptr);
    // The panel's own box is the board. Its visual rectangle would not do, because the frame and
    // the colour tip lie under the same panel and would widen it.
    const Rect board = testing_support::worldRect(*tile);
    EXPECT_EQ(board.size, Size(560, 720));
    // The board keeps its size on each shape and only moves. In a 640 x 960 window it starts at
    // (40, 120), in 640 x 1280 at (40, 280) and in 720 x 960 at (80, 120).
    EXPECT_EQ(board.origin, Vec2((design.width - 560) / 2, (design.height - 720) / 2));
    expectOnScreen(p, kPlay,
                   {"Panel_Score", "Img_EngryBar", "Btn_Engry", "Img_ColorTip", "Img_ContentBox"});
    expectOnScreen(p, kNav, {"Panel_Diamond"});
    // Nothing of the screen's furniture lies over a cell.
    for (auto [layout, name] : {std::pair{kPlay, "Panel_Score"},
                                {kPlay, "Panel_Info"},
                                {kPlay, "Panel_ColorTip"},
                                {kNav, "Panel_Diamond"}}) {
        const Rect r = visual(p.find(layout, name));
        EXPECT_FALSE(overlaps(r, board)) << name << " " << str(r) << " covers the board";
    }
    expectApart(p, {{kPlay, "Panel_Score"},
                    {kPlay, "Img_ColorTip"},
                    {kNav, "Panel_Diamond"},
                    {kPlay, "Img_EngryBar"},
                    {kPlay, "Btn_Engry"}});
    // The frame is centred on the board, as wide as the window less 20 on phones (2:3 and
    // taller), and on wider shapes no taller than the band between the HUD rows.
    const Rect frame = visual(p.find(kPlay, "Img_ContentBox"));
    // Phones have a design width of 640, and the extra half unit absorbs rounding. There the frame
    // must be 620 wide. In a 720 x 960 window it may be up to 700 wide but no more than 780 high,
    // which leaves 90 units above and below for the HUD rows.
    if (design.width <= 640.5f) {
        EXPECT_NEAR(frame.size.width, design.width - 20, 0.5);
    } else {
        EXPECT_LE(frame.size.width, design.width - 20 + 0.5f);
        EXPECT_LE(frame.size.height, 780 + 0.5f);
    }
    // Only the first entry spells out std::pair. The list's element type is deduced from it, and
    // the braces after it convert to that type.
    for (auto [layout, name] : {std::pair{kPlay, "Panel_Score"},
                                {kPlay, "Img_EngryBar"},
                                {kPlay, "Btn_Engry"},
                                {kNav, "Panel_Diamond"}}) {
        const Rect r = visual(p.find(layout, name));
        // Only heights are compared, so each item must be wholly above or below the frame, with up
        // to 12 units of its edge allowed to be covered. For a frame from 90 to 870, an item
        // passes if its bottom is at 858 or higher or its top at 102 or lower.
        EXPECT_FALSE(r.minY() < frame.maxY() - 12 && r.maxY() > frame.minY() + 12)
            << name << " " << str(r) << " sits on the frame's hedge " << str(frame);
    }
    EXPECT_NEAR(frame.minX() + frame.size.width / 2, design.width / 2, 0.5);
    // The bar's marker runs over the fill: at 0 it sits on the fill's left end.
    Widget* flag = p.find(kPlay, "Panel_loadflag");
    Widget* fill = p.find(kPlay, "LoadingBar_Engry");
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(fill, nullptr);
    // Moves the marker by hand, after the checks on the arranged screen, so that those measure the
    // positions the preview gave. The preview belongs to this test, so nothing has to be moved
    // back.
    flag->setPositionX(0);
    const Rect marker = visual(flag);
    const Rect bar = testing_support::worldRect(*fill);
    EXPECT_NEAR(marker.minX() + marker.size.width / 2, bar.minX(), 1.0);
    // The position is set in the space of the marker's parent, while the ends are compared in
    // world units. The marker meets the right end only if that space starts where the fill does
    // and has the same scale. A fill 300 wide needs the marker at 300 to land on its right edge.
    flag->setPositionX(fill->getContentSize().width);
    const Rect full = visual(flag);
    EXPECT_NEAR(full.minX() + full.size.width / 2, bar.maxX(), 1.0);
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_P(LayoutScreens, GameOverChoicesStayApartAndClearOfTheCounter) {
    ScreenPreview p = testing_support::buildScreenPreview(PreviewScreen::GameOver);
    expectOnScreen(p, kOver,
                   {"Panel_Info", "Panel_Continue", "Panel_Restart", "Panel_MainMenu", "Img_Deco1",
                    "Img_Deco2", "Img_Deco3", "Img_Deco4", "Img_Deco5", "Img_Deco6"});
    // The diamond counter comes from the nav menu, which stays in view with this dialog, so it has
    // to be kept clear of parts from another layout.
    expectApart(p, {{kOver, "Panel_Info"},
                    {kOver, "Panel_Continue"},
                    {kOver, "Panel_Restart"},
                    {kOver, "Panel_MainMenu"},
                    {kNav, "Panel_Diamond"}});
    // The backdrop fills the window, the light over it the window's height.
    EXPECT_EQ(testing_support::worldRect(*p.find(kOver, "Panel_Game")),
              Rect(0, 0, design.width, design.height));
    const Rect bg = testing_support::worldRect(*p.find(kOver, "Img_Bg"));
    // Only the height is checked. The picture may end inside the window's width or run past it,
    // but no gap wider than half a unit may show above or below.
    EXPECT_LE(bg.minY(), 0.5);
    EXPECT_GE(bg.maxY(), design.height - 0.5);
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_P(LayoutScreens, AlertCardHoldsItsTextAndButtons) {
    ScreenPreview p = testing_support::buildScreenPreview(PreviewScreen::Alert);
    expectOnScreen(p, kTip, {"Panel_Content"});
    // Uses the union with whatever the card image contains, so a visible child that sticks out of
    // the picture would enlarge the area allowed below.
    const Rect card = visual(p.find(kTip, "Img_Dialog"));
    for (const char* name : {"Txt_Content", "Btn_Yes", "Btn_No"}) {
        const Rect r = visual(p.find(kTip, name));
        // No tolerance here: the text and both buttons must lie within the card's edges or exactly
        // on them. The text is measured as the preview fills it in.
        EXPECT_TRUE(r.minX() >= card.minX() && r.maxX() <= card.maxX() && r.minY() >= card.minY() &&
                    r.maxY() <= card.maxY())
            << name << " " << str(r) << " leaves the card " << str(card);
    }
    expectApart(p, {{kTip, "Txt_Content"}, {kTip, "Btn_Yes"}, {kTip, "Btn_No"}});
    // Checked by what shows and not by the panel's box, so the backdrop must really draw something
    // over the whole window, and a visible child reaching beyond the window would fail as well.
    EXPECT_EQ(visual(p.find(kTip, "Panel_Game")), Rect(0, 0, design.width, design.height));
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

// A tall phone (design 640 x 1280), a 2:3 phone (640 x 960) and a 3:4 tablet (720 x 960).
INSTANTIATE_TEST_SUITE_P(Shapes, LayoutScreens,
                         ::testing::Values(ScreenShape{480, 960}, ScreenShape{640, 960},
                                           ScreenShape{768, 1024}, ScreenShape{960, 960},
                                           ScreenShape{1080, 1920}, ScreenShape{1200, 800}),
                         shapeName);
