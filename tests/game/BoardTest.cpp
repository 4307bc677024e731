/*
 * Builds the tile board from map files, puts it into a running scene and checks its tiles, layers,
 * footprints, diamonds, barriers and taps. A tag or a column and row leads to a tile, and the same
 * tag leads to the diamond, barrier and footprint of that cell. What a tile records changes at
 * once, while pictures shrink over the following frames, so the tests look both right after a call
 * and after advancing time. The fixture swaps the global search paths, texture cache and log sink,
 * and puts them back when a test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextAtlas.h"
#include "support/StageFixture.h"
#include "util/GTools.h"

namespace {

const std::string kBoardData = std::string(BRAMBLE_TEST_DATA) + "/board";
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";
// The fixture board has 7 x 9 = 63 cells with tags 1 to 63, so 0 and 64 are the nearest tags off
// the board, used as such below.
constexpr int kW = 7;
constexpr int kH = 9;
constexpr float kTile = 80;

// Board images and layouts from the fixtures; particles from the game's own content.
class BoardTest : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // Search paths are global, so they are kept here and put back at the end of the test.
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        usePaths({kBoardData, kRes});
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        // Blank tiles may draw a random variant; the seed makes those draws repeat.
        std::srand(11);
    }

    void TearDown() override {
        // The sink writes into this fixture's list, so it is taken off before anything else is
        // torn down.
        perch::resetLogSink();
        StageFixture::TearDown();
        // Textures loaded under this test's paths must not serve the next test, which may find
        // other pictures under the same names.
        perch::TextureCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    void usePaths(const std::vector<std::string>& paths) {
        perch::FileUtils::instance().setSearchPaths(paths);
        // Changing the paths alone is not enough: a picture already cached could still answer for
        // a name that now leads elsewhere.
        perch::TextureCache::instance().clear();
    }

    // The fixture board in the running scene, away from the origin so conversions show.
    std::shared_ptr<TzTmxMap> boardOnStage(const std::string& file = "tmx/board.tmx") {
        auto map = TzTmxMap::createMap(file);
        // A refused map comes back as null without touching the scene, so callers check the result
        // first.
        if (map) {
            map->setPosition(kOrigin);
            scene->addChild(map);
        }
        return map;
    }

    // Converts the middle of the node's own area through its parents, so the anchor point, scale
    // and the board's offset are taken into account.
    perch::Vec2 worldCentre(const perch::Node& node) const {
        const perch::Size& s = node.getContentSize();
        return node.convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    }

    // Press and release at the same point with no frame between them; the listener has been called
    // by the time this returns.
    void tap(perch::Vec2 p) {
        stage().events().dispatchTouch(perch::TouchPhase::Began, 1, p);
        stage().events().dispatchTouch(perch::TouchPhase::Ended, 1, p);
    }

    // Gives a marker instead of failing when the widget has no counter, so the comparison shows
    // what was missing.
    static std::string countText(perch::Widget* barrier) {
        auto* atlas =
            dynamic_cast<perch::TextAtlas*>(GTools::getInstance()->getWidget(barrier, "Txt_Count"));
        return atlas != nullptr ? atlas->getString() : "<none>";
    }

    bool logged(const std::string& piece) const {
        for (const auto& line : logLines) {
            if (line.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Cell (0, 0) has its centre at (40, 40) on the board and so at (80, 140) in the world. Code
    // that mixes up the two systems fails.
    static constexpr perch::Vec2 kOrigin{40, 100};
    std::vector<std::string> logLines;

private:
    std::vector<std::string> savedPaths_;
};

void expectNear(perch::Vec2 a, perch::Vec2 b, const char* what) {
    // Conversions go through floats, so positions are compared to a hundredth of a point.
    EXPECT_NEAR(a.x, b.x, 0.01f) << what;
    EXPECT_NEAR(a.y, b.y, 0.01f) << what;
}

TEST_F(BoardTest, TagsAndCellsRunFromTheBottomLeft) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getMapTileCountOnX(), kW);
    EXPECT_EQ(map->getMapTileCountOnY(), kH);
    EXPECT_EQ(map->getTileCount(), kW * kH);
    EXPECT_EQ(map->getMapTileSize(), perch::Size(kTile, kTile));

    struct Case {
        int tag, x, y;
    };
    // The four corners, the start of the second row and some cells inside. The rule is tag = y * 7
    // + x + 1, so column 3 of row 4 has tag 28 + 3 + 1 = 32.
    const Case cases[] = {{1, 0, 0},  {7, 6, 0},  {8, 0, 1},  {57, 0, 8}, {63, 6, 8},
                          {25, 3, 3}, {32, 3, 4}, {49, 6, 6}, {50, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        TzTmxTile* byTag = map->getTmxTileByTag(c.tag);
        ASSERT_NE(byTag, nullptr);
        EXPECT_EQ(byTag->getTileDirct(), (DirctIndex{c.x, c.y}));
        EXPECT_EQ(map->getTmxTileByDirect({c.x, c.y}), byTag);
        // The tile list has the same order as the tags, starting at index 0.
        EXPECT_EQ(map->getTiles()[static_cast<size_t>(c.tag - 1)].get(), byTag);
        // The inverse the play screen uses.
        EXPECT_EQ((c.tag - 1) % kW, c.x);
        EXPECT_EQ((c.tag - 1) / kW, c.y);
        // For tag 25, cell (3, 3), this is (280, 280) on the board and (320, 380) in the world.
        const perch::Vec2 centre((c.x + 0.5f) * kTile, (c.y + 0.5f) * kTile);
        EXPECT_EQ(byTag->getTilePos(), centre);
        EXPECT_EQ(byTag->getPosition(), centre);
        // Row 0 is the bottom row on screen.
        expectNear(worldCentre(*byTag), kOrigin + centre, "world centre");
    }

    for (int tag : {0, -1, 64, 1000}) {
        EXPECT_EQ(map->getTmxTileByTag(tag), nullptr) << tag;
    }
    // Each coordinate has to be checked by itself: (7, 0) put straight into the formula gives tag
    // 8, which is the real tile (0, 1).
    const DirctIndex outside[] = {{7, 0}, {0, -1}, {-1, 0}, {0, 9}, {7, 9}, {-1, -1}};
    for (DirctIndex d : outside) {
        EXPECT_EQ(map->getTmxTileByDirect(d), nullptr) << d.x << "," << d.y;
    }
}

// Looking a tile up by tag finds the first tile that carries it, also after tiles are retagged
// (the board then cannot take the tag for the tile's place).
TEST_F(BoardTest, RetaggedTilesAreFoundByTheirNewTags) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    TzTmxTile* t10 = map->getTmxTileByTag(10);
    TzTmxTile* t20 = map->getTmxTileByTag(20);
    ASSERT_NE(t10, nullptr);
    ASSERT_NE(t20, nullptr);

    t20->setTileTag(500);
    EXPECT_EQ(map->getTmxTileByTag(500), t20);
    // The old tag must find nothing, although a tile still stands at the place it used to mean.
    EXPECT_EQ(map->getTmxTileByTag(20), nullptr);
    EXPECT_EQ(map->getTmxTileByTag(10), t10);

    // Two tiles with one tag: the earlier on the board is found.
    t20->setTileTag(10);
    EXPECT_EQ(map->getTmxTileByTag(10), t10);
    // With the earlier tile moved to 77, tag 10 now finds the later one, although that stands at
    // place 20.
    t10->setTileTag(77);
    EXPECT_EQ(map->getTmxTileByTag(10), t20);
    EXPECT_EQ(map->getTmxTileByTag(77), t10);

    // Back in place, every tag finds its place again.
    t10->setTileTag(10);
    t20->setTileTag(20);
    // Walks the whole board, since a shortcut from tag to place is right again only if each tile
    // is back on its own number.
    for (int tag = 1; tag <= kW * kH; ++tag) {
        ASSERT_EQ(map->getTmxTileByTag(tag), map->getTiles()[static_cast<size_t>(tag - 1)].get())
            << tag;
    }
    EXPECT_EQ(map->getTmxTileByTag(77), nullptr);
    EXPECT_EQ(map->getTmxTileByTag(500), nullptr);
}

TEST_F(BoardTest, FreshTilesAreBlankAndTappable) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    // The tiles take the place of this layer, so they are drawn at its depth.
    const int tileZ = map->getTmxLayer(ETmxZorderType_BACKGROUND2)->getLocalZOrder();
    for (const auto& tile : map->getTiles()) {
        SCOPED_TRACE(tile->getTileTag());
        EXPECT_EQ(tile->getTileColor(), ETileColorType_BLANK);
        EXPECT_EQ(tile->getTexturePath(), TzTmxTile::kBlankImage);
        EXPECT_FALSE(tile->getHasDiamond());
        EXPECT_EQ(tile->getBarrierCount(), 0);
        EXPECT_EQ(tile->getTileSize(), perch::Size(kTile, kTile));
        EXPECT_EQ(tile->getTag(), tile->getTileTag());
        EXPECT_TRUE(tile->isTouchEnabled());
        EXPECT_FALSE(tile->getTileFunc());
        EXPECT_EQ(tile->getParent(), map.get());
        EXPECT_EQ(tile->getLocalZOrder(), tileZ);
    }
}

TEST_F(BoardTest, LayersAreHiddenOrEmptiedAndPiecesSitAtTheirDepths) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    auto* base = map->getTmxLayer(ETmxZorderType_BACKGROUND2);
    auto* diamonds = map->getTmxLayer(ETmxZorderType_BACKGROUND3);
    auto* spots = map->getTmxLayer(ETmxZorderType_BACKGROUND4);
    ASSERT_TRUE(base && diamonds && spots);
    EXPECT_EQ(base->getName(), "background2");
    EXPECT_EQ(spots->getName(), "background4");
    // This layer is hidden as a whole because the tiles stand in for it. The diamond layer stays
    // visible and hides its sprites one by one, so that single diamonds can be shown.
    EXPECT_FALSE(base->isVisible());
    EXPECT_TRUE(diamonds->isVisible());
    // A layer the board does not use is drawn as the map says.
    ASSERT_NE(map->getLayer("ground"), nullptr);
    EXPECT_TRUE(map->getLayer("ground")->isVisible());

    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const int tag = y * kW + x + 1;
            // The file lists rows from the top, the board counts them from the bottom: board row 0
            // is file row 8.
            const int fileRow = kH - 1 - y;
            TzTmxTile* tile = map->getTmxTileByTag(tag);
            ASSERT_NE(tile, nullptr);

            perch::Sprite* diamond = map->getDiamondByTag(tag);
            ASSERT_NE(diamond, nullptr);
            // The diamond is the layer's own sprite, not a copy, so hiding or scaling it changes
            // the map's layer.
            EXPECT_EQ(diamond, diamonds->getTileAt(x, fileRow));
            EXPECT_FALSE(diamond->isVisible());
            expectNear(worldCentre(*diamond), worldCentre(*tile), "diamond over its tile");
            EXPECT_FALSE(spots->getTileAt(x, fileRow)->isVisible());

            perch::ImageView* mark = map->getTrackByTag(tag);
            ASSERT_NE(mark, nullptr);
            // Footprints carry the index from 0, barriers below carry the tile's tag from 1;
            // mixing them up is off by one cell.
            EXPECT_EQ(mark->getTag(), tag - 1);
            EXPECT_FALSE(mark->isVisible());
            EXPECT_EQ(mark->getTexturePath(), TzTmxMap::kTrackImage);
            EXPECT_EQ(mark->getLocalZOrder(), diamonds->getLocalZOrder());
            expectNear(worldCentre(*mark), worldCentre(*tile), "mark over its tile");

            perch::Widget* barrier = map->getBarrierByTag(tag);
            ASSERT_NE(barrier, nullptr);
            EXPECT_EQ(barrier->getTag(), tag);
            EXPECT_FALSE(barrier->isVisible());
            EXPECT_EQ(barrier->getLocalZOrder(), spots->getLocalZOrder());
            EXPECT_EQ(barrier->getPosition(), spots->getTileAt(x, fileRow)->getPosition());
            // A barrier is placed by its bottom-left corner, a tile by its centre: in cell (1, 0)
            // the barrier is at (80, 0) and the tile at (120, 40).
            EXPECT_EQ(barrier->getPosition(), perch::Vec2(x * kTile, y * kTile));
            EXPECT_EQ(barrier->getContentSize(), perch::Size(kTile, kTile));
            EXPECT_EQ(countText(barrier), "1");
        }
    }
    // The fixture puts a decoration layer first, so these depths are not 0, 1, 2.
    EXPECT_EQ(base->getLocalZOrder(), 1);
    EXPECT_EQ(diamonds->getLocalZOrder(), 2);
    EXPECT_EQ(spots->getLocalZOrder(), 3);
}

TEST_F(BoardTest, ColourTypesLoadTheirImages) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    TzTmxTile* tile = map->getTmxTileByTag(10);
    const std::pair<ETileColorType, const char*> looks[] = {
        {ETileColorType_COLOR1, "imgs/common/ui_common_3.png"},
        {ETileColorType_COLOR2, "imgs/common/ui_common_4.png"},
        {ETileColorType_COLOR3, "imgs/common/ui_common_5.png"},
        {ETileColorType_BLANK, "imgs/common/ui_common_2.png"},
    };
    for (const auto& [color, image] : looks) {
        tile->setColorType(color);
        EXPECT_EQ(tile->getTileColor(), color);
        EXPECT_EQ(tile->getTexturePath(), image);
        // The shape mark follows the colour; a blank tile shows none.
        perch::ImageView* mark = tile->getMark();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->isVisible(), color != ETileColorType_BLANK) << color;
        if (color != ETileColorType_BLANK) {
            // The mark is a separate picture lying at the tile's position, so it has to be changed
            // and hidden together with the colour.
            EXPECT_EQ(mark->getTexturePath(), TzTmxTile::markImageFor(color));
            EXPECT_EQ(mark->getPosition(), tile->getPosition());
        }
    }

    tile->setColorType(ETileColorType_COLOR2);
    logLines.clear();
    // A value outside the known colours is refused with one log line, and the tile keeps both its
    // old colour and its old picture.
    tile->setColorType(static_cast<ETileColorType>(4));
    EXPECT_EQ(tile->getTileColor(), ETileColorType_COLOR2);
    EXPECT_EQ(tile->getTexturePath(), "imgs/common/ui_common_4.png");
    EXPECT_EQ(logLines.size(), 1u);
}

// Whichever variant a blank tile is given, it looks blank; a painted one shows its colour. (The
// order of the game's draws is held by the recorded seeded games.)
TEST_F(BoardTest, EveryBlankVariantLooksBlank) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    TzTmxTile* tile = map->getTmxTileByTag(1);
    // Runs from -1 up to the count itself, so values just outside the variants are tried along
    // with those inside.
    for (int variant = -1; variant <= TzTmxTile::blankVariantCount(); ++variant) {
        SCOPED_TRACE(variant);
        // Painted before each blanking, so the check below cannot pass on a picture left from the
        // previous round.
        tile->setColorType(ETileColorType_COLOR3, variant);
        EXPECT_EQ(tile->getTileColor(), ETileColorType_COLOR3);
        EXPECT_NE(tile->getTexturePath(), TzTmxTile::kBlankImage);
        tile->setColorType(ETileColorType_BLANK, variant);
        EXPECT_EQ(tile->getTileColor(), ETileColorType_BLANK);
        EXPECT_EQ(tile->getTexturePath(), TzTmxTile::kBlankImage);
    }
    for (int seed : {1, 2, 3, 4, 5}) {
        std::srand(static_cast<unsigned>(seed));
        // Without a variant the tile chooses for itself; several seeds give that choice a chance
        // to differ.
        tile->setColorType(ETileColorType_BLANK);
        EXPECT_EQ(tile->getTexturePath(), TzTmxTile::kBlankImage) << seed;
    }
}

TEST_F(BoardTest, BackBlankClearsTheTileWithABurstThatRemovesItself) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    TzTmxTile* tile = map->getTmxTileByTag(20);
    tile->setColorType(ETileColorType_COLOR1);
    // A tile may already have children, so the burst is recognised by the count growing by one and
    // by being the last child.
    const size_t before = tile->getChildrenCount();
    tile->backBlank();
    // Colour and picture are blank at once; the burst is only decoration and holds nothing back.
    EXPECT_EQ(tile->getTileColor(), ETileColorType_BLANK);
    EXPECT_EQ(tile->getTexturePath(), TzTmxTile::kBlankImage);
    ASSERT_EQ(tile->getChildrenCount(), before + 1);
    auto* burst = dynamic_cast<perch::ParticleSystem*>(tile->getChildren().back().get());
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->isAutoRemoveOnFinish());
    EXPECT_EQ(burst->getPosition(), perch::Vec2(kTile / 2, kTile / 2));
    // Long enough for the particles to finish and the burst to take itself off the tile, or bursts
    // would pile up during a game.
    advance(5.0);
    EXPECT_EQ(tile->getChildrenCount(), before);
}

TEST_F(BoardTest, FootprintsFollowTheirTiles) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    // Two opposite corners, so a footprint shown for the wrong cell is easily told apart.
    TzTmxTile* a = map->getTmxTileByTag(1);
    TzTmxTile* b = map->getTmxTileByTag(63);
    map->showTrack(a);
    map->showTrack(b);
    map->hideTrack(b);
    auto expectOnlyA = [&] {
        // Looks at the whole board, so a footprint that lit up anywhere else is caught too.
        for (const auto& tile : map->getTiles()) {
            EXPECT_EQ(map->getTrackByTag(tile->getTileTag())->isVisible(), tile.get() == a)
                << tile->getTileTag();
        }
    };
    expectOnlyA();
    // No tile: nothing changes.
    map->showTrack(nullptr);
    map->hideTrack(nullptr);
    expectOnlyA();
}

TEST_F(BoardTest, AFootprintLiesUnderTheMarkOfItsTile) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    TzTmxTile* tile = map->getTmxTileByTag(12);
    tile->setColorType(ETileColorType_COLOR3);
    map->showTrack(tile);
    // Children are drawn in their order: the tile, then its footprint, then its mark.
    const auto& children = map->getChildren();
    auto indexOf = [&](const perch::Node* n) {
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].get() == n) {
                return static_cast<long>(i);
            }
        }
        // A node that is not a child of the map gives -1, which the checks for 0 or more catch
        // before the order is compared.
        return -1L;
    };
    const long tileAt = indexOf(tile);
    const long trackAt = indexOf(map->getTrackByTag(12));
    const long markAt = indexOf(tile->getMark());
    ASSERT_GE(tileAt, 0);
    ASSERT_GE(trackAt, 0);
    ASSERT_GE(markAt, 0);
    EXPECT_LT(tileAt, trackAt);
    EXPECT_LT(trackAt, markAt);
    // A new board keeps the order.
    map->initTiles();
    // Rebuilding replaces the pieces, so tile and mark are fetched again; pointers taken before it
    // must not be used.
    TzTmxTile* fresh = map->getTmxTileByTag(12);
    EXPECT_LT(indexOf(map->getTrackByTag(12)), indexOf(fresh->getMark()));
}

TEST_F(BoardTest, DiamondShowsAndShrinksAway) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    const int tag = 30;
    perch::Sprite* diamond = map->getDiamondByTag(tag);
    map->showDiamondByTag(tag);
    EXPECT_TRUE(diamond->isVisible());
    EXPECT_TRUE(map->getTmxTileByTag(tag)->getHasDiamond());
    const perch::Vec2 centre = worldCentre(*diamond);

    int done = 0;
    // The callback runs when the picture has finished shrinking, not when the diamond stops
    // counting.
    map->hideDiamondByTag(tag, [&] { ++done; });
    // Collected at once; the picture still plays out.
    EXPECT_FALSE(map->getTmxTileByTag(tag)->getHasDiamond());
    // Partway through: the sprite is smaller but visible. It ends between 0.1 and 0.25 s after the
    // call.
    advance(0.1);
    EXPECT_TRUE(diamond->isVisible());
    EXPECT_LT(diamond->getScale(), 1.0f);
    EXPECT_GT(diamond->getScale(), 0.01f);
    // It closes on the middle of its cell.
    expectNear(worldCentre(*diamond), centre, "centre");
    EXPECT_EQ(done, 0);

    advance(0.15);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(diamond->isVisible());
    // The scale is put back once the sprite is hidden, or the next diamond in this cell would
    // appear shrunken.
    EXPECT_EQ(diamond->getScale(), 1.0f);
    advance(1.0);
    EXPECT_EQ(done, 1);

    // Off the board nothing happens.
    map->showDiamondByTag(0);
    map->showDiamondByTag(64);
    // For a tag off the board the callback is not called at all, so a caller must not wait for it
    // there.
    map->hideDiamondByTag(64, [&] { ++done; });
    advance(0.5);
    EXPECT_EQ(done, 1);
}

TEST_F(BoardTest, ADiamondPlacedDuringARemovalStays) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    const int tag = 12;
    perch::Sprite* diamond = map->getDiamondByTag(tag);
    map->showDiamondByTag(tag);
    int done = 0;
    map->hideDiamondByTag(tag, [&] { ++done; });
    // This second removal has no callback of its own and must not lose the one the first is still
    // waiting to call.
    map->hideDiamondByTag(tag, nullptr);  // a reset on top of a collection
    advance(0.1);
    // Showing ends the running removal within this very call: the callback has already run before
    // another frame passes.
    map->showDiamondByTag(tag);
    // The removal is cut short and still reported, exactly once.
    EXPECT_EQ(done, 1);
    // Had the old shrink kept running, it would hide the new diamond during this second.
    advance(1.0);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(diamond->isVisible());
    EXPECT_EQ(diamond->getScale(), 1.0f);
    EXPECT_TRUE(map->getTmxTileByTag(tag)->getHasDiamond());
}

TEST_F(BoardTest, BarrierShowsItsCountOrNothing) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    const int tag = 40;
    TzTmxTile* tile = map->getTmxTileByTag(tag);
    perch::Widget* barrier = map->getBarrierByTag(tag);
    struct Case {
        int count;
        bool shown;
        const char* text;
    };
    // Shown before each hidden case, so "hidden" means it was taken down.
    const Case cases[] = {{3, true, "3"},   {0, false, "3"}, {5, true, "5"},
                          {-2, false, "5"}, {1, true, "1"},  {2, true, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        tile->setBarrierCount(c.count);
        map->showBarrierByTag(tag);
        EXPECT_EQ(barrier->isVisible(), c.shown);
        EXPECT_EQ(countText(barrier), c.text);
    }
    // Other cells are untouched; off the board nothing happens.
    auto shownTags = [&] {
        // Collects the tags of the visible barriers over the whole board, so a barrier raised on
        // the wrong cell shows up by its number.
        std::vector<int> shown;
        for (const auto& t : map->getTiles()) {
            if (map->getBarrierByTag(t->getTileTag())->isVisible()) {
                shown.push_back(t->getTileTag());
            }
        }
        return shown;
    };
    EXPECT_EQ(shownTags(), std::vector<int>{tag});
    map->showBarrierByTag(0);
    map->showBarrierByTag(64);
    EXPECT_EQ(shownTags(), std::vector<int>{tag});
    EXPECT_EQ(countText(barrier), "2");
}

TEST_F(BoardTest, BarrierShrinksInPlaceAndLeavesTheCountAlone) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    const int tag = 17;
    TzTmxTile* tile = map->getTmxTileByTag(tag);
    perch::Widget* barrier = map->getBarrierByTag(tag);
    tile->setBarrierCount(4);
    map->showBarrierByTag(tag);
    // The resting place, by the bottom-left corner, to which the barrier has to return after the
    // animation.
    const perch::Vec2 home = barrier->getPosition();
    const perch::Vec2 centre = worldCentre(*barrier);
    expectNear(centre, worldCentre(*tile), "barrier over its tile");

    int done = 0;
    map->hideBarrierByTag(tag, [&] { ++done; });
    // The anchor moves to the middle for the shrink, and the position has to move along with it,
    // or the barrier would jump by half a cell.
    EXPECT_EQ(barrier->getAnchorPoint(), perch::Vec2(0.5f, 0.5f));
    advance(0.5);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_LT(barrier->getScale(), 1.0f);
    EXPECT_GT(barrier->getScale(), 0.01f);
    expectNear(worldCentre(*barrier), centre, "shrinks about its centre");
    EXPECT_EQ(done, 0);

    // 1.05 s after the call the shrink is over, and scale, anchor and position are back as they
    // were, ready for the next barrier.
    advance(0.55);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(barrier->isVisible());
    EXPECT_EQ(barrier->getScale(), 1.0f);
    EXPECT_EQ(barrier->getAnchorPoint(), perch::Vec2(0.0f, 0.0f));
    EXPECT_EQ(barrier->getPosition(), home);
    // Hiding is only a matter of the picture; whoever calls it has to change the tile's count.
    EXPECT_EQ(tile->getBarrierCount(), 4);

    // A new barrier on the cell while the old one is still shrinking stays up.
    map->showBarrierByTag(tag);
    map->hideBarrierByTag(tag, [&] { ++done; });
    advance(0.3);
    tile->setBarrierCount(2);
    map->showBarrierByTag(tag);
    // As with diamonds, showing again finishes the running removal and reports it at once, without
    // waiting for a frame.
    EXPECT_EQ(done, 2);
    advance(1.5);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->getScale(), 1.0f);
    EXPECT_EQ(barrier->getPosition(), home);
    EXPECT_EQ(countText(barrier), "2");

    map->hideBarrierByTag(0, [&] { ++done; });
    advance(1.5);
    EXPECT_EQ(done, 2);
}

TEST_F(BoardTest, ResetMapRestoresAFreshBoard) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    int n = 0;
    for (const auto& tile : map->getTiles()) {
        const int tag = tile->getTileTag();
        // Colours take turns by three, barriers come on each fourth tile and diamonds on each
        // fifth, so many cells carry several things at once.
        tile->setColorType(static_cast<ETileColorType>(1 + n % 3));
        if (n % 4 == 0) {
            tile->setBarrierCount(2 + n % 4);
            map->showBarrierByTag(tag);
        }
        if (n % 5 == 0) {
            map->showDiamondByTag(tag);
        }
        map->showTrack(tile.get());
        ++n;
    }
    int collected = 0;
    // Tag 1 is the first tile and so has a diamond, whose removal is still running when the board
    // is reset.
    map->hideDiamondByTag(1, [&] { ++collected; });  // a collection still under way

    map->resetMap();
    // No frame has run since the reset: colours, counts, diamond flags and footprints have to be
    // cleared within the call.
    for (const auto& tile : map->getTiles()) {
        EXPECT_EQ(tile->getTileColor(), ETileColorType_BLANK);
        EXPECT_EQ(tile->getTexturePath(), TzTmxTile::kBlankImage);
        EXPECT_EQ(tile->getBarrierCount(), 0);
        EXPECT_FALSE(tile->getHasDiamond());
        EXPECT_FALSE(map->getTrackByTag(tile->getTileTag())->isVisible());
    }
    // The pictures may need time to go. This is longer than the barrier's shrink, after which
    // scales and anchors must be back to normal.
    advance(1.1);
    // The reset neither swallows the pending callback nor calls it twice.
    EXPECT_EQ(collected, 1);
    for (const auto& tile : map->getTiles()) {
        SCOPED_TRACE(tile->getTileTag());
        perch::Sprite* diamond = map->getDiamondByTag(tile->getTileTag());
        perch::Widget* barrier = map->getBarrierByTag(tile->getTileTag());
        EXPECT_FALSE(diamond->isVisible());
        EXPECT_EQ(diamond->getScale(), 1.0f);
        EXPECT_FALSE(barrier->isVisible());
        EXPECT_EQ(barrier->getScale(), 1.0f);
        EXPECT_EQ(barrier->getAnchorPoint(), perch::Vec2(0.0f, 0.0f));
    }
}

TEST_F(BoardTest, ATapReachesTheListenerWithItsTile) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    // A tap before anyone listens goes nowhere.
    tap(worldCentre(*map->getTmxTileByTag(1)));

    std::vector<TzTmxTile*> tapped;
    // One call on the map gives the listener to each of its tiles, which then pass themselves as
    // the argument.
    map->setTileCallFunc([&](TzTmxTile* tile) { tapped.push_back(tile); });
    for (const auto& tile : map->getTiles()) {
        EXPECT_TRUE(tile->getTileFunc());
    }
    // The four corners and a cell in the middle, so a shift by a row or a column is noticed.
    for (int tag : {1, 7, 57, 63, 32}) {
        SCOPED_TRACE(tag);
        tapped.clear();
        TzTmxTile* tile = map->getTmxTileByTag(tag);
        tap(worldCentre(*tile));
        ASSERT_EQ(tapped.size(), 1u);
        EXPECT_EQ(tapped[0], tile);
    }

    // The marks, diamonds and barriers drawn over a tile do not take its taps.
    TzTmxTile* covered = map->getTmxTileByTag(25);
    covered->setBarrierCount(3);
    map->showBarrierByTag(25);
    map->showDiamondByTag(25);
    map->showTrack(covered);
    tapped.clear();
    tap(worldCentre(*covered));
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], covered);

    // Off the board, below its bottom row.
    tapped.clear();
    // This is (80, 90) in the world, 10 points under the board's lower edge at 100.
    tap(kOrigin + perch::Vec2(kTile / 2, -10));
    EXPECT_TRUE(tapped.empty());
}

TEST_F(BoardTest, MapsWithoutTheBoardLayersAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"tmx/no_barrier_layer.tmx", "background4"},
        {"tmx/diamond_hole.tmx", "background3"},
        {"tmx/missing.tmx", "missing.tmx"},
    };
    // One map lacks the barrier layer, one has a gap among its diamonds and one does not exist.
    // Each gives null and a single log line that names the cause.
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        logLines.clear();
        EXPECT_EQ(TzTmxMap::createMap(file), nullptr);
        EXPECT_EQ(logLines.size(), 1u);
        EXPECT_TRUE(logged(why));
    }
}

TEST_F(BoardTest, WithoutTheBarrierPanelTheBoardStillPlays) {
    // The first folder hides the usual layout with one that has no barrier panel; the rest is
    // still found in the other two.
    usePaths({kBoardData + "/no_panel", kBoardData, kRes});
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    EXPECT_TRUE(logged("Panel_Barrier"));
    EXPECT_EQ(map->getTileCount(), kW * kH);
    EXPECT_EQ(map->getBarrierByTag(5), nullptr);
    TzTmxTile* tile = map->getTmxTileByTag(5);
    tile->setBarrierCount(3);
    map->showBarrierByTag(5);
    int done = 0;
    map->hideBarrierByTag(5, [&] { ++done; });
    map->resetMap();
    advance(1.5);
    // Without a widget there is nothing to shrink, so the callback never runs, while the tile's
    // own count still works and is cleared by the reset.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(tile->getBarrierCount(), 0);
}

TEST_F(BoardTest, BuildingAgainReplacesThePieces) {
    auto map = boardOnStage();
    ASSERT_TRUE(map);
    const size_t children = map->getChildrenCount();
    map->showDiamondByTag(3);
    // The shrink is left running on purpose when the board is rebuilt.
    map->hideDiamondByTag(3, nullptr);
    map->initTiles();
    // The same number of children means that the old pieces were taken out before the new ones
    // went in.
    EXPECT_EQ(map->getChildrenCount(), children);
    EXPECT_EQ(map->getTileCount(), kW * kH);
    advance(0.5);
    // The interrupted shrink must leave the sprite hidden, at full scale and in its place, or the
    // next diamond in this cell would look wrong.
    EXPECT_FALSE(map->getDiamondByTag(3)->isVisible());
    EXPECT_EQ(map->getDiamondByTag(3)->getScale(), 1.0f);
    expectNear(worldCentre(*map->getDiamondByTag(3)), worldCentre(*map->getTmxTileByTag(3)),
               "diamond still over its tile");
}

TEST_F(BoardTest, ShippedMapHasItsThreeLayersFull) {
    ASSERT_TRUE(std::filesystem::exists(kRes + "/tmx/map1_2.tmx")) << "the game ships its map";
    // The game's content first; the fixture layout stands in if the game's is not there yet.
    usePaths({kRes, kBoardData});
    auto map = boardOnStage("tmx/map1_2.tmx");
    ASSERT_TRUE(map);
    const int w = map->getMapTileCountOnX();
    const int h = map->getMapTileCountOnY();
    // The size is read from the map itself, so the shipped board may change its size without
    // breaking this test.
    EXPECT_EQ(map->getTileCount(), w * h);
    for (ETmxZorderType n :
         {ETmxZorderType_BACKGROUND2, ETmxZorderType_BACKGROUND3, ETmxZorderType_BACKGROUND4}) {
        SCOPED_TRACE(static_cast<int>(n));
        perch::TileLayerNode* layer = map->getTmxLayer(n);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getLayerWidth(), w);
        EXPECT_EQ(layer->getLayerHeight(), h);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                perch::Sprite* sprite = layer->getTileAt(col, row);
                // A hole in any of the three layers would make the board refuse the map, so the
                // cell is named here.
                ASSERT_NE(sprite, nullptr) << col << "," << row;
                // The first layer is hidden as a whole, checked below, so its single sprites are
                // not expected to be hidden.
                if (n != ETmxZorderType_BACKGROUND2) {
                    EXPECT_FALSE(sprite->isVisible()) << col << "," << row;
                }
            }
        }
    }
    EXPECT_FALSE(map->getTmxLayer(ETmxZorderType_BACKGROUND2)->isVisible());
    // Tiles fill their cells, so a tap anywhere on a cell finds that cell.
    for (const auto& tile : map->getTiles()) {
        EXPECT_EQ(tile->getContentSize(), map->getMapTileSize()) << tile->getTileTag();
    }
}

}  // namespace
