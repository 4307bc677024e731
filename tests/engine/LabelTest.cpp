#include <SDL_ttf.h>

#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "engine/text/Label.h"
#include "engine/text/LineBreak.h"
#include "support/RenderFixture.h"

using perch::AtlasLabel;
using perch::Color4B;
using perch::Label;
using perch::Rect;
using perch::Size;
using perch::TextHAlign;
using perch::TextVAlign;
using perch::Vec2;
using testing_support::colorNear;

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Debian's CJK fallback font; the Chinese case runs where it is installed.
const std::string kCjkFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

class LabelTest : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ASSERT_TRUE(std::filesystem::exists(kFont)) << "install fonts-dejavu-core";
    }
    void captureLog() {
        perch::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    std::vector<std::string> lines;
};

TEST_F(LabelTest, MeasuresItsText) {
    auto label = Label::create("Hello", kFont, 24);
    const Size s = label->getContentSize();
    EXPECT_GT(s.width, 30);
    EXPECT_GT(s.height, 20);
    EXPECT_LT(s.height, 40);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_EQ(label->getTexture()->width(), static_cast<int>(s.width));
    EXPECT_EQ(label->getTexture()->height(), static_cast<int>(s.height));

    const float shortWidth = s.width;
    label->setString("Hello, world");
    EXPECT_GT(label->getContentSize().width, shortWidth);
    label->setFontSize(48);
    EXPECT_GT(label->getContentSize().height, 1.8f * s.height);

    // Empty: nothing to draw, but a line's height for layouts.
    label->setString("");
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_GT(label->getContentSize().height, 0);
}

TEST_F(LabelTest, OutlineGrowsTheTextByItsWidthOnEverySide) {
    auto plain = Label::create("Score 120", kFont, 30);
    auto outlined = Label::create("Score 120", kFont, 30);
    outlined->enableOutline({0, 0, 0, 255}, 3);
    EXPECT_TRUE(outlined->hasOutline());
    const Size a = plain->getContentSize();
    const Size b = outlined->getContentSize();
    EXPECT_NEAR(b.width, a.width + 6, 1);
    EXPECT_NEAR(b.height, a.height + 6, 1);
    outlined->disableOutline();
    EXPECT_EQ(outlined->getContentSize(), a);
}

// Outlined and plain text of one font and size keep fonts of their own, so making one never
// changes how the other comes out (and outlined captions made on every move render quickly).
TEST_F(LabelTest, OutlinedAndPlainTextShareNoFontState) {
    auto before = Label::create("Score 120", kFont, 30);
    const Size plain = before->getContentSize();
    for (int width : {2, 3, 2}) {
        auto outlined = Label::create("+12", kFont, 30);
        outlined->enableOutline({0, 0, 0, 255}, width);
        auto again = Label::create("+12", kFont, 30);
        outlined->enableOutline({0, 0, 0, 255}, width);
        EXPECT_NEAR(outlined->getContentSize().height, again->getContentSize().height + 2 * width,
                    1);
        auto after = Label::create("Score 120", kFont, 30);
        EXPECT_EQ(after->getContentSize(), plain) << width;
    }
    EXPECT_EQ(perch::FontCache::instance().size(), 3u);  // plain, outline 2, outline 3
}

TEST_F(LabelTest, OutlineIsDrawnUnderTheFill) {
    scene->addChild(perch::ColorLayer::create({0, 0, 255, 255}));
    // A full block: fill in the middle, outline colour at its rim.
    auto label = Label::create("\u2588", kFont, 400);
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({255, 0, 0, 255}, 30);
    label->setPosition(320, 480);
    scene->addChild(label);
    const auto frame = drawFrame();
    const Rect r = label->getTextRect();

    const Vec2 origin = label->convertToWorldSpace({0, 0});
    const Vec2 centre = origin + Vec2(r.minX() + r.size.width / 2, r.minY() + r.size.height / 2);
    EXPECT_TRUE(colorNear(probe(frame, centre), {255, 255, 255, 255}));
    // The outline's rim (30 points wide) at the left edge, the background beyond it.
    const float left = origin.x + r.minX();
    EXPECT_TRUE(colorNear(probe(frame, {left + 15, centre.y}), {255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(probe(frame, {left - 20, centre.y}), {0, 0, 255, 255}));
}

struct AlignCase {
    const char* name;
    TextHAlign h;
    TextVAlign v;
    float expectX;  // 0 = left, 0.5 = centred, 1 = right: fraction of the free space
    float expectY;  // fraction of the free space from the bottom
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelAlign : public LabelTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LabelAlign, TextSitsInsideItsArea) {
    const AlignCase& c = GetParam();
    auto label = Label::create("Go", kFont, 24);
    label->setDimensions({300, 100});
    label->setAlignment(c.h, c.v);
    EXPECT_EQ(label->getContentSize(), Size(300, 100));
    const Rect r = label->getTextRect();
    ASSERT_GT(r.size.width, 0);
    EXPECT_NEAR(r.minX(), c.expectX * (300 - r.size.width), 1);
    EXPECT_NEAR(r.minY(), c.expectY * (100 - r.size.height), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelAlign,
    ::testing::Values(AlignCase{"leftTop", TextHAlign::Left, TextVAlign::Top, 0, 1},
                      AlignCase{"centre", TextHAlign::Center, TextVAlign::Center, 0.5f, 0.5f},
                      AlignCase{"rightBottom", TextHAlign::Right, TextVAlign::Bottom, 1, 0},
                      AlignCase{"rightTop", TextHAlign::Right, TextVAlign::Top, 1, 1},
                      AlignCase{"leftCentre", TextHAlign::Left, TextVAlign::Center, 0, 0.5f}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST_F(LabelTest, DrawsWhereItsTextRectSays) {
    // Two full blocks, right and bottom in a 400 x 300 area whose corner is at (100, 100).
    auto label = Label::create("\u2588\u2588", kFont, 120);
    label->setDimensions({400, 300});
    label->setAlignment(TextHAlign::Right, TextVAlign::Bottom);
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    label->setTextColor({255, 255, 0, 255});
    scene->addChild(label);
    const auto frame = drawFrame();
    const Rect r = label->getTextRect();

    const Vec2 inText =
        Vec2(100, 100) + Vec2(r.minX() + r.size.width / 2, r.minY() + r.size.height / 2);
    EXPECT_TRUE(colorNear(probe(frame, inText), {255, 255, 0, 255}));
    EXPECT_TRUE(colorNear(probe(frame, {125, 375}), {0, 0, 0, 255})) << "top left of the area";
}

TEST_F(LabelTest, WrapsInsideTheAreaWidth) {
    const std::string text = "A rather long sentence that cannot fit on one line";
    auto single = Label::create(text, kFont, 24);
    auto wrapped = Label::create(text, kFont, 24);
    wrapped->setDimensions({200, 0});
    const Rect r = wrapped->getTextRect();
    EXPECT_GT(single->getContentSize().width, 200);
    EXPECT_LE(r.size.width, 200);
    EXPECT_GT(r.size.height, 2.5f * single->getContentSize().height);
    // Width from the area, height from the text.
    EXPECT_EQ(wrapped->getContentSize(), Size(200, r.size.height));
}

// Every character one unit wide (a UTF-8 lead byte starts a character).
float countCharacters(const std::string& s) {
    float n = 0;
    for (unsigned char c : s) {
        n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
    }
    return n;
}

TEST(LineBreakTest, BreaksByTheRulesOfTheTextsScript) {
    struct Case {
        const char* text;
        float width;
        const char* lines;
        const char* what;
    };
    const Case cases[] = {
        {"short", 10, "short", "fits: unchanged"},
        {"one two three", 7, "one two\nthree", "Latin breaks at a space, which goes"},
        {"one   two", 4, "one\ntwo", "all the spaces at a break go"},
        {"unbreakable word", 5, "unbreakable\nword", "a word wider than the line stays whole"},
        {"ab\ncd ef", 3, "ab\ncd\nef", "newlines stay"},
        {"开朗的小雏鸟", 4, "开朗的小\n雏鸟", "Chinese breaks between any two characters"},
        {"随时准备蹦跳。", 6, "随时准备蹦\n跳。", "no line starts with 。: its character goes too"},
        {"你好，世界", 2, "你\n好，\n世界", "nor with ，"},
        {"好！？走", 2, "好！？\n走", "a run of closers stays with the character before"},
        {"他说「走」", 3, "他说\n「走」", "no line ends with 「"},
        {"看《书》吧", 2, "看\n《书》\n吧", "《 goes with what it opens, 》 with what it closes"},
        {"钻石（10）", 3, "钻石\n（10）", "（ stays with the number"},
        {"Tap 继续吧", 5, "Tap 继\n续吧", "Latin and Chinese mixed"},
        {"Hi, there.", 3, "Hi,\nthere.", "Latin punctuation stays at the end of its word"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(perch::breakLines(c.text, c.width, countCharacters), c.lines) << c.what;
    }
}

TEST_F(LabelTest, ChineseClosingPunctuationNeverStartsALine) {
    if (!std::filesystem::exists(kCjkFont)) {
        GTEST_SKIP() << "install fonts-droid-fallback";
    }
    // Pip's description at the width that used to leave its "。" alone.
    const std::string text = "开朗的小雏鸟，随时准备蹦跳。";
    auto whole = Label::create(text, kCjkFont, 24);
    auto wrapped = Label::create(text, kCjkFont, 24);
    const float oneLine = whole->getContentSize().width;
    wrapped->setDimensions({oneLine - 2, 0});
    EXPECT_GT(wrapped->getTextRect().size.height, 1.8f * whole->getContentSize().height);
    EXPECT_LE(wrapped->getTextRect().size.width, oneLine - 2);
}

TEST_F(LabelTest, NewlinesBreakLinesWithoutAnArea) {
    auto one = Label::create("Line", kFont, 24);
    auto two = Label::create("Line\nLine", kFont, 24);
    EXPECT_NEAR(two->getContentSize().width, one->getContentSize().width, 1);
    EXPECT_GT(two->getContentSize().height, 1.8f * one->getContentSize().height);
}

TEST_F(LabelTest, MissingFontLeavesAnEmptyLabelAndOneLogLine) {
    captureLog();
    auto label = Label::create("Hello", "fonts/no_such_font.ttf", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    label->setString("Still nothing");
    label->setDimensions({100, 40});
    EXPECT_EQ(label->getContentSize(), Size(100, 40));
    scene->addChild(label);
    drawFrame();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no_such_font.ttf"), std::string::npos);

    // Not a font at all: the same, once.
    const std::string junk = writePng("junk.ttf", 2, 2, [](int, int) { return Color4B{}; });
    auto other = Label::create("Hello", junk, 24);
    other->setString("Again");
    EXPECT_EQ(other->getTexture(), nullptr);
    EXPECT_EQ(lines.size(), 2u);
}

// Sizes from a hostile or mistaken layout must not reach the font library as they are: a glyph
// millions of points tall, or an outline as wide, crashes it or takes gigabytes for one label.
TEST_F(LabelTest, ExtremeSizesAndOutlinesAreClampedWithOneLogLineEach) {
    captureLog();
    struct Case {
        float fontSize;
        int outline;
        size_t lines;
    };
    const Case cases[] = {
        {1e6f, 0, 1},
        {24, 1000000, 1},
        {3000, 3000, 2},
        {Label::kMaxFontSize, Label::kMaxOutlineWidth, 0},
        {std::numeric_limits<float>::infinity(), 0, 1},
        {std::numeric_limits<float>::quiet_NaN(), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontSize << " / " << c.outline);
        lines.clear();
        auto label = Label::create("Hi", kFont, c.fontSize);
        label->enableOutline({0, 0, 0, 255}, c.outline);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_LE(label->getFontSize(), Label::kMaxFontSize);
        EXPECT_GE(label->getFontSize(), 1);
        EXPECT_LE(label->getOutlineWidth(), Label::kMaxOutlineWidth);
        ASSERT_NE(label->getTexture(), nullptr);
        // Two letters at the largest size with the widest outline stay a modest picture.
        EXPECT_LE(label->getTexture()->width(), 2048);
        EXPECT_LE(label->getTexture()->height(), 2048);
        // Setting the same value again says nothing more.
        label->setFontSize(c.fontSize);
        label->enableOutline({0, 0, 0, 255}, c.outline);
        EXPECT_EQ(lines.size(), c.lines);
    }
}

TEST_F(LabelTest, RendersOnlyWhenTextOrStyleChanges) {
    auto label = Label::create("Energy", kFont, 24);
    scene->addChild(label);
    EXPECT_EQ(label->getRenderCount(), 1);
    const auto first = label->getTexture();
    advance(0.5);  // 30 frames drawn
    EXPECT_EQ(label->getRenderCount(), 1);
    EXPECT_EQ(label->getTexture(), first);

    label->setString("Energy");    // unchanged
    label->setColor({255, 0, 0});  // node tint, applied when drawing
    label->setOpacity(100);
    EXPECT_EQ(label->getRenderCount(), 1);

    label->setString("Energy!");
    label->setTextColor({0, 255, 0, 255});
    EXPECT_EQ(label->getRenderCount(), 3);
    EXPECT_EQ(perch::FontCache::instance().size(), 1u);
}

TEST_F(LabelTest, TextColourAndNodeTintBothShow) {
    auto label = Label::create("\u2588", kFont, 300);
    label->setPosition(320, 480);
    label->setTextColor({0, 255, 255, 255});
    scene->addChild(label);
    EXPECT_TRUE(colorNear(probe(drawFrame(), {325, 485}), {0, 255, 255, 255}));
    label->setColor({255, 0, 255});
    EXPECT_TRUE(colorNear(probe(drawFrame(), {325, 485}), {0, 0, 255, 255}));
}

TEST_F(LabelTest, ChineseTextWithAFontThatHasIt) {
    if (!std::filesystem::exists(kCjkFont)) {
        GTEST_SKIP() << "no CJK font installed";
    }
    auto label = Label::create("\u4f60\u597d", kCjkFont, 40);  // two square glyphs
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_NEAR(label->getContentSize().width, 80, 8);
    TTF_Font* font = perch::FontCache::instance().get(kCjkFont, 40);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, 0x4f60));
}

class AtlasLabelTest : public LabelTest {
protected:
    // Ten 8 x 12 cells; cell i is grey level 20 * (i + 1), with alpha.
    std::string strip() {
        return writePng("digits.png", 80, 12, [](int x, int) {
            const auto v = static_cast<uint8_t>(20 * (x / 8 + 1));
            return Color4B{v, v, v, 255};
        });
    }
};

TEST_F(AtlasLabelTest, SizeIsCountTimesItemSize) {
    auto label = AtlasLabel::create("0123", strip(), 8, 12, '0');
    EXPECT_EQ(label->getContentSize(), Size(32, 12));
    label->setString("12345");
    EXPECT_EQ(label->getContentSize(), Size(40, 12));
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 12));
}

TEST_F(AtlasLabelTest, DrawsEachCharactersCellInOneCall) {
    auto label = AtlasLabel::create("90x2", strip(), 8, 12, '0');
    label->setAnchorPoint({0, 0});
    label->setPosition(0, 0);
    label->setScale(10);  // cells of 80 x 120 points: 8 x 12 pixels
    scene->addChild(label);
    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {40, 60}), {200, 200, 200, 255}));  // '9'
    EXPECT_TRUE(colorNear(probe(frame, {120, 60}), {20, 20, 20, 255}));    // '0'
    EXPECT_TRUE(colorNear(probe(frame, {200, 60}), {0, 0, 0, 255}));       // 'x': no cell
    EXPECT_TRUE(colorNear(probe(frame, {280, 60}), {60, 60, 60, 255}));    // '2'
    EXPECT_EQ(window->renderer().lastFrameStats().geometryCalls, 1u);
}

TEST_F(AtlasLabelTest, MissingStripDrawsNothing) {
    captureLog();
    auto label = AtlasLabel::create("12", "imgs/none.png", 8, 12, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(16, 12));
    scene->addChild(label);
    drawFrame();
    EXPECT_EQ(window->renderer().lastFrameStats().geometryCalls, 0u);
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace

// Captions such as the board's "+30" come back move after move: a label of the same text and
// style takes the picture already rendered, and any difference in style renders anew.
TEST_F(LabelTest, EqualLabelsShareOneRenderedPicture) {
    auto styled = [](const std::string& text, Color4B fill, int outline) {
        auto l = Label::create("", kFont, 46);
        l->setTextColor(fill);
        if (outline > 0) {
            l->enableOutline({40, 20, 0, 255}, outline);
        }
        l->setString(text);
        return l;
    };
    auto first = styled("+30", {255, 220, 90, 255}, 4);
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_EQ(first->getRenderCount(), 1);

    auto again = styled("+30", {255, 220, 90, 255}, 4);
    EXPECT_EQ(again->getRenderCount(), 0);
    EXPECT_EQ(again->getTexture(), first->getTexture());
    EXPECT_EQ(again->getContentSize(), first->getContentSize());
    EXPECT_EQ(again->getTextRect(), first->getTextRect());

    struct Case {
        const char* what;
        std::string text;
        Color4B fill;
        int outline;
    };
    const Case others[] = {
        {"other text", "+60", {255, 220, 90, 255}, 4},
        {"other fill", "+30", {255, 220, 91, 255}, 4},
        {"other outline width", "+30", {255, 220, 90, 255}, 5},
        {"no outline", "+30", {255, 220, 90, 255}, 0},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.what);
        auto other = styled(c.text, c.fill, c.outline);
        EXPECT_EQ(other->getRenderCount(), 1);
        EXPECT_NE(other->getTexture(), first->getTexture());
    }
    // Other outline colour, size and font file also render anew.
    auto brown = Label::create("", kFont, 46);
    brown->setTextColor({255, 220, 90, 255});
    brown->enableOutline({41, 20, 0, 255}, 4);
    brown->setString("+30");
    EXPECT_EQ(brown->getRenderCount(), 1);
    auto bigger = Label::create("+30", kFont, 47);
    auto plain = Label::create("+30", kFont, 46);
    EXPECT_NE(bigger->getTexture(), plain->getTexture());

    // The same text wrapped in an area is another picture.
    auto wide = Label::create("one two three four", kFont, 24);
    auto narrow = Label::create("one two three four", kFont, 24);
    narrow->setDimensions({80, 0});
    EXPECT_NE(narrow->getTexture(), wide->getTexture());
    EXPECT_GT(narrow->getTexture()->height(), wide->getTexture()->height());

    // A cleared cache renders again.
    perch::TextureCache::instance().clear();
    auto afterClear = styled("+30", {255, 220, 90, 255}, 4);
    EXPECT_EQ(afterClear->getRenderCount(), 1);
}

// The kept pictures stay within their budget, the least recently used going first, and a
// picture bigger than a quarter of it is never kept.
TEST_F(LabelTest, KeptTextPicturesStayWithinTheirBudget) {
    perch::TextureCache& cache = perch::TextureCache::instance();
    auto kept = Label::create("0", kFont, 200);
    const size_t each = static_cast<size_t>(kept->getTexture()->width()) *
                        static_cast<size_t>(kept->getTexture()->height()) * 4u;
    ASSERT_GT(each, 0u);
    for (int i = 1; i < 400; ++i) {
        Label::create(std::to_string(i), kFont, 200);
        if (i % 10 == 0) {
            // Used again now and then, so it stays while others go.
            EXPECT_EQ(Label::create("0", kFont, 200)->getRenderCount(), 0) << i;
        }
        EXPECT_LE(cache.textBytes(), perch::TextureCache::kTextBudgetBytes) << i;
    }
    EXPECT_LT(cache.textCount(), 399u);
    // The earliest ones not used since are gone.
    EXPECT_EQ(Label::create("1", kFont, 200)->getRenderCount(), 1);

    // Too big to keep: rendered each time, and the kept set is untouched.
    const size_t before = cache.textCount();
    auto huge = Label::create("WWWW", kFont, 500);
    ASSERT_NE(huge->getTexture(), nullptr);
    ASSERT_GT(static_cast<size_t>(huge->getTexture()->width()) *
                  static_cast<size_t>(huge->getTexture()->height()) * 4u,
              perch::TextureCache::kTextBudgetBytes / 4);
    EXPECT_EQ(Label::create("WWWW", kFont, 500)->getRenderCount(), 1);
    EXPECT_EQ(cache.textCount(), before);
}
