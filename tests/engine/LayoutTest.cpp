/*
 * Loads layout XML through LayoutReader, from files and from strings, and checks both the widget
 * tree that comes back and the lines logged on the way. The usual path is to read, find widgets by
 * name, compare their properties and then look at logLines, which is cleared between reads where
 * one test reads several layouts. Pointers found by name are borrowed from the tree, so the shared
 * root must stay in scope while they are used. Later tests add a tree to the scene to see percent
 * values resolve, and clone trees to see that copies stand on their own. The particle test runs
 * without the fixture, so it sets and restores the shared search paths itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "WidgetFixture.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"

using namespace perch;
using LayoutTest = widget_testing::UiFixture;

namespace {

// Gives null both when the name is absent and when the widget found has another type, because
// dynamic_cast passes a null pointer through. One ASSERT_NE on the result therefore checks
// presence and type together. The pointer does not own the widget.
template <typename T>
T* find(const std::shared_ptr<Widget>& root, const std::string& name) {
    return dynamic_cast<T*>(root->findByName(name));
}

// A plain, case-sensitive substring search. An empty list gives false, so a test that expects a
// message also fails when nothing was logged at all.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines) {
        if (l.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(LayoutTest, EveryPropertySurvivesTheFile) {
    auto root = LayoutReader::load("every_property.csb");
    ASSERT_NE(root, nullptr);
    // The reader knows every attribute in the file (the fonts themselves may be absent here).
    EXPECT_FALSE(anyLineHas(logLines, "layout ")) << logLines.front();

    // The checks on the top widget cover the attributes shared by widgets as well as those of a
    // panel. The cast borrows from root, which stays alive to the end of the test and is cloned
    // there.
    auto* game = dynamic_cast<Panel*>(root.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getName(), "Panel_Game");
    EXPECT_EQ(game->getTag(), 11);
    EXPECT_EQ(game->getLocalZOrder(), 3);
    EXPECT_EQ(game->getContentSize(), Size(640, 960));
    EXPECT_EQ(game->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(game->getBackgroundColorType(), Panel::BackgroundType::Solid);
    EXPECT_EQ(game->getBackgroundColor(), (Color3B{0x10, 0x20, 0x30}));
    EXPECT_EQ(game->getBackgroundColorOpacity(), 150);
    EXPECT_EQ(game->getBackgroundImage(), "imgs/frame.png");
    EXPECT_TRUE(game->isTouchEnabled());
    EXPECT_FALSE(game->isSwallowTouches());
    EXPECT_EQ(game->getOpacity(), 250);
    EXPECT_EQ(game->getColor(), (Color3B{0xf0, 0xe0, 0xd0}));

    // Percent values resolve against the 640 by 960 parent: position 0.5, 0.5 gives 320, 480, and
    // size 0.5, 0.25 gives 320, 240. Both the stored fractions and the resolved numbers are
    // checked, so losing either one shows up.
    auto* center = find<Panel>(root, "Panel_Center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(center->getPositionType(), Widget::PositionType::Percent);
    EXPECT_EQ(center->getPositionPercent(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(center->getSizeType(), Widget::SizeType::Percent);
    EXPECT_EQ(center->getSizePercent(), Vec2(0.5f, 0.25f));
    EXPECT_EQ(center->getPosition(), Vec2(320, 480));
    EXPECT_EQ(center->getContentSize(), Size(320, 240));
    EXPECT_EQ(center->getScaleX(), 1.5f);
    EXPECT_EQ(center->getScaleY(), 1.5f);
    EXPECT_EQ(center->getRotation(), 30);
    EXPECT_FALSE(center->isVisible());
    EXPECT_FALSE(center->isTouchEnabled());
    EXPECT_TRUE(center->isSwallowTouches());

    // Three images show how a size is chosen. This one ignores a custom size and measures 10 by 8,
    // which is what imgs/icon.png gives when no size applies.
    auto* icon = find<ImageView>(root, "Img_Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTexturePath(), "imgs/icon.png");
    EXPECT_EQ(icon->getPosition(), Vec2(10, 20));
    EXPECT_EQ(icon->getScaleX(), 2);
    EXPECT_EQ(icon->getScaleY(), 3);
    EXPECT_FALSE(icon->isEnabled());
    EXPECT_TRUE(icon->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(icon->getContentSize(), Size(10, 8));
    // With the ignore flag off, the given 30 by 40 wins over the size of the image.
    auto* stretched = find<ImageView>(root, "Img_Stretched");
    ASSERT_NE(stretched, nullptr);
    EXPECT_FALSE(stretched->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(stretched->getContentSize(), Size(30, 40));
    // The custom size is remembered even while it is not in use: the content stays 10 by 8, but 30
    // by 40 can still be read back.
    auto* own = find<ImageView>(root, "Img_Own");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getContentSize(), Size(10, 8));
    EXPECT_EQ(own->getCustomSize(), Size(30, 40));

    // A button carries three state images and a title with its own font, size and colour. They are
    // checked one by one, so that two attributes swapped in the reader cannot go unnoticed.
    auto* ok = find<Button>(root, "Btn_Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getTag(), 2);
    EXPECT_EQ(ok->getNormalImage(), "imgs/button_normal.png");
    EXPECT_EQ(ok->getPressedImage(), "imgs/button_pressed.png");
    EXPECT_EQ(ok->getDisabledImage(), "imgs/button_disabled.png");
    EXPECT_EQ(ok->getTitleText(), "OK");
    EXPECT_EQ(ok->getTitleFontName(), "fonts/font_1.ttf");
    EXPECT_EQ(ok->getTitleFontSize(), 28);
    EXPECT_EQ(ok->getTitleColor(), (Color3B{0xff, 0x88, 0x00}));
    EXPECT_EQ(ok->getPosition(), Vec2(100, 50));
    EXPECT_FALSE(ok->isTouchEnabled());
    EXPECT_EQ(ok->getContentSize(), Size(40, 20));

    // A text with a fixed area passes that area on to its inner label: content size and label
    // dimensions are both 300 by 120. The alignments need such an area to have room to act in.
    auto* content = find<Text>(root, "Txt_Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getString(), "Line one\nline two");
    EXPECT_EQ(content->getFontName(), "fonts/font_1.ttf");
    EXPECT_EQ(content->getFontSize(), 30);
    EXPECT_EQ(content->getTextColor(), (Color4B{0x11, 0x22, 0x33, 0x44}));
    EXPECT_TRUE(content->hasOutline());
    EXPECT_EQ(content->getOutlineColor(), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(content->getOutlineWidth(), 2);
    EXPECT_EQ(content->getTextHorizontalAlignment(), TextHAlign::Right);
    EXPECT_EQ(content->getTextVerticalAlignment(), TextVAlign::Bottom);
    EXPECT_FALSE(content->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(content->getContentSize(), Size(300, 120));
    EXPECT_EQ(content->getLabel()->getDimensions(), Size(300, 120));
    // Without a fixed area the label dimensions are 0 by 0, meaning no limit, and the text takes
    // its natural size.
    auto* plain = find<Text>(root, "Txt_Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(plain->getLabel()->getDimensions(), Size(0, 0));
    EXPECT_FALSE(plain->hasOutline());

    // The size follows from the glyph cells: "+25" is three characters of width 10, so 30 wide,
    // and one cell of 16 high. The first character is '+', so the sign has a cell in the strip as
    // well as the digits.
    auto* diamond = find<TextAtlas>(root, "Txt_Diamond");
    ASSERT_NE(diamond, nullptr);
    EXPECT_EQ(diamond->getString(), "+25");
    EXPECT_EQ(diamond->getStripImage(), "imgs/digits.png");
    EXPECT_EQ(diamond->getItemWidth(), 10);
    EXPECT_EQ(diamond->getItemHeight(), 16);
    EXPECT_EQ(diamond->getFirstChar(), '+');
    EXPECT_EQ(diamond->getContentSize(), Size(30, 16));

    // The bar keeps its full 50 by 10 size at 40 percent; the percentage does not shrink the
    // widget itself.
    auto* energy = find<LoadingBar>(root, "LoadingBar_Energy");
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ(energy->getTexturePath(), "imgs/bar.png");
    EXPECT_EQ(energy->getPercent(), 40);
    EXPECT_EQ(energy->getDirection(), LoadingBar::Direction::Right);
    EXPECT_EQ(energy->getContentSize(), Size(50, 10));

    auto* birds = find<ListView>(root, "ListView_Birds");
    ASSERT_NE(birds, nullptr);
    EXPECT_EQ(birds->getContentSize(), Size(200, 300));
    EXPECT_EQ(birds->getPosition(), Vec2(20, 30));
    EXPECT_EQ(birds->getDirection(), ListView::Direction::Horizontal);
    EXPECT_EQ(birds->getGravity(), ListView::Gravity::End);
    EXPECT_EQ(birds->getItemsMargin(), 6);
    EXPECT_FALSE(birds->isScrollBarEnabled());
    EXPECT_EQ(birds->getBackgroundColor(), (Color3B{0, 0xff, 0}));
    // Asserted, not just expected, because the lines below index into the items.
    ASSERT_EQ(birds->getItems().size(), 2u);
    EXPECT_EQ(birds->getItem(0)->getName(), "Panel_Item");
    EXPECT_TRUE(birds->getItem(0)->isTouchEnabled());
    EXPECT_EQ(birds->getItem(1)->getTag(), 2);
    // The list places its own items. With a margin of 6, a start at 56 means the first item and
    // its space end at 50.
    EXPECT_EQ(birds->getItem(1)->getPosition(), Vec2(56, 0));
    auto* sel = find<ImageView>(root, "Img_SelBox");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->getPositionType(), Widget::PositionType::Percent);
    EXPECT_EQ(sel->getPosition(), Vec2(25, 25));

    // Here a percent size is stored next to an absolute one. The size type is Absolute, so 10 by
    // 20 is used, and the fractions 0.25 and 0.5 are kept without having any effect.
    auto* sized = root->findByName("Panel_Sized");
    ASSERT_NE(dynamic_cast<Widget*>(sized), nullptr);
    auto* sizedW = static_cast<Widget*>(sized);
    EXPECT_EQ(sizedW->getSizeType(), Widget::SizeType::Absolute);
    EXPECT_EQ(sizedW->getSizePercent(), Vec2(0.25f, 0.5f));
    EXPECT_EQ(sizedW->getContentSize(), Size(10, 20));

    // A clone of the loaded tree carries the same properties.
    auto copy = root->clone();
    // Finding the text by name in the copy already proves that names and nesting were cloned; the
    // string and colour are then compared with the source.
    auto* copyText = find<Text>(copy, "Txt_Content");
    ASSERT_NE(copyText, nullptr);
    EXPECT_EQ(copyText->getString(), content->getString());
    EXPECT_EQ(copyText->getTextColor(), content->getTextColor());
    // List items are held by the list, so a clone has to carry them over too. The count would drop
    // to 0 if only the list itself were copied.
    EXPECT_EQ(find<ListView>(copy, "ListView_Birds")->getItems().size(), 2u);
}

// Each kind of unusable input must end the same way: a null result, no exception, and one log line
// naming the source.
TEST_F(LayoutTest, BadFilesGiveNullAndOneLogLine) {
    struct Case {
        const char* what;
        std::string xml;
    };
    // The binary case passes its length of 5 explicitly. Built from the bare literal, the string
    // would stop at the leading zero byte and merely repeat the empty case. The last two cases are
    // well-formed XML that still yields no widget.
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "this is not a layout"},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5)},
        {"unclosed element", "<layout><Panel></layout>"},
        {"wrong root", "<screen><Panel/></screen>"},
        {"no widget", "<layout version=\"1\"/>"},
        {"only an unknown widget", "<layout><Sprite name=\"x\"/></layout>"},
    };
    for (const Case& c : cases) {
        // Cleared in each round, since the count of one below applies to a single read.
        logLines.clear();
        EXPECT_EQ(LayoutReader::loadFromString(c.xml, "ui/Bad.csb"), nullptr) << c.what;
        EXPECT_EQ(logLines.size(), 1u) << c.what;
        // The second argument is just a label for messages here, as the XML comes from memory. It
        // has to appear in the line so that a bad layout can be traced.
        EXPECT_TRUE(anyLineHas(logLines, "ui/Bad.csb")) << c.what;
    }
    // A file that cannot be opened follows the same rule as one that cannot be read: null and one
    // line with the path.
    logLines.clear();
    EXPECT_EQ(LayoutReader::load("ui/Missing.csb"), nullptr);
    // Asserted because the next line reads element 0.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("ui/Missing.csb"), std::string::npos);
}

// Widgets nested beyond any screen's need are a damaged or hostile file: reading (and later
// drawing or freeing) such a tree would run out of stack.
TEST_F(LayoutTest, NestingDeeperThanTheLimitRefusesTheFile) {
    const auto nested = [](int levels) {
        std::string xml = "<layout>\n";
        for (int i = 0; i < levels; ++i) {
            xml += "<Panel name=\"P" + std::to_string(i + 1) + "\">";
        }
        for (int i = 0; i < levels; ++i) {
            xml += "</Panel>";
        }
        return xml + "\n</layout>";
    };
    struct Case {
        int levels;
        bool loads;
    };
    // The first two cases sit on either side of the limit, so an error of one in the level count
    // fails one of them. The third is deep enough that a reader recursing through the whole chain
    // before refusing would exhaust the stack.
    const Case cases[] = {
        {64, true},  // the documented limit; the top widget is level 1
        {65, false},
        {200000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        logLines.clear();
        auto root = LayoutReader::loadFromString(nested(c.levels), "ui/Deep.csb");
        if (c.loads) {
            ASSERT_NE(root, nullptr);
            // The innermost panel must be there, for example P64, which shows that the tree was
            // not silently cut short.
            EXPECT_NE(root->findByName("P" + std::to_string(c.levels)), nullptr);
            EXPECT_TRUE(logLines.empty());
        } else {
            EXPECT_EQ(root, nullptr);
            // One line for the whole file, not one for each level past the limit.
            ASSERT_EQ(logLines.size(), 1u);
            EXPECT_TRUE(anyLineHas(logLines, "ui/Deep.csb:2: widgets nested deeper than"))
                << logLines[0];
        }
    }
}

TEST_F(LayoutTest, UnknownPartsAreSkippedOneLineEach) {
    const std::string xml = R"(<layout>
  <Panel name="root" size="100,100" wobble="3">
    <Sprite name="Spr_Lost"><Image name="Img_Lost"/></Sprite>
    <Image name="Img_Kept" image="imgs/icon.png" tag="abc" scale="big" visible="yes"
           opacity="300" color="red" anchor="0.5" size="-1,2" positionType="relative"/>
    <Image name="Img_Edge" tag="12px" opacity="256" scale="1.5x" rotation="2 "/>
    <Image name="Img_After"/>
  </Panel>
  <Panel name="second"/>
</layout>)";
    auto root = LayoutReader::loadFromString(xml, "ui/Odd.csb");
    ASSERT_NE(root, nullptr);
    // When there are several top widgets the first one is used. The second is dropped with a
    // message, not treated as an error for the file.
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->findByName("Spr_Lost"), nullptr);
    // An unknown element takes its children with it: Img_Lost is a known kind, yet it is gone too,
    // and the pair costs one log line.
    EXPECT_EQ(root->findByName("Img_Lost"), nullptr);
    // The sibling after the skipped parts shows that reading goes on past them.
    EXPECT_NE(root->findByName("Img_After"), nullptr);
    auto* kept = find<ImageView>(root, "Img_Kept");
    ASSERT_NE(kept, nullptr);
    // Bad values leave the defaults.
    EXPECT_EQ(kept->getTag(), kInvalidTag);
    // The defaults checked here come from the widget, not the reader: a refused value is not
    // applied at all. An anchor with one number and a size with a negative width are refused
    // whole, not half used.
    EXPECT_EQ(kept->getScaleX(), 1);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_EQ(kept->getOpacity(), 255);
    EXPECT_EQ(kept->getColor(), Color3B::white());
    EXPECT_EQ(kept->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(kept->getContentSize(), Size(10, 8));
    EXPECT_EQ(kept->getPositionType(), Widget::PositionType::Absolute);
    // Just past the edge: a number with a unit after it, one more than a byte holds. Spaces
    // around a number are fine.
    auto* edge = find<ImageView>(root, "Img_Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getTag(), kInvalidTag);
    EXPECT_EQ(edge->getOpacity(), 255);
    EXPECT_EQ(edge->getScaleX(), 1);
    // "2 " with a trailing space reads as 2 and has no entry in the list of expected messages.
    EXPECT_EQ(edge->getRotation(), 2);

    // One entry for each line: the root's unknown attribute, the sprite, eight for Img_Kept, three
    // for Img_Edge and one for the second top widget, 14 in all.
    const char* expected[] = {"wobble",         "<Sprite>",
                              "tag=\"abc\"",    "scale=\"big\"",
                              "visible",        "opacity",
                              "color=\"red\"",  "anchor",
                              "size",           "positionType",
                              "tag=\"12px\"",   "opacity=\"256\"",
                              "scale=\"1.5x\"", "more than one top widget"};
    // The exact count is needed beside the substring checks. A loose part such as "opacity" also
    // matches the line for opacity="256", so a missing message could hide behind another one.
    EXPECT_EQ(logLines.size(), std::size(expected));
    for (const char* part : expected) {
        EXPECT_TRUE(anyLineHas(logLines, part)) << part;
    }
    // Lines name the file and the line of the element.
    EXPECT_TRUE(anyLineHas(logLines, "ui/Odd.csb:3: unknown element <Sprite>"));
    EXPECT_TRUE(anyLineHas(logLines, "ui/Odd.csb:4:"));
}

TEST_F(LayoutTest, LookupByNameIsDepthFirstFirstMatch) {
    // Both names occur twice, once nested and once directly under the root, with tags telling the
    // copies apart.
    const std::string xml = R"(<layout><Panel name="root">
  <Panel name="A"><Panel name="Target" tag="1"/></Panel>
  <Panel name="Target" tag="2"/>
  <Panel name="B" zOrder="-1"><Panel name="Other" tag="3"/></Panel>
  <Panel name="Other" tag="4"/>
</Panel></layout>)";
    auto root = LayoutReader::loadFromString(xml, "lookup");
    ASSERT_NE(root, nullptr);
    // The subtree of A is searched to its end before A's next sibling, so the nested Target with
    // tag 1 comes before the shallower one with tag 2. For Other, B has z-order -1 and is sorted
    // to the front, so its child is found first.
    EXPECT_EQ(root->findByName("Target")->getTag(), 1);
    // Children are kept in z-order, so a lower z-order is searched first.
    EXPECT_EQ(root->findByName("Other")->getTag(), 3);
    EXPECT_EQ(root->findByName("Nothing"), nullptr);
}

TEST_F(LayoutTest, ARootInPercentFillsWhatItIsAddedTo) {
    // The root has a percent size and no absolute one, so it depends wholly on its parent. The
    // last two widgets differ just in sizeType.
    const std::string xml = R"(<layout>
  <Panel name="Panel_Content" percentSize="1,1">
    <Widget name="Panel_Diamond" percentPosition="0.1,0.9" anchor="0.5,0.5" size="20,20"/>
    <Widget name="Both" size="30,40" percentSize="0.5,0.5"/>
    <Widget name="BothAsPercent" size="30,40" percentSize="0.5,0.5" sizeType="percent"/>
  </Panel>
</layout>)";
    auto root = LayoutReader::loadFromString(xml, "fill");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getContentSize(), Size(0, 0));  // nothing to fill yet
    // Joining the scene gives the root a parent to measure against, and the change must reach its
    // children as well: Panel_Diamond moves to 0.1 x 640 = 64 and 0.9 x 960 = 864.
    scene->addChild(root);
    EXPECT_EQ(root->getContentSize(), Size(640, 960));
    EXPECT_EQ(root->findByName("Panel_Diamond")->getPosition(), Vec2(64, 864));
    // Percent only when only percentSize is given, or sizeType says so.
    EXPECT_EQ(root->findByName("Both")->getContentSize(), Size(30, 40));
    // Half of 640 by 960. The 30 by 40 in the same element is passed over because sizeType asks
    // for percent.
    EXPECT_EQ(root->findByName("BothAsPercent")->getContentSize(), Size(320, 480));
}

TEST_F(LayoutTest, ClonedTemplatesAreIndependent) {
    auto node = LayoutReader::load("barrier.csb");
    ASSERT_NE(node, nullptr);
    // The template is borrowed from node's tree and never added to the scene; clones are made from
    // it while node keeps it alive.
    auto* tmpl = dynamic_cast<Widget*>(node->findByName("Panel_Barrier"));
    ASSERT_NE(tmpl, nullptr);
    auto board = Widget::create();
    std::vector<std::shared_ptr<Widget>> barriers;
    // Tags run from 1 and indexes from 0, so barriers[1] carries tag 2, which the last check
    // depends on.
    for (int i = 0; i < 3; ++i) {
        auto b = tmpl->clone();
        b->setTag(i + 1);
        b->setPosition(Vec2(100.0f * i, 0));
        board->addChild(b);
        barriers.push_back(b);
    }
    scene->addChild(board);
    auto* count = dynamic_cast<TextAtlas*>(barriers[1]->findByName("Txt_Count"));
    ASSERT_NE(count, nullptr);
    // Changing one clone must reach neither the template nor a sister clone; both still read "1"
    // below.
    count->setString("4");
    EXPECT_EQ(count->getPosition(), Vec2(45, 45));
    EXPECT_EQ(dynamic_cast<TextAtlas*>(tmpl->findByName("Txt_Count"))->getString(), "1");
    EXPECT_EQ(dynamic_cast<TextAtlas*>(barriers[2]->findByName("Txt_Count"))->getString(), "1");
    // The board holds the very object that was added, with the tag set on that clone.
    EXPECT_EQ(board->getChildByTag(2), barriers[1].get());
}

TEST_F(LayoutTest, NewElementKindsCanBeRegistered) {
    // An element kind is a name with a function that makes the widget, followed by a second entry
    // that may be null. The layout below can then use <TestHost> like a built-in element.
    LayoutReader::registerElement(
        "TestHost", {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                         // The length of the file attribute is stored as the tag, to prove that
                         // the function saw the value: "particle/a.plist" has 16 characters.
                         auto w = Widget::create();
                         // A host reads its own attributes; the common ones come for free.
                         w->setTag(static_cast<int>(a.text("file").value_or("").size()));
                         return w;
                     },
                     nullptr});
    auto root = LayoutReader::loadFromString(
        R"(<layout><Panel name="Panel_Day1"><TestHost name="Particle_1" file="particle/a.plist" visible="false"/></Panel></layout>)",
        "host");
    ASSERT_NE(root, nullptr);
    auto* host = root->findByName("Particle_1");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getTag(), 16);
    // The function never reads visible; the reader applies such common attributes to the widget it
    // returns.
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(logLines.empty());
}

// An image that cannot be found costs the picture, not the widget, so code that looks widgets up
// by name keeps working. Both widgets use the same path, which is why one line is enough.
TEST_F(LayoutTest, MissingImagesLeaveTheWidgetInPlace) {
    auto root = LayoutReader::loadFromString(
        R"(<layout><Panel name="root"><Image name="Img_Gone" image="imgs/gone.png"/><Button name="Btn_Gone" normal="imgs/gone.png"/></Panel></layout>)",
        "gone");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->findByName("Img_Gone"), nullptr);
    EXPECT_NE(root->findByName("Btn_Gone"), nullptr);
    EXPECT_EQ(logLines.size(), 1u);  // the texture cache reports a path once
}

#include "engine/particles/ParticleSystem.h"
#include "engine/ui/ParticleView.h"

// A layout can host a particle effect; a clone runs an effect of its own.
TEST(LayoutParticle, HostsAnEffectAndClonesIt) {
    auto& files = perch::FileUtils::instance();
    // FileUtils is one instance shared by the whole test program, so the old paths are saved to be
    // put back.
    const auto saved = files.getSearchPaths();
    files.setSearchPaths({std::string(BRAMBLE_TEST_DATA) + "/particles"});
    auto root = perch::LayoutReader::loadFromString(
        R"(<layout><Panel name="Panel_Root" size="200,200">
             <Particle name="Particle_1" file="gravity.plist" position="100,100" size="40,40"/>
             <Particle name="Particle_2" file="missing.plist"/>
           </Panel></layout>)",
        "inline");
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would leave the changed paths to the tests that follow.
    files.setSearchPaths(saved);
    ASSERT_TRUE(root);
    auto* view = dynamic_cast<perch::ParticleView*>(root->findByName("Particle_1"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getParticleSystem(), nullptr);
    // The effect sits at the middle of its own widget, half of 40 by 40, in that widget's
    // coordinates. The 100, 100 in the layout moves the widget, not the effect inside it.
    EXPECT_EQ(view->getParticleSystem()->getPosition(), perch::Vec2(20, 20));
    // A missing effect file leaves an empty host in the tree, so callers have to check
    // getParticleSystem for null.
    auto* empty = dynamic_cast<perch::ParticleView*>(root->findByName("Particle_2"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getParticleSystem(), nullptr);

    // The paths are in place again while cloning, so that a file the copy opens by its bare name
    // can be found.
    files.setSearchPaths({std::string(BRAMBLE_TEST_DATA) + "/particles"});
    auto copy = root->clone();
    files.setSearchPaths(saved);
    auto* copied = dynamic_cast<perch::ParticleView*>(copy->findByName("Particle_1"));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->getParticleSystem(), nullptr);
    // Two different objects: sharing one effect would tie the copy to its source.
    EXPECT_NE(copied->getParticleSystem(), view->getParticleSystem());
    EXPECT_EQ(copied->getParticleFile(), "gravity.plist");
}

// A backdrop drawn to cover its panel keeps its shape: the image's middle band shows, cut at
// the sides of a tall panel or the top and bottom of a wide one; stretched it shows whole.
TEST_F(LayoutTest, ACoveringBackgroundShowsTheMiddleOfItsImage) {
    auto root = LayoutReader::loadFromString(
        R"(<layout><Panel name="root" size="100,100">
             <Panel name="Panel_Tall" size="200,400" bgImage="imgs/frame.png" bgFit="cover"/>
             <Panel name="Panel_Wide" size="400,100" bgImage="imgs/frame.png" bgFit="cover"/>
             <Panel name="Panel_Plain" size="400,100" bgImage="imgs/frame.png"/>
             <Panel name="Panel_Bad" size="400,100" bgImage="imgs/frame.png" bgFit="tile"/>
           </Panel></layout>)",
        "fit");
    ASSERT_NE(root, nullptr);
    // frame.png is square.
    const struct {
        const char* name;
        Panel::ImageFit fit;
        Rect region;
    } cases[] = {
        {"Panel_Tall", Panel::ImageFit::Cover, Rect(0.25f, 0, 0.5f, 1)},
        {"Panel_Wide", Panel::ImageFit::Cover, Rect(0, 0.375f, 1, 0.25f)},
        {"Panel_Plain", Panel::ImageFit::Stretch, Rect(0, 0, 1, 1)},
        {"Panel_Bad", Panel::ImageFit::Stretch, Rect(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        auto* panel = find<Panel>(root, c.name);
        ASSERT_NE(panel, nullptr) << c.name;
        // Panel_Plain gives no fit and Panel_Bad an unknown one; both must come out as Stretch
        // with the whole image showing.
        EXPECT_EQ(panel->getBackgroundImageFit(), c.fit) << c.name;
        const Rect r = panel->backgroundImageRegion();
        EXPECT_NEAR(r.minX(), c.region.minX(), 1e-5) << c.name;
        EXPECT_NEAR(r.minY(), c.region.minY(), 1e-5) << c.name;
        EXPECT_NEAR(r.size.width, c.region.size.width, 1e-5) << c.name;
        EXPECT_NEAR(r.size.height, c.region.size.height, 1e-5) << c.name;
    }
    // The unknown word is reported once and reads as the default.
    EXPECT_TRUE(anyLineHas(logLines, "bgFit")) << (logLines.empty() ? "" : logLines.front());
    // A clone keeps the fit.
    auto copy = find<Panel>(root, "Panel_Wide")->clone();
    // clone returns the base type, so the copy is cast back before the fit can be read.
    EXPECT_EQ(dynamic_cast<Panel*>(copy.get())->getBackgroundImageFit(), Panel::ImageFit::Cover);
}
