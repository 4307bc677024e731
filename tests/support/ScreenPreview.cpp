#include "support/ScreenPreview.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/AppDelegate.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Window.h"
#include "engine/tilemap/TileMapNode.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "util/GTools.h"
#include "util/Scenery.h"
#include "util/ScreenMetrics.h"

using perch::Widget;

namespace testing_support {

namespace {

constexpr const char* kLogo = "ui/UI_Logo.csb";
constexpr const char* kHome = "ui/UI_Home.csb";
constexpr const char* kPlay = "ui/UI_Play.csb";
constexpr const char* kNav = "ui/UI_NavMenu.csb";
constexpr const char* kGameOver = "ui/UI_GameOverDialog.csb";
constexpr const char* kTip = "ui/UI_TipDialog.csb";
constexpr const char* kBarrier = "ui/Node_Barrier.csb";

// The sample board, top row first: . blank, 1-3 painted, D a diamond, B a barrier (3 hits
// left), F a footprint, R the bird.
constexpr std::array<const char*, 9> kSampleBoard = {
    "..1..2.", ".21.3..", "...D...", "3..B.1.", "..2.F..",
    ".1.FR3.", "..F..2.", "2.3..1.", ".......",
};

GTools& tools() {
    return *GTools::getInstance();
}

perch::Size win() {
    return perch::Stage::current().getWinSize();
}

// Comes out null both when getWidget returns null and when the widget is not a T, so callers need
// one check for a missing name and a wrong type.
template <typename T = Widget>
T* widget(Widget* root, const std::string& name) {
    return dynamic_cast<T*>(tools().getWidget(root, name));
}

// A form stand-in: a window-sized layer holding one layout at the z-order its form uses.
struct Form {
    std::shared_ptr<perch::Layer> layer;
    // Not owned here: the layer keeps the widget alive. Stays null when the layout does not load.
    Widget* root = nullptr;
};

// z orders the form among the parent's children, while rootZ orders the layout against whatever
// the caller adds to the form's own layer, such as a background colour. The layer is created and
// attached even when the layout fails to load, so callers may use f.layer without a check but must
// expect a null root.
Form addForm(perch::Node& parent, int z, ScreenPreview& out, const std::string& layout, int rootZ) {
    Form f;
    f.layer = perch::Layer::create();
    parent.addChild(f.layer, z);
    auto root = perch::LayoutReader::load(layout);
    if (root) {
        f.root = root.get();
        f.layer->addChild(root, rootZ);
        // Keyed by layout path, so loading the same layout twice into one preview would keep only
        // the later root.
        out.roots[layout] = f.root;
    }
    return f;
}

// Stretches each axis on its own, so proportions may change: a 100 x 200 image in a 640 x 960
// window gets scales 6.4 and 4.8. The size check prevents a division by zero.
void scaleToWindow(Widget* w) {
    if (w == nullptr || w->getContentSize().width <= 0 || w->getContentSize().height <= 0) {
        return;
    }
    w->setScaleX(win().width / w->getContentSize().width);
    w->setScaleY(win().height / w->getContentSize().height);
}

// Percent position turned into points inside the parent panel, as the play screen does it.
void placeInside(Widget* parent, Widget* w) {
    if (parent == nullptr || w == nullptr) {
        return;
    }
    const perch::Size s = parent->getContentSize();
    const perch::Vec2 p = w->getPositionPercent();
    // The percent is a fraction from 0 to 1. In a 400 x 100 panel at scale 2, (0.5, 0.25) becomes
    // (400, 50). The result is fixed, so the parent needs its final size and scale before this is
    // called.
    w->setPosition(p.x * s.width * parent->getScaleX(), p.y * s.height * parent->getScaleY());
}

// Within buildNavMenu only Home makes a difference; Game and Dialog give the same menu.
enum class MenuMode { Home, Game, Dialog };

// Loads the menu into a layer of its own under parent and sets its widgets for the given mode. The
// layout root gets z-order 10 inside that layer, which is the number dialogs added to the same
// layer later are ordered against.
Form buildNavMenu(perch::Node& parent, int z, MenuMode mode, ScreenPreview& out) {
    Form nav = addForm(parent, z, out, kNav, 10);
    Widget* root = nav.root;
    Widget* content = widget(root, "Panel_Content");
    if (content == nullptr) {
        return nav;
    }
    // The content panel takes the window's size before its children are placed in it.
    content->setContentSize(win());
    for (const char* name :
         {"Panel_Diamond", "Panel_Set", "Panel_Pause", "Panel_Back", "Panel_Help", "Panel_MoreGame",
          "Panel_Sign", "Panel_Gift", "Panel_Shop"}) {
        tools().refreshPositionByScreen(content, name, false);
        // The top row steps down by the safe margin, as the menu does it.
        if (Widget* w = widget(content, name);
            w != nullptr && w->getPositionY() > win().height / 2) {
            w->setPositionY(w->getPositionY() - hudInset());
        }
    }
    for (const char* name : {"Panel_Sign", "Panel_Gift", "Panel_Shop"}) {
        if (Widget* w = widget(content, name)) {
            // Overrides the height the loop above gave these three, so it has to run after it.
            // They rise by the inset, where the top row sinks by it.
            w->setPositionY(100 + hudInset());
        }
    }
    tools().setWidgetEnabled(content, "Panel_MoreGame", false);
    tools().setWidgetEnabled(content, "Txt_Diamond_Add", false);
    tools().setWidgetEnabled(content, "Panel_DiamondStreak", false);
    if (Widget* blocker = widget(root, "Panel_TouchEnabled")) {
        // Same z-order as the layout root, but counted among the root's children. It is hidden so
        // that it does not show in the preview.
        blocker->setLocalZOrder(10);
        blocker->setVisible(false);
    }
    if (auto* t = widget<perch::TextAtlas>(content, "Txt_Diamond")) {
        t->setString("128");
    }
    const bool home = mode == MenuMode::Home;
    // These five belong to the home screen alone and are switched off in the other modes.
    for (const char* name : {"Panel_Set", "Panel_Sign", "Panel_Gift", "Panel_Shop", "Panel_Help"}) {
        tools().setWidgetEnabled(content, name, home);
    }
    tools().setWidgetEnabled(content, "Panel_Pause", false);
    tools().setWidgetEnabled(content, "Panel_Back", false);
    // A sign-in reward waits; the gift counts down.
    tools().setWidgetEnabled(content, "Img_Pot", true);
    tools().setWidgetEnabled(content, "Img_SignTag", false);
    tools().setWidgetEnabled(content, "Img_Gift_On", false);
    tools().setWidgetEnabled(content, "Img_Gift_Off", true);
    if (auto* t = widget<perch::Text>(content, "Txt_GiftTime")) {
        t->setVisible(true);
        t->setString("0:29");
    }
    return nav;
}

void buildLogo(perch::Scene& scene, ScreenPreview& out) {
    Form f = addForm(scene, 0, out, kLogo, 1);
    // Goes in at z-order 0, under the layout root at 1, and does not depend on the layout having
    // loaded.
    f.layer->addChild(perch::ColorLayer::create({255, 255, 255, 255}), 0);
    tools().refreshPositionByScreen(f.root, "Panel_Bg", true);
    if (auto* logo = widget<perch::ImageView>(f.root, "Img_Logo")) {
        logo->ignoreContentAdaptWithSize(true);
        // In a 640 x 960 window this is (320, 576), a little above the middle.
        logo->setPosition(win().width * 0.5f, win().height * 0.6f);
    }
}

// Stacks three things in one layer: a sky colour at -1, the layout at 1 and the menu at 2. The
// menu hangs under this form's layer, whereas the play screen adds it straight to the scene.
Form buildHome(perch::Scene& scene, ScreenPreview& out) {
    Form f = addForm(scene, 0, out, kHome, 1);
    f.layer->addChild(perch::ColorLayer::create({89, 212, 255, 255}), -1);
    Widget* root = f.root;
    scaleToWindow(widget(root, "Img_Bg"));
    if (Widget* ground = widget(root, "Img_Ground")) {
        ground->setPosition(win().width * 0.5f, 0);
        extendSideways(ground, win().width);
    }
    if (Widget* content = widget(root, "Panel_Content")) {
        // The panel is sized and placed first, since the three panels in the loop are then
        // positioned relative to it.
        content->setContentSize(win());
        tools().refreshPositionByScreen(root, "Panel_Content", false);
        for (const char* name : {"Panel_Logo", "Panel_Score", "Panel_Start"}) {
            tools().refreshPositionByParent(content, name, false);
        }
    }
    for (const char* name : {"Img_Logo", "Img_Score"}) {
        if (Widget* w = widget(root, name)) {
            w->ignoreContentAdaptWithSize(true);
        }
    }
    if (auto* t = widget<perch::TextAtlas>(root, "Txt_Score")) {
        t->setString("57");
    }
    buildNavMenu(*f.layer, 2, MenuMode::Home, out);
    return f;
}

// What the board does with the map: its ground layer gives way to one tile image per cell;
// footprints, diamonds and barriers are shown where the sample board has them.
void addSampleBoard(Widget* tilePanel, Widget* role) {
    auto map = perch::TileMapNode::create("tmx/map1_2.tmx");
    // Without the map, the panel or one of the three map layers the screen simply stays without a
    // board; nothing has been attached by then.
    if (!map || tilePanel == nullptr) {
        return;
    }
    auto* ground = map->getLayer("background2");
    auto* diamonds = map->getLayer("background3");
    auto* barriers = map->getLayer("background4");
    if (ground == nullptr || diamonds == nullptr || barriers == nullptr) {
        return;
    }
    // Only hidden, not removed: its z-order is still read below to place the tile images at the
    // same depth.
    ground->setVisible(false);
    auto barrierLayout = perch::LayoutReader::load(kBarrier);
    // A plain pointer into barrierLayout, which therefore has to outlive the loop that clones it.
    Widget* barrierTemplate =
        barrierLayout ? widget(barrierLayout.get(), "Panel_Barrier") : nullptr;
    const perch::Size cell = map->getTileSize();
    const int w = static_cast<int>(map->getMapSize().width);
    const int h = static_cast<int>(map->getMapSize().height);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // Hides the map's own diamonds and barriers in every cell, so that only what the
            // sample board asks for shows. A cell without a tile gives null and is skipped.
            if (auto* s = diamonds->getTileAt(col, row)) {
                s->setVisible(false);
            }
            if (auto* s = barriers->getTileAt(col, row)) {
                s->setVisible(false);
            }
            // Map cells beyond the sample board's 9 rows or 7 columns count as blank, so a larger
            // map does not read past the strings.
            const char c = row < static_cast<int>(kSampleBoard.size()) &&
                                   col < static_cast<int>(std::char_traits<char>::length(
                                             kSampleBoard[static_cast<size_t>(row)]))
                               ? kSampleBoard[static_cast<size_t>(row)][col]
                               : '.';
            // Map rows count from the top but y grows upwards, hence h - 1 - row. With 9 rows and
            // 80-point cells, row 0, column 2 has its centre at (200, 680).
            const perch::Vec2 centre((static_cast<float>(col) + 0.5f) * cell.width,
                                     (static_cast<float>(h - 1 - row) + 0.5f) * cell.height);
            // Digits shift by two to give the image number: '1' uses ui_common_3.png and '3' uses
            // ui_common_5.png. Everything else, including cells with a diamond, barrier, footprint
            // or bird, gets the blank tile ui_common_2.png.
            const std::string image = c >= '1' && c <= '3' ? std::string("imgs/common/ui_common_") +
                                                                 static_cast<char>(c + 2) + ".png"
                                                           : "imgs/common/ui_common_2.png";
            if (auto tile = perch::ImageView::create(image)) {
                tile->setPosition(centre);
                map->addChild(tile, ground->getLocalZOrder());
            }
            if (c == 'F') {
                if (auto mark = perch::ImageView::create("imgs/common/ui_common_1.png")) {
                    mark->setPosition(centre);
                    // Goes in at the diamond layer's z-order, not the ground's, so the mark and
                    // the tile under it are ordered separately.
                    map->addChild(mark, diamonds->getLocalZOrder());
                }
            }
            if (c == 'D') {
                if (auto* s = diamonds->getTileAt(col, row)) {
                    // Brings back the map's own tile, hidden a few lines up for this same cell.
                    s->setVisible(true);
                }
            }
            if (c == 'B' && barrierTemplate != nullptr) {
                // Each barrier is a clone, so its count can be set without changing the template.
                auto barrier = barrierTemplate->clone();
                if (auto* s = barriers->getTileAt(col, row)) {
                    // Uses the hidden map tile's position, not the cell centre. The tile itself
                    // stays hidden and the clone stands in for it.
                    barrier->setPosition(s->getPosition());
                }
                if (auto* count = widget<perch::TextAtlas>(barrier.get(), "Txt_Count")) {
                    count->setString("3");
                }
                map->addChild(barrier, barriers->getLocalZOrder());
            }
            if (c == 'R' && role != nullptr) {
                // The caller hides the role first, so it appears only if the board has an R inside
                // the map.
                role->setPosition(centre);
                role->setVisible(true);
            }
        }
    }
    tilePanel->addChild(map);
    // Puts the map's origin on the panel's, so cell centres need no offset within the panel.
    map->setPosition(0, 0);
}

// Orders the scene as a colour at -1, the play form at 1 and the menu at 10, so the menu lies over
// the board. The menu is built first, but z-order, not the order of these calls, decides what is
// on top.
Form buildPlay(perch::Scene& scene, MenuMode menu, ScreenPreview& out) {
    scene.addChild(perch::ColorLayer::create({120, 230, 240, 255}), -1);
    buildNavMenu(scene, 10, menu, out);
    Form f = addForm(scene, 1, out, kPlay, 1);
    f.layer->addChild(perch::ColorLayer::create({180, 170, 160, 255}), -1);
    Widget* root = f.root;
    coverWindow(widget(root, "Img_Bg"), win());
    Widget* info = widget(root, "Panel_Info");
    if (info != nullptr) {
        // Centred at the bottom and raised by the safe margin.
        info->setPosition(win().width * 0.5f, hudInset());
    }
    if (Widget* score = widget(root, "Panel_Score")) {
        // The percent for the top right corner is set before the refresh, and the inset is taken
        // off the y position the refresh leaves behind.
        score->setPositionPercent({1, 1});
        tools().refreshPositionByScreen(root, "Panel_Score", false);
        score->setPositionY(score->getPositionY() - hudInset());
    }
    // Both are placed from the size and scale of the info panel and are skipped if that panel is
    // missing.
    placeInside(info, widget(root, "Img_EngryBar"));
    placeInside(info, widget(root, "Btn_Engry"));
    auto* bar = widget<perch::LoadingBar>(root, "LoadingBar_Engry");
    if (bar != nullptr) {
        bar->setPercent(60);
    }
    if (Widget* flag = widget(root, "Panel_loadflag")) {
        // The 0.6 matches the 60 percent set on the bar, so the flag stands at the end of the
        // filled part: x 180 on a bar 300 wide. Change both together.
        flag->setPositionX(bar != nullptr ? bar->getContentSize().width * 0.6f : 0);
    }
    Widget* tile = widget(root, "Panel_Tile");
    if (tile != nullptr) {
        // Seven columns and nine rows of 80 points, 560 x 720, as in kSampleBoard. This has to
        // come before the frame and the colour tip, which are placed from this size.
        tile->setContentSize({7 * 80, 9 * 80});
        tile->setPosition(win().width * 0.5f, win().height * 0.5f);
        if (Widget* box = widget(tile, "Img_ContentBox")) {
            const perch::Size& fs = box->getContentSize();
            const float s = boardFrameScale(win().width, win().height, fs.width, fs.height);
            box->setScale(s);
            // The frame's own scale plays no part in this position; only the panel's size and
            // scale do.
            placeInside(tile, box);
        }
        if (Widget* tip = widget(tile, "Panel_ColorTip")) {
            const perch::Size ts = tile->getContentSize();
            // Middle of the panel's top edge: (280, 720) at scale 1.
            tip->setPosition(ts.width * 0.5f * tile->getScaleX(), ts.height * tile->getScaleY());
        }
    }
    Widget* role = widget(root, "Panel_Role");
    if (role != nullptr) {
        // Hidden until addSampleBoard, called at the end, finds the cell for it.
        role->setVisible(false);
        role->setLocalZOrder(2);
    }
    for (const char* name : {"Img_ColorTip", "Img_ScoreName", "Img_Role"}) {
        if (Widget* w = widget(root, name)) {
            w->ignoreContentAdaptWithSize(true);
        }
    }
    if (auto* tip = widget<perch::ImageView>(root, "Img_ColorTip")) {
        tip->loadTexture("imgs/common/ui_common_10.png");
    }
    if (auto* t = widget<perch::TextAtlas>(root, "Txt_Score")) {
        t->setString("1250");
    }
    addSampleBoard(tile, role);
    return f;
}

// Builds the complete play screen first and hangs the dialog in the menu's layer, so the board
// remains as the backdrop.
void buildGameOver(perch::Scene& scene, ScreenPreview& out) {
    buildPlay(scene, MenuMode::Dialog, out);
    // The parent of the menu's root is the layer addForm made for it. The count check keeps
    // operator[] from inserting a null entry and then calling getParent on it.
    perch::Node* nav = out.roots.count(kNav) != 0 ? out.roots[kNav]->getParent() : nullptr;
    if (nav == nullptr) {
        return;
    }
    // z-order 3 is lower than the menu root's 10 in the same layer, so the menu's widgets stay
    // above this dialog.
    Form f = addForm(*nav, 3, out, kGameOver, 0);
    Widget* root = f.root;
    if (Widget* bg = widget(root, "Img_Bg"); bg != nullptr && bg->getContentSize().height > 0) {
        // One scale for both axes, taken from the height, keeps the proportions: a 480-high image
        // in a 960-high window doubles in width as well.
        bg->setScale(win().height / bg->getContentSize().height);
    }
    Widget* center = widget(root, "Panel_Center");
    if (center == nullptr) {
        return;
    }
    // The centre panel takes the window's size before the layout call and the placing of its
    // children. The decoration panel is likewise placed before the six images inside it.
    center->setContentSize(win());
    tools().autoLayoutNode(center, 5, 0);
    tools().refreshPositionByScreen(center, "Panel_Decoration", true);
    if (Widget* deco = widget(center, "Panel_Decoration")) {
        for (int i = 1; i <= 6; ++i) {
            tools().refreshPositionByParent(deco, "Img_Deco" + std::to_string(i), false);
        }
    }
    tools().refreshPositionByScreen(center, "Panel_Info", true);
    tools().setWidgetEnabled(root, "Btn_Share", false);
    for (const char* name : {"Panel_Continue", "Panel_Restart", "Panel_MainMenu"}) {
        tools().refreshPositionByScreen(center, name, false);
    }
    tools().setWidgetEnabled(root, "Img_VideoIcon", true);
    tools().setWidgetEnabled(root, "Img_New", true);
    if (auto* t = widget<perch::TextAtlas>(root, "Txt_Score")) {
        t->setString("1250");
    }
}

// Shows a two-button question over the home screen. Language affects only the four texts set here;
// other text stays as the layouts have it.
void buildAlert(perch::Scene& scene, ScreenPreview& out, PreviewLanguage language) {
    buildHome(scene, out);
    perch::Node* nav = out.roots.count(kNav) != 0 ? out.roots[kNav]->getParent() : nullptr;
    if (nav == nullptr) {
        return;
    }
    // z-order 15 beats the menu root's 10 in the same layer, so this dialog covers the menu,
    // unlike the game over one.
    Form f = addForm(*nav, 15, out, kTip, 0);
    Widget* root = f.root;
    if (Widget* center = widget(root, "Panel_Center")) {
        center->setContentSize(win());
        tools().autoLayoutNode(center, 5, 0);
    }
    tools().refreshPositionByScreen(root, "Panel_Content", false);
    const bool cn = language == PreviewLanguage::Chinese;
    const std::pair<const char*, const char*> texts[] = {
        {"Txt_Content", cn ? "要退出游戏吗？小鸟们会等你回来哦。"
                           : "Leave the game? Your birds will wait for you."},
        {"Txt_Ok", cn ? "确定" : "OK"},
        {"Txt_Yes", cn ? "是" : "Yes"},
        {"Txt_No", cn ? "否" : "No"}};
    for (const auto& [name, text] : texts) {
        // A text the layout lacks, or has as another widget type, is skipped without an error.
        if (auto* t = widget<perch::Text>(root, name)) {
            t->setString(text);
        }
    }
    // Yes and No are shown together and Ok is off, though its text has been set as well.
    tools().setWidgetEnabled(root, "Btn_Yes", true);
    tools().setWidgetEnabled(root, "Btn_No", true);
    tools().setWidgetEnabled(root, "Btn_Ok", false);
}

}  // namespace

// Null when this preview did not load the layout. The pointers in roots are not owning, so results
// are good only while the scene is alive.
Widget* ScreenPreview::find(const std::string& layout, const std::string& name) const {
    auto it = roots.find(layout);
    return it != roots.end() ? tools().getWidget(it->second, name) : nullptr;
}

// Call this before buildScreenPreview. The builders turn sizes into fixed positions, so a screen
// that already exists does not follow a later change. The two globals keep their new values after
// the call.
perch::Size useScreenSize(int pixelWidth, int pixelHeight) {
    perch::Stage& stage = perch::Stage::current();
    stage.setFrameSize({static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)});
    const perch::Size design =
        designSizeFor(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    stage.setDesignResolution(design);
    // The HUD's safe margin reads the design height the launch would fix.
    GAME_DEFAULT_W = design.width;
    GAME_DEFAULT_H = design.height;
    return design;
}

// The scene is complete before the stage gets it, so no half-built screen can be drawn. The result
// shares ownership of the scene, which keeps the pointers in roots usable while the caller holds
// it.
ScreenPreview buildScreenPreview(PreviewScreen screen, PreviewLanguage language) {
    ScreenPreview out;
    out.scene = perch::Scene::create();
    switch (screen) {
        case PreviewScreen::Logo:
            buildLogo(*out.scene, out);
            break;
        case PreviewScreen::Home:
            buildHome(*out.scene, out);
            break;
        case PreviewScreen::Play:
            buildPlay(*out.scene, MenuMode::Game, out);
            break;
        case PreviewScreen::GameOver:
            buildGameOver(*out.scene, out);
            break;
        case PreviewScreen::Alert:
            buildAlert(*out.scene, out, language);
            break;
    }
    perch::Stage& stage = perch::Stage::current();
    // replaceScene is for a stage that already runs a scene; the first one has to be started with
    // runWithScene.
    if (stage.getRunningScene() != nullptr) {
        stage.replaceScene(out.scene);
    } else {
        stage.runWithScene(out.scene);
    }
    return out;
}

const char* previewName(PreviewScreen screen) {
    switch (screen) {
        case PreviewScreen::Logo:
            return "logo";
        case PreviewScreen::Home:
            return "home";
        case PreviewScreen::Play:
            return "play";
        case PreviewScreen::GameOver:
            return "gameover";
        case PreviewScreen::Alert:
            return "alert";
    }
    // Reached only for a value outside the enum. As the switch has no default, compilers that
    // check switches can point out a screen that was added without a name.
    return "screen";
}

// Takes the smallest upright rectangle around all four transformed corners, because after a
// rotation two opposite corners are not enough. A 100 x 50 node turned by 90 degrees gives a
// rectangle 50 wide and 100 high.
perch::Rect worldRect(const perch::Node& node) {
    const perch::Size s = node.getContentSize();
    const perch::Affine t = node.nodeToWorldTransform();
    const perch::Vec2 corners[] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({0, s.height}),
                                   t.apply({s.width, s.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Sets neither frame size nor design size, so call useScreenSize with the same pixel size
// beforehand. Returns false, with the stage untouched, if no window can be made.
bool writeScreenPng(int pixelWidth, int pixelHeight, const std::string& path) {
    perch::Stage& stage = perch::Stage::current();
    perch::Renderer* previous = stage.getRenderer();
    auto window = perch::Window::createHeadless(pixelWidth, pixelHeight);
    if (!window) {
        return false;
    }
    stage.setRenderer(&window->renderer());
    stage.draw();
    const bool ok = window->capturePng(path);
    // Runs whether or not the capture worked, and before window is destroyed at the end of the
    // function, so the stage does not keep a pointer to a renderer that is gone. A null previous
    // is put back as null.
    stage.setRenderer(previous);
    return ok;
}

}  // namespace testing_support
