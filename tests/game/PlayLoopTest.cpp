#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/ui/TextAtlas.h"
#include "tests/game/PlayLoopFixture.h"

using loop_test::kBlank;
using loop_test::kH;
using loop_test::kW;
using loop_test::LoopFixture;

namespace {

struct Cell {
    int x;
    int y;
};

constexpr const char* kStepTimer = "PlayForm.step";
constexpr const char* kLoadBarTimer = "PlayForm.loadBar";

class PlayLoopTest : public LoopFixture {
protected:
    // Four moves from (3, 3), in alternating colours so nothing is eliminated: the footprints
    // are (3, 3), (3, 4), (2, 4), (2, 5) and the bird stands on (2, 6).
    void walkFourSteps() {
        paint(kBlank);
        putBird(3, 3);
        move(3, 4, ETileColorType_COLOR1);
        move(2, 4, ETileColorType_COLOR2);
        move(2, 5, ETileColorType_COLOR1);
        move(2, 6, ETileColorType_COLOR2);
        ASSERT_EQ(play->getStepTiles(),
                  (std::vector<TzTmxTile*>{tile(3, 3), tile(3, 4), tile(2, 4), tile(2, 5)}));
        ASSERT_EQ(play->getBirdTile(), tile(2, 6));
        ASSERT_EQ(play->getScore(), 0);
    }

    bool hasParticleChild(const perch::Node* node) const {
        for (const auto& child : node->getChildren()) {
            if (dynamic_cast<perch::ParticleSystem*>(child.get()) != nullptr) {
                return true;
            }
        }
        return false;
    }

    std::string barrierText(const TzTmxTile* t) const {
        return text(play->getMap()->getBarrierByTag(t->getTileTag()), "Txt_Count");
    }
    bool barrierShown(const TzTmxTile* t) const {
        return play->getMap()->getBarrierByTag(t->getTileTag())->isVisible();
    }

    static std::vector<std::string> cellsWithDiamonds(const PlayForm& p) {
        std::vector<std::string> cells;
        for (const auto& t : p.getMap()->getTiles()) {
            if (t->getHasDiamond()) {
                cells.push_back(std::to_string(t->getTileDirct().x) + "," +
                                std::to_string(t->getTileDirct().y));
            }
        }
        return cells;
    }
};

// --- energy --------------------------------------------------------------------------------

// The one test of energy earned through the play screen: the count, the pairs and the bar.
TEST_F(PlayLoopTest, EnergyIsEarnedEveryTwoEliminationsUpToFiveAndTheBarShowsIt) {
    open();
    paint(kBlank);
    putBird(0, 0);
    for (int i = 1; i <= 13; ++i) {
        // A column of three closes under the bird on each side in turn.
        const int x = i % 2 == 1 ? 1 : 0;
        play->setTileColor(tile(x, 1), ETileColorType_COLOR2);
        play->setTileColor(tile(x, 2), ETileColorType_COLOR2);
        move(x, 0, ETileColorType_COLOR2);
        ASSERT_GT(play->getComboCount(), 0) << i;
        const int expected = std::min(i / 2, 5);
        EXPECT_EQ(play->getEnergy(), expected) << i;
        EXPECT_EQ(play->getEliminateCount(), i % 2) << i;
        EXPECT_FLOAT_EQ(energyBar()->getPercent(), expected * 20.0f) << i;
        EXPECT_STREQ(play->getEnergyLook(), expected > 0 ? "ready" : "empty") << i;
    }
}

TEST_F(PlayLoopTest, WithoutEnergyOrFootprintsTheButtonDoesNothingAtAll) {
    struct Case {
        const char* name;
        int energy;
        bool walk;
    };
    const Case cases[] = {
        {"no energy, four footprints", 0, true},
        {"energy, no footprints", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.walk) {
            walkFourSteps();
        } else {
            paint(kBlank);
            putBird(3, 3);
        }
        play->setEnergy(c.energy);
        TzTmxTile* bird = play->getBirdTile();
        const auto steps = play->getStepTiles();
        const auto colour = bird->getTileColor();

        touch(perch::TouchPhase::Began, energyButton());
        frames(1);
        EXPECT_FLOAT_EQ(energyButton()->getScaleX(), 1.0f);  // no press effect
        EXPECT_STREQ(play->getEnergyLook(), "empty");
        EXPECT_FALSE(play->isScheduled(kStepTimer));
        EXPECT_FALSE(play->isScheduled(kLoadBarTimer));
        advance(2.5);
        touch(perch::TouchPhase::Ended, energyButton());
        frames(1);

        EXPECT_EQ(play->getBirdTile(), bird);
        EXPECT_EQ(bird->getTileColor(), colour);
        EXPECT_EQ(play->getStepTiles(), steps);
        EXPECT_EQ(play->getEnergy(), c.energy);
        EXPECT_FALSE(play->getIsHolding());
        EXPECT_FALSE(play->getHasStepped());
        EXPECT_TRUE(energyButton()->isTouchEnabled());
        scene->removeAllChildren();
    }
}

TEST_F(PlayLoopTest, HoldingTwoAndAHalfSecondsStepsBackTwiceAndRelandsOnRelease) {
    open();
    walkFourSteps();
    play->setEnergy(3);
    // The tile the walk ends on closes a row of three in colour 3.
    play->setTileColor(tile(0, 4), ETileColorType_COLOR3);
    play->setTileColor(tile(1, 4), ETileColorType_COLOR3);

    touch(perch::TouchPhase::Began, energyButton());
    EXPECT_TRUE(play->getIsHolding());
    EXPECT_STREQ(play->getEnergyLook(), "back");
    frames(1);
    EXPECT_NE(energyButton()->getScaleX(), 1.0f);  // the press effect runs
    advance(0.9);
    EXPECT_EQ(play->getBirdTile(), tile(2, 6));

    advance(0.2);  // 1.1 s: the first step
    EXPECT_EQ(play->getBirdTile(), tile(2, 5));
    EXPECT_EQ(play->getBackTile(), tile(2, 5));
    EXPECT_EQ(play->getEnergy(), 2);
    EXPECT_TRUE(play->getHasStepped());
    EXPECT_FALSE(trackShown(tile(2, 5)));
    advance(1.0);  // 2.1 s: the second
    EXPECT_EQ(play->getBirdTile(), tile(2, 4));
    EXPECT_EQ(play->getEnergy(), 1);
    // The tiles walked back over keep the colours the bird painted on them.
    EXPECT_EQ(tile(2, 6)->getTileColor(), ETileColorType_COLOR2);
    EXPECT_EQ(tile(2, 5)->getTileColor(), ETileColorType_COLOR1);
    EXPECT_EQ(play->getScore(), 0);

    advance(0.4);
    play->setCurrentColor(ETileColorType_COLOR3);
    touch(perch::TouchPhase::Ended, energyButton());

    // Landed again on (2, 4) with colour 3: the row of three goes.
    EXPECT_EQ(play->getBirdTile(), tile(2, 4));
    EXPECT_EQ(play->getScore(), 3);
    EXPECT_EQ(play->getComboCount(), 1);
    for (int x = 0; x <= 2; ++x) {
        EXPECT_EQ(tile(x, 4)->getTileColor(), ETileColorType_BLANK) << x;
    }
    EXPECT_EQ(play->getStepTiles(), (std::vector<TzTmxTile*>{tile(3, 3), tile(3, 4)}));
    for (const auto& t : play->getMap()->getTiles()) {
        const bool marked = t.get() == tile(3, 3) || t.get() == tile(3, 4);
        EXPECT_EQ(trackShown(t.get()), marked) << t->getTileTag();
    }
    EXPECT_EQ(play->getEnergy(), 1);
    EXPECT_FALSE(play->getIsHolding());
    EXPECT_FALSE(play->getHasStepped());
    // Energy and footprints left: a hold would step back again.
    EXPECT_STREQ(play->getEnergyLook(), "ready");

    // The button rests for a second; the step timer sees the release and stops.
    EXPECT_FALSE(energyButton()->isTouchEnabled());
    advance(1.0);
    EXPECT_TRUE(energyButton()->isTouchEnabled());
    EXPECT_FALSE(play->isScheduled(kStepTimer));
    EXPECT_EQ(play->getBirdTile(), tile(2, 4));
}

TEST_F(PlayLoopTest, HoldingWithOneUnitStepsOnceAndRelandsAtOnce) {
    open();
    walkFourSteps();
    play->setEnergy(1);
    play->setCurrentColor(ETileColorType_COLOR3);

    touch(perch::TouchPhase::Began, energyButton());
    advance(1.1);
    // Out of energy: the bird lands on (2, 5) straight away and the timer stops.
    EXPECT_EQ(play->getBirdTile(), tile(2, 5));
    EXPECT_EQ(tile(2, 5)->getTileColor(), ETileColorType_COLOR3);
    EXPECT_EQ(play->getEnergy(), 0);
    EXPECT_EQ(play->getBackTile(), nullptr);
    EXPECT_EQ(play->getLeftTile(), tile(2, 5));
    EXPECT_FALSE(play->isScheduled(kStepTimer));
    EXPECT_EQ(play->getStepTiles(), (std::vector<TzTmxTile*>{tile(3, 3), tile(3, 4), tile(2, 4)}));

    // The release finds no energy and is ignored: nothing more happens, the flags stay set.
    const ETileColorType other = ETileColorType_COLOR1;
    play->setCurrentColor(other);
    advance(1.0);
    touch(perch::TouchPhase::Ended, energyButton());
    EXPECT_EQ(play->getBirdTile(), tile(2, 5));
    EXPECT_EQ(tile(2, 5)->getTileColor(), ETileColorType_COLOR3);
    EXPECT_TRUE(play->getIsHolding());
    EXPECT_TRUE(play->getHasStepped());
    EXPECT_TRUE(energyButton()->isTouchEnabled());

    // So the next short press with energy lands the bird once more, without a step.
    play->setEnergy(1);
    touch(perch::TouchPhase::Began, energyButton());
    touch(perch::TouchPhase::Ended, energyButton());
    EXPECT_EQ(play->getBirdTile(), tile(2, 5));
    EXPECT_EQ(tile(2, 5)->getTileColor(), other);
    EXPECT_FALSE(play->getHasStepped());
    EXPECT_EQ(play->getStepTiles().size(), 3u);
}

// Between a boxed-in landing and its game-over dialog (a second) the energy button rests: a
// step back then would land again, end the game again and open a second dialog over the first.
TEST_F(PlayLoopTest, OnceTheGameHasEndedTheEnergyButtonRestsUntilTheDialog) {
    open();
    paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......",
           ".2....."});
    putBird(0, 3);
    move(0, 2, ETileColorType_COLOR1);
    move(0, 1, ETileColorType_COLOR3);
    play->setEnergy(2);
    move(0, 0, ETileColorType_COLOR1);  // boxed in: (1, 0) painted, (0, 1) the last footprint
    ASSERT_EQ(play->gameOvers, 0);
    ASSERT_FALSE(play->getStepTiles().empty());
    const TzTmxTile* bird = play->getBirdTile();

    touch(perch::TouchPhase::Began, energyButton());
    advance(2.5);
    touch(perch::TouchPhase::Ended, energyButton());
    advance(2);
    EXPECT_EQ(play->getBirdTile(), bird) << "no step back once the game is over";
    EXPECT_EQ(play->getEnergy(), 2);
    EXPECT_EQ(play->gameOvers, 1);
}

// A release left pending by an earlier hold (its landing still owed) is not paid out after the
// end either: it would land the bird again and end the game twice.
TEST_F(PlayLoopTest, AReleaseAfterTheEndDoesNotLandTheBirdAgain) {
    open();
    paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......",
           ".2....."});
    putBird(0, 4);
    move(0, 3, ETileColorType_COLOR1);
    move(0, 2, ETileColorType_COLOR3);
    // A hold that runs out of energy lands at once and leaves its release owed.
    play->setEnergy(1);
    touch(perch::TouchPhase::Began, energyButton());
    advance(1.1);
    touch(perch::TouchPhase::Ended, energyButton());
    ASSERT_TRUE(play->getHasStepped());
    // On round to (0, 0), boxed in by a footprint and the colour at (1, 0).
    move(1, 3, ETileColorType_COLOR1);
    move(1, 2, ETileColorType_COLOR3);
    move(1, 1, ETileColorType_COLOR1);
    move(0, 1, ETileColorType_COLOR2);
    ASSERT_EQ(play->getBirdTile(), tile(0, 1));
    ASSERT_TRUE(play->getHasStepped());
    play->setEnergy(2);
    move(0, 0, ETileColorType_COLOR1);  // boxed in
    ASSERT_EQ(play->gameOvers, 0);

    touch(perch::TouchPhase::Began, energyButton());
    touch(perch::TouchPhase::Ended, energyButton());
    advance(2);
    EXPECT_EQ(play->gameOvers, 1);
    EXPECT_EQ(play->getEnergy(), 2);
    EXPECT_FALSE(play->getIsHolding());
}

TEST_F(PlayLoopTest, AShortPressTakesNoStepAndLandsNothing) {
    open();
    walkFourSteps();
    play->setEnergy(2);
    const ETileColorType colour = tile(2, 6)->getTileColor();
    play->setCurrentColor(ETileColorType_COLOR3);
    touch(perch::TouchPhase::Began, energyButton());
    advance(0.5);
    touch(perch::TouchPhase::Ended, energyButton());
    advance(1.0);
    EXPECT_EQ(play->getBirdTile(), tile(2, 6));
    EXPECT_EQ(tile(2, 6)->getTileColor(), colour);
    EXPECT_EQ(play->getEnergy(), 2);
    EXPECT_EQ(play->getStepTiles().size(), 4u);
    EXPECT_FALSE(play->isScheduled(kStepTimer));
}

TEST_F(PlayLoopTest, TheBarDrainsWhileHeldAndGlidesBackToTheEnergyLeft) {
    open();
    walkFourSteps();
    play->setEnergy(3);
    const float width = energyBar()->getContentSize().width;
    ASSERT_GT(width, 0);

    touch(perch::TouchPhase::Began, energyButton());
    EXPECT_FLOAT_EQ(energyMarker()->getPositionX(), width * 3 / 5);
    EXPECT_TRUE(play->isScheduled(kLoadBarTimer));
    advance(0.5);
    // One unit a second from three units: half a unit gone.
    EXPECT_NEAR(energyBar()->getPercent(), 50.0f, 1.0f);
    advance(1.0);  // 1.5 s, one step taken
    EXPECT_EQ(play->getEnergy(), 2);
    EXPECT_NEAR(energyBar()->getPercent(), 30.0f, 1.0f);

    touch(perch::TouchPhase::Ended, energyButton());
    // Back up to two units, a tenth of a second for a tenth of the bar.
    advance(0.05);
    EXPECT_GT(energyBar()->getPercent(), 30.5f);
    EXPECT_LT(energyBar()->getPercent(), 39.5f);
    advance(0.1);
    EXPECT_NEAR(energyBar()->getPercent(), 40.0f, 0.01f);
    EXPECT_NEAR(energyMarker()->getPositionX(), width * 2 / 5, 0.01f);
    EXPECT_FALSE(play->isScheduled(kLoadBarTimer));
}

// --- barriers ------------------------------------------------------------------------------

TEST_F(PlayLoopTest, EliminatedNeighboursWearABarrierDownAndBreakIt) {
    struct Case {
        const char* name;
        int count;
        std::vector<std::string> board;  // the bird on (4, 4); the barrier on (3, 3)
        Cell target;                     // where the bird lands with colour 1
        int left;
    };
    // (3, 4) above the barrier and (2, 3) left of it both in the group.
    const std::vector<std::string> twoSides = {
        ".......", ".......", ".......", ".......", "..1....",
        "..1....", ".......", ".......", ".......",
    };
    // Only (2, 3), left of it: the group runs away to the left.
    const std::vector<std::string> oneSide = {
        ".......", ".......", ".......", ".......", ".......",
        "11.....", ".......", ".......", ".......",
    };
    // (3, 4) painted beside it but not eliminated.
    const std::vector<std::string> noGroup = {
        ".......", ".......", ".......", ".......", ".......",
        ".......", ".......", ".......", ".......",
    };
    const Case cases[] = {
        {"count 2, two sides: breaks at once", 2, twoSides, {3, 4}, 0},
        {"count 5, two sides", 5, twoSides, {3, 4}, 3},
        {"count 5, one side: shows 4", 5, oneSide, {2, 3}, 4},
        {"count 1, one side", 1, oneSide, {2, 3}, 0},
        {"count 2, a painted neighbour that stays", 2, noGroup, {3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        paint(c.board);
        putBird(c.target.x == 2 ? 2 : 4, 4);
        TzTmxTile* barrier = tile(3, 3);
        play->placeBarrier(barrier, c.count);
        ASSERT_TRUE(barrierShown(barrier));
        EXPECT_EQ(barrierText(barrier), std::to_string(c.count));

        move(c.target.x, c.target.y, ETileColorType_COLOR1);
        ASSERT_EQ(play->getBirdTile(), tile(c.target.x, c.target.y));
        EXPECT_EQ(barrier->getBarrierCount(), c.left);
        if (c.left == 0) {
            EXPECT_TRUE(play->getBarrierTiles().empty());
            EXPECT_TRUE(hasParticleChild(barrier));
            // The badge shrinks away for a second; then the tile is free to step on.
            frames(1);
            EXPECT_TRUE(barrierShown(barrier));
            advance(1.05);
            EXPECT_FALSE(barrierShown(barrier));
        } else {
            EXPECT_EQ(play->getBarrierTiles(), std::vector<TzTmxTile*>{barrier});
            EXPECT_TRUE(barrierShown(barrier));
            EXPECT_EQ(barrierText(barrier), std::to_string(c.left));
            EXPECT_FALSE(hasParticleChild(barrier));
        }
        scene->removeAllChildren();
    }
}

TEST_F(PlayLoopTest, TwoBarriersBreakInTheSameElimination) {
    open();
    paint({
        ".......",
        ".......",
        ".......",
        "..2....",  // (2, 5)
        ".......",  // the bird lands on (2, 4)
        "..2....",  // (2, 3)
        ".......",
        ".......",
        ".......",
    });
    putBird(1, 4);
    play->placeBarrier(tile(3, 4), 1);  // right of (2, 4)
    play->placeBarrier(tile(5, 5), 2);  // nowhere near
    play->placeBarrier(tile(1, 3), 2);  // left of (2, 3), so one hit
    play->placeBarrier(tile(2, 2), 1);  // below (2, 3)

    move(2, 4, ETileColorType_COLOR2);
    EXPECT_EQ(play->getScore(), 3);
    EXPECT_EQ(tile(3, 4)->getBarrierCount(), 0);
    EXPECT_EQ(tile(1, 3)->getBarrierCount(), 1);
    EXPECT_EQ(tile(2, 2)->getBarrierCount(), 0);
    EXPECT_EQ(tile(5, 5)->getBarrierCount(), 2);
    EXPECT_EQ(play->getBarrierTiles(), (std::vector<TzTmxTile*>{tile(5, 5), tile(1, 3)}));
    EXPECT_TRUE(hasParticleChild(tile(3, 4)));
    EXPECT_TRUE(hasParticleChild(tile(2, 2)));
    advance(1.05);
    EXPECT_FALSE(barrierShown(tile(3, 4)));
    EXPECT_FALSE(barrierShown(tile(2, 2)));
    EXPECT_TRUE(barrierShown(tile(1, 3)));
    EXPECT_EQ(barrierText(tile(1, 3)), "1");
}

TEST_F(PlayLoopTest, WithoutARecordForTheScoreNoBarrierIsEverPlaced) {
    struct Case {
        const char* name;
        const char* records;
    };
    const Case cases[] = {
        {"no records", "[]"},
        {"only a window that is passed",
         R"([{"ID":1,"IsControl":1,"Range":"{0,10}","Random":100,"EveryScore":1}])"},
        {"a record that never draws",
         R"([{"ID":1,"IsControl":0,"Range":"{0,10}","Random":0,"EveryScore":1}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        useBarrierRecords(c.records);
        play->addScore(11);
        for (int i = 0; i < 50; ++i) {
            play->addScore(40);
        }
        EXPECT_TRUE(play->getBarrierTiles().empty());
        EXPECT_EQ(play->getScoreSinceBarrier(), 2011);
        for (const auto& t : play->getMap()->getTiles()) {
            EXPECT_EQ(t->getBarrierCount(), 0);
        }
        scene->removeAllChildren();
    }
}

TEST_F(PlayLoopTest, ARecordThatGoesOnAboveItsWindowPlacesAtTwentyPointsForAnyScore) {
    const char* records =
        R"([{"ID":1,"IsControl":0,"Range":"{0,100}","Random":100,"EveryScore":20}])";
    open();
    useBarrierRecords(records);
    paint(kBlank);
    putBird(3, 3);

    // A placement is tried exactly when a change brings the points since the last barrier to
    // 20 or more, whatever the score; a try that picks the bird's tile places nothing and leaves
    // the points counting, so the next change tries again.
    const int points[] = {10, 9, 1, 19, 1, 150, 0, 19, 1, 5, 15};
    int score = 0;
    int tries = 0;
    for (int p : points) {
        score += p;
        const int since = play->getScoreSinceBarrier();
        const size_t placed = play->getBarrierTiles().size();
        play->addScore(p);
        SCOPED_TRACE("score " + std::to_string(score));
        const bool due = since + p >= 20;
        tries += due ? 1 : 0;
        EXPECT_EQ(play->barrierAttempts, tries);
        if (!due) {
            EXPECT_EQ(play->getScoreSinceBarrier(), since + p);
        } else if (play->getBarrierTiles().size() == placed + 1) {
            EXPECT_EQ(play->getScoreSinceBarrier(), 0);
            TzTmxTile* added = play->getBarrierTiles().back();
            EXPECT_GE(added->getBarrierCount(), 2);
            EXPECT_LE(added->getBarrierCount(), 5);
            EXPECT_TRUE(barrierShown(added));
            EXPECT_EQ(barrierText(added), std::to_string(added->getBarrierCount()));
        } else {
            // Picked the bird's tile or a barrier already there: no new barrier. (Which of the
            // two, and what each does to the points since, the rules' own tests tell.)
            EXPECT_EQ(play->getBarrierTiles().size(), placed);
        }
        if (score == 20 || score == 190) {
            EXPECT_TRUE(due);
        }
    }
    EXPECT_EQ(play->getPlacedBarrierCount(), static_cast<int>(play->getBarrierTiles().size()));
    EXPECT_GE(play->getPlacedBarrierCount(), 3);
}

TEST_F(PlayLoopTest, BarriersGoOnlyOnBlankTilesAwayFromTheBirdAndDiamonds) {
    open();
    useBarrierRecords(R"([{"ID":1,"IsControl":0,"Range":"{0,1}","Random":100,"EveryScore":5}])");
    // Everything painted but the bird's tile, (0, 0), and (6, 8) under a diamond.
    paint(std::vector<std::string>(kH, "1212121"));
    for (auto [x, y] : {std::pair{3, 3}, {0, 0}, {6, 8}}) {
        play->setTileColor(tile(x, y), ETileColorType_BLANK);
    }
    putBird(3, 3);
    play->setTileDiamond(tile(6, 8));

    // Painted picks place nothing and keep the points counting, so every later change tries
    // again; a pick of the barrier already there only redraws it and starts the count anew.
    int placedAt = -1;
    for (int i = 0; i < 300; ++i) {
        const int before = play->getScoreSinceBarrier();
        play->addScore(5);
        if (play->getScoreSinceBarrier() != 0) {
            EXPECT_EQ(play->getScoreSinceBarrier(), before + 5);
        } else if (placedAt < 0) {
            placedAt = i;
        }
    }
    ASSERT_GE(placedAt, 0);
    EXPECT_EQ(play->getBarrierTiles(), std::vector<TzTmxTile*>{tile(0, 0)});
    EXPECT_EQ(play->getPlacedBarrierCount(), 1);
    EXPECT_EQ(tile(3, 3)->getBarrierCount(), 0);
    EXPECT_EQ(tile(6, 8)->getBarrierCount(), 0);
}

// --- diamonds ------------------------------------------------------------------------------

TEST_F(PlayLoopTest, DiamondsLieOnlyOnBlankTilesOtherThanTheBirdsAndNeverMoreThanFive) {
    open();
    // Blank: the bird's (3, 3), (0, 0), and (6, 8) under a barrier.
    paint(std::vector<std::string>(kH, "1231231"));
    for (auto [x, y] : {std::pair{3, 3}, {0, 0}, {6, 8}}) {
        play->setTileColor(tile(x, y), ETileColorType_BLANK);
    }
    putBird(3, 3);
    play->placeBarrier(tile(6, 8), 3);
    for (int i = 0; i < 400; ++i) {
        play->updateGameDiamond(30);
    }
    EXPECT_EQ(cellsWithDiamonds(*play), (std::vector<std::string>{"0,0", "6,8"}));
    EXPECT_EQ(play->getDiamondCount(), 2);

    // A blank board fills up to five and no further.
    paint(kBlank);
    for (int i = 0; i < 400; ++i) {
        play->updateGameDiamond(30);
        ASSERT_FALSE(play->getBirdTile()->getHasDiamond());
    }
    EXPECT_EQ(play->getDiamondCount(), 5);
    EXPECT_EQ(cellsWithDiamonds(*play).size(), 5u);
}

TEST_F(PlayLoopTest, TheDiamondTimerTicksEveryThirtySecondsUntilTheGameEnds) {
    open();
    advance(29.9);
    EXPECT_EQ(play->diamondTicks, 0);
    advance(0.2);
    EXPECT_EQ(play->diamondTicks, 1);
    advance(60);
    EXPECT_EQ(play->diamondTicks, 3);

    // Boxed in: the game ends and the timer stops.
    paint(std::vector<std::string>(kH, "1212121"));
    play->setTileColor(tile(3, 3), ETileColorType_BLANK);
    putBird(3, 4);
    move(3, 3, ETileColorType_COLOR3);
    EXPECT_FALSE(play->isScheduled("PlayForm.diamond"));
    advance(90);
    EXPECT_EQ(play->diamondTicks, 3);
}

TEST_F(PlayLoopTest, ADiamondStepsOntoCreditsTwoToNineThroughTheMenu) {
    open();
    // Only (3, 4) can take the diamond.
    paint(std::vector<std::string>(kH, "1212121"));
    play->setTileColor(tile(3, 3), ETileColorType_BLANK);
    play->setTileColor(tile(3, 4), ETileColorType_BLANK);
    putBird(3, 3);
    while (play->getDiamondCount() == 0) {
        play->updateGameDiamond(30);
    }
    ASSERT_TRUE(tile(3, 4)->getHasDiamond());
    play->setTileColor(tile(3, 5), ETileColorType_BLANK);  // room to go on afterwards
    save().setIntSave(SAVE_ID_INT_DIAMOND, 10);
    menu->refresh(nullptr);

    move(3, 4, ETileColorType_COLOR3);
    // At once: gone from the tile and the count, with the diamond sound; nothing credited yet.
    EXPECT_FALSE(tile(3, 4)->getHasDiamond());
    EXPECT_EQ(play->getDiamondCount(), 0);
    EXPECT_EQ(play->sounds, (std::vector<int>{17, 6, 7}));
    EXPECT_EQ(balance(), 10);
    EXPECT_FALSE(menu->getDiamondStreak()->isVisible());

    // When the 0.2 s shrink is over the menu credits and flies a diamond from the bird.
    advance(0.25);
    EXPECT_GE(balance(), 12);
    EXPECT_LE(balance(), 19);
    EXPECT_TRUE(menu->getDiamondStreak()->isVisible());
    EXPECT_EQ(menu->getDiamondText(), "10");
    EXPECT_EQ(menu->getDiamondAddText()->getString(), "+" + std::to_string(balance() - 10));
    advance(1.5);
    EXPECT_EQ(menu->getDiamondText(), std::to_string(balance()));
    EXPECT_EQ(play->getMap()->getDiamondByTag(tile(3, 4)->getTileTag())->isVisible(), false);

    // Every amount from 2 to 9 comes up, and nothing else: more pickups, as many as it takes.
    std::set<int> amounts = {balance() - 10};
    for (int i = 0; i < 400 && amounts.size() < 8; ++i) {
        const int before = balance();
        play->collectDiamond(tile(3, 4));
        advance(0.25);
        amounts.insert(balance() - before);
    }
    EXPECT_EQ(amounts, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace

TEST_F(PlayLoopTest, TheDebugCheckFindsATileThatNoLongerShowsTheGame) {
    open();
    paint(kBlank);
    putBird(3, 4);
    play->setTileColor(tile(3, 6), ETileColorType_COLOR1);
    play->setTileColor(tile(3, 7), ETileColorType_COLOR1);
    move(3, 5, ETileColorType_COLOR1);
    advance(2.0);
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});

    // Painted past the game's state, as a drawing shortcut would.
    tile(0, 0)->setColorType(ETileColorType_COLOR3);
    tile(6, 8)->setBarrierCount(2);
    const auto faults = stage().validate();
    ASSERT_EQ(faults.size(), 2u) << testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("cell 0 shows colour 3"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("cell 62 shows a barrier of 2"), std::string::npos) << faults[1];

    // Gone with the screen.
    tile(0, 0)->setColorType(ETileColorType_BLANK);
    tile(6, 8)->setBarrierCount(0);
    play->removeFromParent(true);
    play.reset();
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});
}
