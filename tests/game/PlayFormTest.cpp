/*
 * Runs the play screen against its real content and checks what a player would notice: tile
 * colours, score, combo, sounds, bird position and the end of the game. A test calls open() to
 * build the form into the scene, lays out a board with paint() and putBird(), then taps through
 * move() and reads the form's state back. Delayed effects, such as the score display and the
 * game-over hand-over, are reached by calling advance(). Cells are written as (x, y) from the
 * bottom-left corner, while board pictures list the top row first. The engine's process-wide
 * services are swapped in SetUp() and put back in TearDown().
 */
#include "play/PlayForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextAtlas.h"
#include "forms/UIManager.h"
#include "play/PlayEffects.h"
#include "save/SaveManage.h"
#include "support/SettingsFixture.h"
#include "support/StageFixture.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

namespace {

// The macro has to reach the compiler as a string literal, since it is turned straight into a
// std::string.
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";
// Board size in tiles, so x runs from 0 to 6 and y from 0 to 8. Every picture given to paint()
// must match it.
constexpr int kW = 7;
constexpr int kH = 9;

// The play screen with its sounds and its hand-over to the game-over dialog written down.
class RecordingPlayForm : public PlayForm {
public:
    // Sound ids in the order they were asked for. move() empties the list before its tap, so a
    // test compares one tap at a time.
    std::vector<int> sounds;
    int gameOvers = 0;

    // Counts the call and then runs the real hand-over, so the tests see the form's true behaviour
    // as well as how often it happened.
    void showGameOver() override {
        ++gameOvers;
        PlayForm::showGameOver();
    }
    using PlayForm::placeBird;

protected:
    // The base version is not called, so a sound is only noted here and never reaches the audio
    // engine through this form.
    void playSound(RES_SOUND_ID id) override { sounds.push_back(id); }
};

struct Cell {
    int x;
    int y;
    bool operator==(const Cell&) const = default;
    // Orders by row first and column second, so (3, 1) comes before (1, 2). The tests sort both
    // sides with it before comparing.
    bool operator<(const Cell& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// Lets GoogleTest print a cell readably in failure messages. It has to stay in Cell's namespace to
// be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << "(" << c.x << ", " << c.y << ")";
}

// The shipped screen on a fresh 640 x 960 stage, with the game's own content, a settings file of
// its own and a fixed random sequence.
class PlayFormTest : public testing_support::StageFixture {
protected:
    // The old search paths are read before they are replaced, because TearDown() has to restore
    // them for the tests that follow in the same process.
    void SetUp() override {
        StageFixture::SetUp();
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({kRes});
        // The settings store is shared by the whole process, so whatever file it had open is
        // closed before it is pointed at this test's temporary one.
        perch::SettingsStore::instance().close();
        perch::SettingsStore::instance().open(dir_.file("settings.db"));
        previousAudio_ = perch::installAudio(std::make_unique<perch::SilentAudio>());
        // The sink captures this fixture, so it must be taken out again before the fixture is
        // destroyed; TearDown() does that.
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        // With a fixed seed, whatever is drawn from std::rand comes out the same on every run.
        std::srand(5);
    }

    // The form and the log sink go before the stage is torn down, and the earlier audio engine
    // returns only after it. The store is closed here so that its file is no longer open when the
    // temporary directory member is destroyed.
    void TearDown() override {
        play.reset();
        perch::resetLogSink();
        StageFixture::TearDown();
        perch::installAudio(std::move(previousAudio_));
        perch::SettingsStore::instance().close();
        perch::TextureCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    // Builds the screen into the running scene, as the game scene does.
    RecordingPlayForm& open() {
        // Each call replaces the fixture's form with a new one. A test that opens more than once
        // has to take the old form out of the scene itself.
        play = std::make_shared<RecordingPlayForm>();
        EXPECT_TRUE(play->init());
        scene->addChild(play, 1);
        EXPECT_NE(play->getMap(), nullptr);
        return *play;
    }

    // Needs a form with a loaded map: neither the form nor the map is checked for null here.
    TzTmxTile* tile(int x, int y) const { return play->getMap()->getTmxTileByDirect({x, y}); }

    // The board from a picture, top row first: '.' blank, '1' to '3' a colour, 'B' a blank tile
    // with a barrier of two hits.
    void paint(const std::vector<std::string>& rows) {
        // A failed ASSERT leaves only paint(), not the calling test, so a picture of the wrong
        // size is reported while the test carries on with the board as it was.
        ASSERT_EQ(rows.size(), static_cast<size_t>(kH));
        for (int r = 0; r < kH; ++r) {
            const std::string& row = rows[static_cast<size_t>(r)];
            ASSERT_EQ(row.size(), static_cast<size_t>(kW)) << row;
            for (int x = 0; x < kW; ++x) {
                // Turns the picture upside down: the first string, r = 0, becomes y = 8 and the
                // last, r = 8, becomes y = 0.
                TzTmxTile* t = tile(x, kH - 1 - r);
                const char c = row[static_cast<size_t>(x)];
                // The digit's value is the colour's number, so '2' gives colour 2. Every other
                // character, 'B' included, gives a blank tile.
                play->setTileColor(t, c >= '1' && c <= '3' ? static_cast<ETileColorType>(c - '0')
                                                           : ETileColorType_BLANK);
                // Set on every cell, also to 0, so that barriers from an earlier picture do not
                // survive a repaint. The bird is not moved by painting.
                play->setTileBarrier(t, c == 'B' ? 2 : 0);
            }
        }
    }

    // Puts the bird down without a landing, so the tile is not painted. placeBird is reachable
    // because RecordingPlayForm makes it public.
    void putBird(int x, int y) { play->placeBird(tile(x, y)); }

    // A finger on the tile's centre, through the real touch dispatch.
    void tap(int x, int y) {
        // The centre is taken in the tile's own space and converted to world space, so the tap
        // stays right wherever the panel sits on the stage.
        TzTmxTile* t = tile(x, y);
        const perch::Size& s = t->getContentSize();
        const perch::Vec2 p = t->convertToWorldSpace({s.width / 2, s.height / 2});
        // Both phases carry touch id 1, which makes them one finger going down and up.
        stage().events().dispatchTouch(perch::TouchPhase::Began, 1, p);
        stage().events().dispatchTouch(perch::TouchPhase::Ended, 1, p);
    }

    // Taps the cell carrying the colour; the sounds are those of this tap alone.
    void move(int x, int y, ETileColorType color) {
        // The colour is set before the tap because the landing paints with it; a completed landing
        // may then choose another. The sounds are cleared last, so nothing from the setup is
        // counted.
        play->setCurrentColor(color);
        play->sounds.clear();
        tap(x, y);
    }

    // Sorted because the order in which the fill finds tiles does not matter to the tests. A tile
    // collected twice would still show up as an extra cell.
    std::vector<Cell> group() const {
        std::vector<Cell> cells;
        for (const TzTmxTile* t : play->getEliminateTiles()) {
            cells.push_back({t->getTileDirct().x, t->getTileDirct().y});
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Counts lines, not occurrences: a line holding the text twice counts once. It covers
    // everything logged since SetUp() or the last time logLines was cleared.
    int logged(const std::string& piece) const {
        return static_cast<int>(std::count_if(logLines.begin(), logLines.end(), [&](auto& l) {
            return l.find(piece) != std::string::npos;
        }));
    }

    std::shared_ptr<RecordingPlayForm> play;
    std::vector<std::string> logLines;

private:
    // Holds the settings file, so it has to outlive the open store.
    testing_support::TempDir dir_;
    std::vector<std::string> savedPaths_;
    // Keeps the engine that was installed before the silent one, until TearDown() hands it back.
    std::unique_ptr<perch::AudioEngine> previousAudio_;
};

const std::vector<std::string> kBlank(kH, ".......");

// On a board of 7 by 9 the middle cell is (3, 4), so one step either way allows columns 2 to 4 and
// rows 3 to 5.
TEST_F(PlayFormTest, LayoutPlacesTheBoardAndTheBirdOnABlankMiddleCell) {
    // Written before open(), because the figure is chosen while the form is being built: bird 5
    // must show bird_5_body.png.
    SaveManage::getInstance()->setIntSave(SAVE_ID_INT_FIGHT_BIRD, 5);
    open();
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_PLAY), play.get());

    perch::Widget* root = play->getRootWidget();
    ASSERT_NE(root, nullptr);
    perch::Widget* panel = GTools::getInstance()->getWidget(root, "Panel_Tile");
    ASSERT_NE(panel, nullptr);
    // At 80 units a tile the panel measures 560 by 720, and (320, 480) is the middle of the 640 by
    // 960 stage.
    EXPECT_EQ(panel->getContentSize(), perch::Size(kW * 80, kH * 80));
    EXPECT_EQ(panel->getPosition(), perch::Vec2(320, 480));
    EXPECT_EQ(play->getMap()->getParent(), panel);

    // One of the three cells around the middle either way, not painted.
    EXPECT_GE(play->getBirdColumn(), 2);
    EXPECT_LE(play->getBirdColumn(), 4);
    EXPECT_GE(play->getBirdRow(), 3);
    EXPECT_LE(play->getBirdRow(), 5);
    TzTmxTile* start = play->getBirdTile();
    ASSERT_NE(start, nullptr);
    // Tile tags count from 1 and the bird's index from 0, so the tile tagged 1 is index 0.
    EXPECT_EQ(play->getBirdIndex(), start->getTileTag() - 1) << "the index is the tile's cell";
    EXPECT_EQ(start->getTileColor(), ETileColorType_BLANK);
    perch::Widget* role = GTools::getInstance()->getWidget(root, "Panel_Role");
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(role->isVisible());
    EXPECT_EQ(role->getLocalZOrder(), 2);
    EXPECT_EQ(role->getPosition(), start->getPosition());

    // The chosen bird's figure, bobbing in place.
    auto* body =
        dynamic_cast<perch::ImageView*>(GTools::getInstance()->getWidget(root, "Img_Role"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getTexturePath(), "imgs/birds/bird_5_body.png");
    EXPECT_EQ(body->getNumberOfRunningActions(), 1u);

    auto* tip =
        dynamic_cast<perch::ImageView*>(GTools::getInstance()->getWidget(root, "Img_ColorTip"));
    ASSERT_NE(tip, nullptr);
    // The first entry is a filler, because the colours count from 1: colour 2 picks
    // ui_common_10.png.
    const char* tips[] = {"", "imgs/common/ui_common_9.png", "imgs/common/ui_common_10.png",
                          "imgs/common/ui_common_11.png"};
    EXPECT_EQ(tip->getTexturePath(), tips[play->getCurrentColor()]);
    // The bird's cell is ringed in the colour it carries, under the figure, and follows it.
    auto* ring = dynamic_cast<perch::ImageView*>(play->getBirdRing());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getParent(), role);
    EXPECT_LT(ring->getLocalZOrder(), body->getLocalZOrder());
    // No time is advanced in this loop, so setCurrentColor() has to change the ring's picture at
    // once.
    for (ETileColorType c : {ETileColorType_COLOR1, ETileColorType_COLOR2, ETileColorType_COLOR3}) {
        play->setCurrentColor(c);
        EXPECT_EQ(ring->getTexturePath(), "imgs/board/bird_ring_" + std::to_string(c) + ".png");
    }
    auto* score =
        dynamic_cast<perch::TextAtlas*>(GTools::getInstance()->getWidget(root, "Txt_Score"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "0");
    // Later tests use this timer as a sign that the game is running: it must be gone after a
    // boxed-in landing and still there after one that frees a way out.
    EXPECT_TRUE(play->isScheduled("PlayForm.diamond"));

    for (const auto& t : play->getMap()->getTiles()) {
        EXPECT_EQ(t->getTileColor(), ETileColorType_BLANK) << t->getTileTag();
    }
}

TEST_F(PlayFormTest, FloodFillCollectsTheOrthogonalGroupOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        Cell from;
        std::vector<Cell> expected;
    };
    // The sixth string of a picture is y = 3, which is where the L shape's starting cell (1, 3)
    // lies. The case without wrap uses (6, 3) and (0, 4): counted row by row from the bottom they
    // are cells 27 and 28, so a fill stepping by index alone would wrongly join them.
    const std::vector<Case> cases = {
        {"an L shape",
         {".......", ".......", ".......", ".......", ".......", ".1.....", ".1.....", ".111...",
          "......."},
         {1, 3},
         {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}},
        {"a diagonal neighbour stays out",
         {".......", ".......", ".......", ".......", ".......", ".......", "...2...", ".22....",
          "......."},
         {1, 1},
         {{1, 1}, {2, 1}}},
        {"other colours and blanks end the group",
         {".......", ".......", ".......", ".......", ".......", ".3.....", ".232...", "..13...",
          "......."},
         {2, 2},
         {{2, 2}}},
        {"the bottom-left corner",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", "1......",
          "11....1"},
         {0, 0},
         {{0, 0}, {1, 0}, {0, 1}}},
        {"the top-right corner",
         {"....333", "......3", ".......", ".......", ".......", ".......", ".......", ".......",
          "3......"},
         {6, 8},
         {{4, 8}, {5, 8}, {6, 8}, {6, 7}}},
        {"no wrap from the right edge to the next row",
         {".......", ".......", ".......", ".......", "1......", "......1", ".......", ".......",
          "......."},
         {6, 3},
         {{6, 3}}},
        {"a barrier tile ends the group",
         {".......", ".......", ".......", "22B22..", ".......", ".......", ".......", ".......",
          "......."},
         {0, 5},
         {{0, 5}, {1, 5}}},
        {"a ring with a hole",
         {".......", ".......", ".......", ".......", ".333...", ".3.3...", ".333...", ".......",
          "......."},
         {3, 2},
         {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}}},
        {"a blank tile has no group",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".11....",
          "......."},
         {0, 1},
         {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(c.board);
        // Emptied before each fill so that tiles from the previous case cannot show up in this
        // one.
        play->clearEliminateTiles();
        play->disTile_All(tile(c.from.x, c.from.y));
        std::vector<Cell> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(group(), expected);
    }
}

TEST_F(PlayFormTest, ComboLandingsScoreGroupSizeTimesTheRunAndResetAfterAMiss) {
    open();
    // The bird climbs column 3 from (3, 3), and each row above holds the tiles that its landing
    // there should or should not join.
    paint({
        "..2.2..",  // row 8: a pair either side of (3, 8)
        "..3....",  // row 7
        "..3..2.",  // row 6
        "....22.",  // row 5
        ".11....",  // row 4
        ".......",
        ".......",
        ".......",
        ".......",
    });
    putBird(3, 3);
    auto* score = dynamic_cast<perch::TextAtlas*>(
        GTools::getInstance()->getWidget(play->getRootWidget(), "Txt_Score"));
    ASSERT_NE(score, nullptr);

    struct Step {
        Cell to;
        ETileColorType color;
        int points;  // the landing's score
        int combo;   // comboCount afterwards
        int sound;   // the elimination's sound, 0 for none
        std::vector<Cell> cleared;
    };
    // Points are the group's size times the run: 3 x 1 = 3, then 4 x 2 = 8, then 3 x 3 = 9. The
    // fourth landing finds no group, scores nothing and sets the combo to 0, so the fifth is worth
    // 3 x 1 = 3 again and the total ends at 23.
    const Step steps[] = {
        {{3, 4}, ETileColorType_COLOR1, 3, 1, 8, {{1, 4}, {2, 4}, {3, 4}}},
        {{3, 5}, ETileColorType_COLOR2, 8, 2, 9, {{3, 5}, {4, 5}, {5, 5}, {5, 6}}},
        {{3, 6}, ETileColorType_COLOR3, 9, 3, 10, {{2, 6}, {3, 6}, {2, 7}}},
        {{3, 7}, ETileColorType_COLOR1, 0, 0, 0, {}},
        {{3, 8}, ETileColorType_COLOR2, 3, 1, 8, {{2, 8}, {3, 8}, {4, 8}}},
    };
    int total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "landing on " << s.to);
        move(s.to.x, s.to.y, s.color);
        total += s.points;
        // The order matters as well: the click, then the jump, then the elimination's sound if
        // there is one.
        std::vector<int> sounds = {RES_SOUND_ID_CLICK, RES_SOUND_ID_JUMP};
        if (s.sound != 0) {
            sounds.push_back(s.sound);
        }
        EXPECT_EQ(play->sounds, sounds);
        EXPECT_EQ(play->getScore(), total);
        // The display counts up to the score within a moment.
        advance(PlayEffects::kScoreCountTime + 0.05);
        EXPECT_EQ(score->getString(), std::to_string(total));
        EXPECT_EQ(play->getComboCount(), s.combo);
        EXPECT_EQ(play->getBirdColumn(), s.to.x);
        EXPECT_EQ(play->getBirdRow(), s.to.y);
        // The list serves a single landing, so it has to be empty again afterwards, on a miss too.
        EXPECT_TRUE(play->getEliminateTiles().empty());
        for (const Cell& c : s.cleared) {
            EXPECT_EQ(tile(c.x, c.y)->getTileColor(), ETileColorType_BLANK) << c;
        }
        if (s.cleared.empty()) {
            EXPECT_EQ(tile(s.to.x, s.to.y)->getTileColor(), s.color) << "painted and kept";
        }
    }
    // Points come only from eliminations, and they reach the barrier count too.
    EXPECT_EQ(play->getScoreSinceBarrier(), total);
    EXPECT_EQ(play->gameOvers, 0);
}

TEST_F(PlayFormTest, ComboSoundsClimbToTheirTopAndStayThere) {
    open();
    paint(kBlank);
    putBird(0, 0);
    // The sound rises by one with each combo, from 8 at combo 1 to 13 at combo 6. The seventh
    // landing checks that it holds at 13.
    const int expected[] = {8, 9, 10, 11, 12, 13, 13};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Two of the colour stacked above the next cell of the bottom row.
        const int x = i % 2 == 0 ? 1 : 0;
        // The bird hops between cells 1 and 0 of the bottom row. Each landing clears its own three
        // tiles, so the next cell is free and the pair above it has to be painted anew.
        play->setTileColor(tile(x, 1), ETileColorType_COLOR3);
        play->setTileColor(tile(x, 2), ETileColorType_COLOR3);
        // The score keeps growing over the rounds, so the difference gives this landing's points
        // alone: 3 x 3 = 9 in the third round.
        const int before = play->getScore();
        move(x, 0, ETileColorType_COLOR3);
        // Has to be an ASSERT, because the third entry is read on the next line.
        ASSERT_EQ(play->sounds.size(), 3u);
        EXPECT_EQ(play->sounds[2], expected[i]);
        EXPECT_EQ(play->getComboCount(), i + 1);
        EXPECT_EQ(play->getScore() - before, 3 * (i + 1));
    }
}

TEST_F(PlayFormTest, TheStartTileStaysBlankAndFootprintsKeepTheLastFive) {
    open();
    paint(kBlank);
    putBird(3, 3);
    // Colour comes from landing. Being placed on (3, 3) and leaving it must not paint that tile.
    move(3, 4, ETileColorType_COLOR1);
    EXPECT_EQ(tile(3, 3)->getTileColor(), ETileColorType_BLANK);
    EXPECT_EQ(tile(3, 4)->getTileColor(), ETileColorType_COLOR1);
    EXPECT_EQ(play->getLeftTile(), tile(3, 3));

    // Still free: the bird may land there again, and then it is painted.
    move(3, 3, ETileColorType_COLOR2);
    EXPECT_EQ(play->getBirdRow(), 3);
    EXPECT_EQ(tile(3, 3)->getTileColor(), ETileColorType_COLOR2);

    // A walk along the bottom of the board: the sixth step drops the oldest footprint.
    paint(kBlank);
    putBird(0, 0);
    // The colours run 2, 3, 1, 2, 3, 1, so no two neighbours match and no landing eliminates
    // anything.
    for (int x = 1; x < kW; ++x) {
        move(x, 0, static_cast<ETileColorType>(1 + x % 3));
    }
    // Footprints are the tiles the bird has left. Six moves leave cells 0 to 5, the limit of five
    // drops cell 0, and 1 to 5 remain with the oldest first. Cell 6 is where the bird stands and
    // is not among them.
    std::vector<TzTmxTile*> expected;
    for (int x = 1; x <= 5; ++x) {
        expected.push_back(tile(x, 0));
    }
    EXPECT_EQ(play->getStepTiles(), expected);
    // Each tile's marker is found by the tile's own tag, and exactly the remembered footprints may
    // be visible.
    for (const auto& t : play->getMap()->getTiles()) {
        const bool marked = std::find(expected.begin(), expected.end(), t.get()) != expected.end();
        EXPECT_EQ(play->getMap()->getTrackByTag(t->getTileTag())->isVisible(), marked)
            << t->getTileTag();
    }
}

TEST_F(PlayFormTest, OnlyABlankFreeOrthogonalNeighbourIsTaken) {
    struct Case {
        const char* name;
        Cell at;
        std::vector<int> sounds;
    };
    // A tap on a blank cell out of reach still clicks though the bird stays put, while a painted
    // tile or one with a barrier gives no sound at all.
    const Case cases[] = {
        {"diagonal", {4, 4}, {RES_SOUND_ID_CLICK}},
        {"the other diagonal", {2, 2}, {RES_SOUND_ID_CLICK}},
        {"the bird's own cell", {3, 3}, {RES_SOUND_ID_CLICK}},
        {"two cells away in the row", {5, 3}, {RES_SOUND_ID_CLICK}},
        {"two cells away in the column", {3, 1}, {RES_SOUND_ID_CLICK}},
        {"a painted neighbour", {2, 3}, {}},
        {"a barrier neighbour", {4, 3}, {}},
    };
    open();
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "..1.B..",
        ".......",
        ".......",
        ".......",
    });
    putBird(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.at.x, c.at.y, ETileColorType_COLOR3);
        EXPECT_EQ(play->sounds, c.sounds);
        EXPECT_EQ(play->getBirdColumn(), 3);
        EXPECT_EQ(play->getBirdRow(), 3);
        EXPECT_TRUE(play->getStepTiles().empty());
        EXPECT_EQ(play->getCurrentColor(), ETileColorType_COLOR3) << "no landing, no new colour";
    }
    EXPECT_EQ(tile(4, 4)->getTileColor(), ETileColorType_BLANK);
    EXPECT_EQ(tile(2, 3)->getTileColor(), ETileColorType_COLOR1);
    // Refused taps must not wear the barrier down; it still has the two hits paint() gave it.
    EXPECT_EQ(tile(4, 3)->getBarrierCount(), 2);

    // A free neighbour in each direction is taken.
    for (Cell to : {Cell{3, 4}, Cell{3, 3}, Cell{3, 2}}) {
        // The bird goes up, back to its unpainted start cell and then down, since left and right
        // are taken on this board.
        SCOPED_TRACE(::testing::Message() << to);
        move(to.x, to.y, ETileColorType_COLOR3);
        EXPECT_EQ(play->getBirdColumn(), to.x);
        EXPECT_EQ(play->getBirdRow(), to.y);
    }
}

TEST_F(PlayFormTest, EndTestCountsOnlyBlankTilesWithoutABarrierOnTheBoard) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        Cell bird;
        bool over;
    };
    // The check looks at the neighbours of the tile it is given, and cells off the board are no
    // way out: the corner (0, 0) has just (1, 0) and (0, 1). In the right edge case (0, 4) is
    // blank and follows (6, 3) in a row by row count, so an index step without an edge check would
    // take it for a free neighbour.
    const std::vector<Case> cases = {
        {"middle, all four painted",
         {".......", ".......", ".......", ".......", "...1...", "..213..", "...2...", ".......",
          "......."},
         {3, 3},
         true},
        {"middle, three painted and a barrier",
         {".......", ".......", ".......", ".......", "...1...", "..B13..", "...2...", ".......",
          "......."},
         {3, 3},
         true},
        {"middle, one blank left",
         {".......", ".......", ".......", ".......", "...1...", "...13..", "...2...", ".......",
          "......."},
         {3, 3},
         false},
        {"bottom-left corner, painted and barrier",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", "B......",
          "12....."},
         {0, 0},
         true},
        {"bottom-left corner, one blank",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......",
          "12....."},
         {0, 0},
         false},
        {"top-right corner boxed in",
         {"....331", "......2", ".......", ".......", ".......", ".......", ".......", ".......",
          "......."},
         {6, 8},
         true},
        {"right edge boxed in",
         {".......", ".......", ".......", ".......", "......1", ".....B2", "......3", ".......",
          "......."},
         {6, 3},
         true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(c.board);
        EXPECT_EQ(play->checkFinishGame(tile(c.bird.x, c.bird.y)), c.over);
    }
    // A barrier worn down to nothing, or below, frees its tile.
    paint(cases[1].board);
    // On this board (2, 3) is the one neighbour of (3, 3) without a colour, so the answer hangs on
    // its barrier alone. The test picks the board by position, so the barrier case must stay
    // second in the list.
    for (int count : {0, -1}) {
        play->setTileBarrier(tile(2, 3), count);
        EXPECT_FALSE(play->checkFinishGame(tile(3, 3))) << count;
    }
}

TEST_F(PlayFormTest, ABoxedInLandingEndsTheGameAndHandsOverASecondLater) {
    const std::pair<const char*, std::vector<std::string>> boards[] = {
        {"painted neighbours",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", "3......",
          ".2....."}},
        {"a barrier beside",
         {".......", ".......", ".......", ".......", ".......", ".......", ".......", "3......",
          ".B....."}},
    };
    for (const auto& [name, board] : boards) {
        SCOPED_TRACE(name);
        open();
        paint(board);
        putBird(0, 1);  // standing on the colour it painted there
        // From (0, 0) the bird can reach only (1, 0) and (0, 1), and both are taken. Colour 1
        // matches neither, so nothing is eliminated to open a way out.
        move(0, 0, ETileColorType_COLOR1);
        EXPECT_EQ(play->sounds, (std::vector<int>{RES_SOUND_ID_CLICK, RES_SOUND_ID_JUMP,
                                                  RES_SOUND_ID_GAME_OVER}));
        EXPECT_EQ(tile(0, 0)->getTileColor(), ETileColorType_COLOR1);
        // The timer has to stop with the landing itself, before the hand-over a second later.
        EXPECT_FALSE(play->isScheduled("PlayForm.diamond"));
        // Looks only at the form's direct children, so the burst has to be attached to the form
        // itself, at the middle of the stage.
        int bursts = 0;
        for (const auto& child : play->getChildren()) {
            if (dynamic_cast<perch::ParticleSystem*>(child.get()) != nullptr) {
                ++bursts;
                EXPECT_EQ(child->getLocalZOrder(), 100);
                EXPECT_EQ(child->getPosition(), perch::Vec2(320, 480));
            }
        }
        EXPECT_EQ(bursts, 1);

        // The two steps bracket the delay: nothing at 0.95 seconds, handed over by 1.05. Two more
        // seconds show that it happens once.
        advance(0.95);
        EXPECT_EQ(play->gameOvers, 0);
        advance(0.1);
        EXPECT_EQ(play->gameOvers, 1);
        EXPECT_EQ(logged("game over"), 1);
        advance(2);
        EXPECT_EQ(play->gameOvers, 1);

        // Nothing is free any more, so no tap is taken.
        move(1, 0, ETileColorType_COLOR2);
        EXPECT_EQ(play->getBirdColumn(), 0);
        EXPECT_EQ(play->getBirdRow(), 0);

        // The next round opens a new form, so this one leaves the scene first. The log is emptied
        // because the next round again expects exactly one "game over" line.
        play->removeFromParent();
        logLines.clear();
    }
}

TEST_F(PlayFormTest, AnEliminationThatFreesABlockingNeighbourKeepsTheGameGoing) {
    open();
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "3......",
        ".11....",
    });
    putBird(0, 1);
    // On landing, both neighbours are painted, which alone would end the game. Colour 1 joins (1,
    // 0) and (2, 0) into a group of three, and clearing it frees (1, 0), so the elimination has to
    // come before the end check.
    move(0, 0, ETileColorType_COLOR1);
    EXPECT_EQ(play->sounds,
              (std::vector<int>{RES_SOUND_ID_CLICK, RES_SOUND_ID_JUMP, RES_SOUND_ID_COMBO_1}));
    EXPECT_EQ(play->getScore(), 3);
    EXPECT_EQ(tile(0, 0)->getTileColor(), ETileColorType_BLANK) << "the bird stays on it";
    EXPECT_EQ(play->getBirdColumn(), 0);
    EXPECT_EQ(play->getBirdRow(), 0);
    EXPECT_TRUE(play->isScheduled("PlayForm.diamond"));
    // Well past the one-second delay, so a hand-over started by mistake would have shown by now.
    advance(1.5);
    EXPECT_EQ(play->gameOvers, 0);
    move(1, 0, ETileColorType_COLOR2);
    EXPECT_EQ(play->getBirdColumn(), 1);
}

TEST_F(PlayFormTest, TheFormLeavesNoObserverOrRegistryEntryBehind) {
    // Counted before the form exists, because other observers may already be registered. The test
    // then looks at the difference, not at a fixed number.
    const size_t refresh = perch::NotificationCenter::instance().observerCount(ENotify_Refresh);
    const size_t video =
        perch::NotificationCenter::instance().observerCount(ENotify_Finish_WatchVideo);
    open();
    EXPECT_EQ(perch::NotificationCenter::instance().observerCount(ENotify_Refresh), refresh + 1);
    EXPECT_EQ(perch::NotificationCenter::instance().observerCount(ENotify_Finish_WatchVideo),
              video + 1);
    perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
    // The form is taken out of the scene and the fixture's reference is dropped before the counts
    // are read, so that nothing here keeps it alive.
    play->removeFromParent();
    play.reset();
    EXPECT_EQ(perch::NotificationCenter::instance().observerCount(ENotify_Refresh), refresh);
    EXPECT_EQ(perch::NotificationCenter::instance().observerCount(ENotify_Finish_WatchVideo),
              video);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_PLAY), nullptr);
}

TEST_F(PlayFormTest, WithoutItsMapThereIsNoPlayScreen) {
    // A map that does not load, found before the shipped one.
    perch::FileUtils::instance().setSearchPaths(
        {std::string(BRAMBLE_TEST_DATA) + "/play/broken_map", kRes});
    // Built by hand, because open() expects init() to succeed and a map to be there. The form is
    // never added to the scene.
    play = std::make_shared<RecordingPlayForm>();
    EXPECT_FALSE(play->init());
    EXPECT_EQ(play->getMap(), nullptr);
    EXPECT_EQ(logged("no board"), 1);
    EXPECT_EQ(logged("play:"), 1) << "one line of the game's own beside the loader's";
    // What a caller might still do with the half-built screen does nothing.
    EXPECT_EQ(play->getBirdTile(), nullptr);
    // With no map and no tile these calls have to return quietly, without a sound. Tag 1 belongs
    // to a cell on a loaded board, but here it must give an empty list of neighbours.
    play->checkEliminate(nullptr);
    play->onClickedTile(nullptr);
    play->jumpToTarget(nullptr);
    play->createRole();
    EXPECT_TRUE(play->getRimTileTags(1).empty());
    EXPECT_TRUE(play->sounds.empty());
}

}  // namespace
