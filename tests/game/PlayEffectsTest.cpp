/*
 * Plays short scenes on a real game board and looks at the effects drawn over it: move marks,
 * fading tile copies, points, combo banners, the counting score, the bird's shake and its shadow.
 * A scene opens the screen, paints the board, places the bird, makes a move or a tap, and then
 * advances time by hand, so each check falls at a known moment. The switches for effects and the
 * teaching game are static and must be set before the screen opens. The last tests stand apart
 * from the board and check how keys, controller buttons and the stick become game keys.
 */
#include "play/PlayEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/KeyMap.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"
#include "engine/ui/TextAtlas.h"
#include "play/BirdShadow.h"
#include "rules/Rules.h"
#include "tests/game/PlayLoopFixture.h"

namespace {

using loop_test::kBlank;

class PlayEffectsTest : public loop_test::LoopFixture {
protected:
    // Both switches are static and outlast a test, so they are set to known values here and again
    // in TearDown.
    void SetUp() override {
        LoopFixture::SetUp();
        PlayEffects::setEnabled(true);
        PlayEffects::setTeachingGame(false);
    }
    void TearDown() override {
        PlayEffects::setEnabled(true);
        PlayEffects::setTeachingGame(false);
        LoopFixture::TearDown();
    }

    // Needs an opened screen with effects on; with them off, the screen has no effects object.
    PlayEffects& fx() {
        PlayEffects* e = play->getEffects();
        EXPECT_NE(e, nullptr);
        return *e;
    }

    // Turns (x, y) pairs into cell numbers, row by row from the bottom. With rows of seven, {4, 3}
    // becomes 3 * 7 + 4 = 25. Sorting lets a test list the cells in any order.
    std::vector<int> cells(std::initializer_list<std::pair<int, int>> xy) const {
        std::vector<int> v;
        for (auto [x, y] : xy) {
            v.push_back(y * loop_test::kW + x);
        }
        std::sort(v.begin(), v.end());
        return v;
    }

    std::vector<int> marked() {
        std::vector<int> v = fx().getMarkedCells();
        std::sort(v.begin(), v.end());
        return v;
    }

    // The marks as drawn: the mark nodes' places, as cells.
    std::vector<int> drawnMarks() {
        std::vector<int> v;
        fx().walkDrawOrder([&](perch::Node& n) {
            if (n.getName() != PlayEffects::kMarkName) {
                return;
            }
            // A mark has no cell number of its own here, so its cell is found by the tile at
            // exactly the same position. A mark that sits on no tile is left out and shows up as a
            // difference from the expected cells.
            for (const auto& t : play->getMap()->getTiles()) {
                if (t->getPosition() == n.getPosition()) {
                    // Tile tags start at 1 and cell numbers at 0.
                    v.push_back(t->getTileTag() - 1);
                }
            }
        });
        std::sort(v.begin(), v.end());
        return v;
    }

    // How many drawn move marks show the warning of the last way out.
    size_t warningMarks() {
        size_t n = 0;
        fx().walkDrawOrder([&](perch::Node& node) {
            const auto* mark = dynamic_cast<const perch::Sprite*>(&node);
            // The cast gives null for a node that is not a sprite, so the null checks must come
            // before the texture is read. The key is compared by its ending, which leaves room for
            // a folder in front.
            if (node.getName() == PlayEffects::kMarkName && mark != nullptr &&
                mark->getTexture() != nullptr &&
                mark->getTexture()->key().ends_with(PlayEffects::kWarnMarkImage)) {
                ++n;
            }
        });
        return n;
    }

    size_t named(perch::Node* root, const std::string& name) {
        size_t n = 0;
        // Counts what the draw walk visits, unlike countNodes below, which follows the child lists
        // and so includes hidden nodes.
        root->walkDrawOrder([&](perch::Node& node) { n += node.getName() == name ? 1 : 0; });
        return n;
    }

    // Every node under the scene, shown or not.
    static size_t countNodes(const perch::Node* n) {
        // Starts at one for the node itself, so a node without children counts as 1.
        size_t total = 1;
        for (const auto& c : n->getChildren()) {
            total += countNodes(c.get());
        }
        return total;
    }
};

TEST_F(PlayEffectsTest, TheFirstGameMarksExactlyTheFreeNeighboursUntilItEnds) {
    // Set before open, so the first game already runs as the teaching one.
    PlayEffects::setTeachingGame(true);
    open();
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        "...1...",  // row 4: above the bird, painted
        "..2....",  // row 3: left of the bird, painted
        ".......",
        ".......",
        ".......",
    });
    putBird(3, 3);
    play->setTileBarrier(tile(3, 2), 3);  // below: a barrier
    // Far shorter than the pause an ordinary game needs, so marks seen now come from the teaching
    // game.
    advance(0.05);
    // Only the right-hand neighbour is free, and it is marked at once, without a pause.
    EXPECT_EQ(marked(), cells({{4, 3}}));
    EXPECT_EQ(drawnMarks(), cells({{4, 3}}));
    // The last way out is a warning.
    EXPECT_EQ(warningMarks(), 1u);

    // A move: the marks follow the bird to its new free neighbours.
    move(4, 3, ETileColorType_COLOR3);
    advance(0.05);
    // The start tile stays blank behind the bird, so it is one of them.
    EXPECT_EQ(marked(), cells({{4, 4}, {4, 2}, {5, 3}, {3, 3}}));
    EXPECT_EQ(drawnMarks(), marked());
    EXPECT_EQ(warningMarks(), 0u);

    // Boxed in: the game ends and the marks go with it.
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        "....1..",
        "...221.",
        "....3..",
        ".......",
        ".......",
    });
    putBird(4, 4);
    // The target must be blank for the move to be legal. Once the bird is there, its neighbours
    // are 1 above, 2 to the left, 1 to the right and 3 below. The landed 3 joins only the one
    // below, and a pair is not removed, so no way out opens.
    play->setTileColor(tile(4, 3), ETileColorType_BLANK);
    move(4, 3, ETileColorType_COLOR3);
    // The checks that follow mean nothing unless the game has really ended.
    ASSERT_TRUE(play->isGameEnded());
    advance(0.05);
    EXPECT_TRUE(marked().empty());
    // The end of the first game switches the teaching mode off, so the next game follows the
    // ordinary pause.
    EXPECT_FALSE(PlayEffects::isTeachingGame());

    // The next game marks only after a pause.
    advance(1.5);
    play->resetGameData();
    // In the teaching game the marks were there after 0.05 seconds; here ten times as long still
    // shows none.
    advance(0.5);
    EXPECT_TRUE(marked().empty());
    advance(PlayEffects::kIdleBeforeMarks);
    // The rules count the legal moves independently of the effects. The check after it rules out a
    // match of zero with zero.
    EXPECT_EQ(marked().size(), rules::legalMoves(play->getState()).size());
    EXPECT_FALSE(marked().empty());
}

TEST_F(PlayEffectsTest, APauseMarksTheMovesAndATapTakesTheMarksAway) {
    open();
    paint(kBlank);
    putBird(0, 0);
    advance(PlayEffects::kIdleBeforeMarks - 0.2);
    EXPECT_TRUE(marked().empty()) << "marks before the pause is over";
    // Together with the wait above this comes to 0.1 seconds past the pause.
    advance(0.3);
    // The bird is in the bottom left corner, so it has two neighbours instead of four.
    EXPECT_EQ(marked(), cells({{0, 1}, {1, 0}}));
    // Even a tap that is not a move starts the pause again.
    tapTile(5, 5);
    advance(0.05);
    EXPECT_TRUE(marked().empty());
    // Counted from the tap, this is 0.05 seconds more than the pause.
    advance(PlayEffects::kIdleBeforeMarks);
    EXPECT_EQ(marked(), cells({{0, 1}, {1, 0}}));
}

TEST_F(PlayEffectsTest, AnEliminationPopsItsTilesShowsItsPointsAndTheComboBannerGrows) {
    open();
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "11.22..",  // row 2
        ".......",
        ".......",
    });
    putBird(2, 1);
    // Points and banners hang under this separate node, while the tile copies and the flash are
    // looked for under the effects node itself.
    perch::Node* over = fx().getOverNode();
    ASSERT_NE(over, nullptr);

    move(2, 2, ETileColorType_COLOR1);  // 1 1 1: three, combo 1
    // Short enough that the fading copies are still there to be counted.
    advance(0.02);
    EXPECT_EQ(named(&fx(), PlayEffects::kGhostName), 3u);
    ASSERT_EQ(named(over, PlayEffects::kPointsName), 1u);
    EXPECT_EQ(
        dynamic_cast<perch::Label*>(over->getChildByName(PlayEffects::kPointsName))->getString(),
        "+3");
    EXPECT_EQ(named(over, PlayEffects::kComboName), 0u) << "a first elimination is no combo";
    EXPECT_EQ(named(&fx(), PlayEffects::kBurstName), 1u) << "one flash for the group";
    // The flash grows with the group, up to a limit.
    EXPECT_GT(PlayEffects::burstScale(6), PlayEffects::burstScale(3));
    // Both sizes lie beyond the limit, so they give the same scale.
    EXPECT_EQ(PlayEffects::burstScale(60), PlayEffects::burstScale(600));
    // The tiles are blank in the game at once; only their copies fade.
    EXPECT_EQ(tile(0, 2)->getTileColor(), ETileColorType_BLANK);

    // The second in a row: "x2"; the third "x3", drawn larger.
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "....22.",
        ".......",
        "..3.3..",
    });
    // Painting the board does not end the run of eliminations, so the next one counts as combo 2.
    putBird(3, 1);
    move(3, 2, ETileColorType_COLOR2);  // 2 2 2 with combo 2
    advance(0.02);
    auto* banner = dynamic_cast<perch::Label*>(over->getChildByName(PlayEffects::kComboName));
    ASSERT_NE(banner, nullptr);
    // The two bytes are the multiplication sign in UTF-8. The digit is a separate literal because
    // a hex escape takes in all hex digits that follow, and would otherwise swallow the 2.
    EXPECT_EQ(banner->getString(),
              "\xC3\x97"
              "2");
    // It rises from the group that went (cells 3 to 5 of row 2), just above it.
    EXPECT_NEAR(banner->getPositionX(), 4 * 80 + 40, 1);
    // Cells are 80 units wide and high, so the centre of row 2 is at 2 * 80 + 40 = 200. The banner
    // must be above that, but by less than kComboRoom. Across, the middle of cells 3 to 5 is at 4
    // * 80 + 40 = 360.
    EXPECT_GT(banner->getPositionY(), 2 * 80 + 40);
    EXPECT_LT(banner->getPositionY(), 2 * 80 + 40 + PlayEffects::kComboRoom);
    // Keep the size as a number, because the next banner takes this one's place.
    const float two = banner->getFontSize();
    putBird(3, 1);
    move(3, 0, ETileColorType_COLOR3);  // 3 3 3 with combo 3
    advance(0.02);
    // Look the banner up again instead of using the old pointer, which belonged to the combo 2
    // banner.
    banner = dynamic_cast<perch::Label*>(over->getChildByName(PlayEffects::kComboName));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getString(),
              "\xC3\x97"
              "3");
    EXPECT_GT(banner->getFontSize(), two);
    EXPECT_NEAR(banner->getPositionX(), 3 * 80 + 40, 1) << "at its own group, cells 2 to 4";
    EXPECT_EQ(named(over, PlayEffects::kComboName), 1u) << "one banner at a time";
    EXPECT_EQ(play->getComboCount(), 3);

    // All of it goes away by itself.
    advance(2.0);
    EXPECT_EQ(named(&fx(), PlayEffects::kGhostName), 0u);
    EXPECT_EQ(over->getChildrenCount(), 0u);
}

TEST_F(PlayEffectsTest, TheScoreCountsUpQuicklyAndARestartShowsZeroAtOnce) {
    open();
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "11.....",
        ".......",
        ".......",
    });
    putBird(2, 1);
    auto* score = dynamic_cast<perch::TextAtlas*>(widget(play->getRootWidget(), "Txt_Score"));
    ASSERT_NE(score, nullptr);
    move(2, 2, ETileColorType_COLOR1);
    // The game's score changes with the move itself; only the number on the screen lags behind.
    EXPECT_EQ(play->getScore(), 3);
    EXPECT_NE(score->getString(), "3") << "shown at once, not counted";
    advance(PlayEffects::kScoreCountTime + 0.05);
    EXPECT_EQ(score->getString(), "3");
    play->resetGameData();
    // No time has passed since the reset, so the zero was set directly and not counted down.
    EXPECT_EQ(score->getString(), "0");
}

TEST_F(PlayEffectsTest, ATapThatIsNoMoveShakesTheBirdAndAMoveDoesNot) {
    open();
    paint(kBlank);
    putBird(3, 3);
    perch::Node* body = widget(play->getRootWidget(), "Img_Role");
    ASSERT_NE(body, nullptr);
    struct Case {
        const char* what;
        int x, y;
        bool shakes;
    };
    // The neighbour comes last because it is a real move: it takes the bird away from (3, 3), and
    // the other cases are chosen around that cell.
    const Case cases[] = {
        {"diagonal", 4, 4, true},
        {"far away", 0, 8, true},
        {"the bird's own tile", 3, 3, true},
        {"a neighbour", 3, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        advance(0.5);
        tapTile(c.x, c.y);
        // Checked before time advances, so the shake must start with the tap itself.
        EXPECT_EQ(body->getActionByTag(PlayEffects::kShakeTag) != nullptr, c.shakes);
        if (c.shakes) {
            // Wide enough to notice, and the bird blushes while it shakes.
            EXPECT_NE(body->getColor(), perch::Color3B::white());
            float widest = 0;
            // The rotation swings to both sides and passes through zero, so a single reading could
            // miss it. Keep the largest absolute angle over 20 frames.
            for (int f = 0; f < 20; ++f) {
                frames(1);
                widest = std::max(widest, std::abs(body->getRotation()));
            }
            EXPECT_GT(widest, 15.0f);
        }
        advance(0.5);
        EXPECT_FLOAT_EQ(body->getRotation(), 0.0f) << "the shake ends upright";
        EXPECT_EQ(body->getColor(), perch::Color3B::white());
    }
}

TEST_F(PlayEffectsTest, TheShadowStaysOnTheCellAndShrinksAsTheBirdRises) {
    open();
    paint(kBlank);
    putBird(2, 2);
    perch::Node* role = widget(play->getRootWidget(), "Panel_Role");
    ASSERT_NE(role, nullptr);
    auto* shadow = dynamic_cast<BirdShadow*>(role->getChildByName(BirdShadow::kName));
    ASSERT_NE(shadow, nullptr);
    // Compares centres in world coordinates, because the shadow and the tile have different
    // parents.
    auto centre = [](const perch::Node* n) {
        const perch::Size& s = n->getContentSize();
        return n->convertToWorldSpace({s.width / 2, s.height / 2});
    };
    const perch::Vec2 ground = centre(shadow);
    const perch::Vec2 cell = centre(tile(2, 2));
    // Inside the bird's cell, in its lower half, where the feet are.
    const float half = tile(2, 2)->getContentSize().height * 0.5f;
    EXPECT_LT(ground.y, cell.y);
    EXPECT_GT(ground.y, cell.y - half);
    EXPECT_NEAR(ground.x, cell.x, 0.5f);
    float smallest = 1.0f;
    // 120 steps of 1/60 second cover two seconds. The height is checked at each step, so a shadow
    // that moved with the bird and came back would still be caught.
    for (int i = 0; i < 120; ++i) {
        advance(1.0 / 60);
        EXPECT_NEAR(centre(shadow).y, ground.y, 0.01f) << "frame " << i;
        smallest = std::min(smallest, shadow->getScaleX());
    }
    // Over a whole bob it shrinks, but never away.
    EXPECT_LT(smallest, 0.85f);
    // The lower bound keeps the shadow visible at the top of the bob.
    EXPECT_GT(smallest, 0.6f);
    EXPECT_FLOAT_EQ(BirdShadow::scaleFor(0), 1.0f);
    EXPECT_GT(BirdShadow::scaleFor(40), BirdShadow::scaleFor(80));
    // Beyond kFullRise the scale stops changing, so a rise of 200 gives the same size as the
    // limit.
    EXPECT_FLOAT_EQ(BirdShadow::scaleFor(200), BirdShadow::scaleFor(BirdShadow::kFullRise));
}

TEST_F(PlayEffectsTest, WithoutEffectsTheScreenHasNoneAndTheScoreShowsAtOnce) {
    PlayEffects::setEnabled(false);
    // Teaching is on as well, to show that switching effects off wins over it.
    PlayEffects::setTeachingGame(true);
    open();
    EXPECT_EQ(play->getEffects(), nullptr);
    paint({
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "11.....",
        ".......",
        ".......",
    });
    putBird(2, 1);
    move(2, 2, ETileColorType_COLOR1);
    auto* score = dynamic_cast<perch::TextAtlas*>(widget(play->getRootWidget(), "Txt_Score"));
    ASSERT_NE(score, nullptr);
    // Time is not advanced after the move, so the label must have been set directly, without the
    // count.
    EXPECT_EQ(score->getString(), "3");
}

// A long run of games: the effects' nodes go as they came.
TEST_F(PlayEffectsTest, TwoHundredGamesLeaveNoNodesBehind) {
    PlayEffects::setTeachingGame(true);
    open();
    // Games end without their dialog here: the board alone is counted.
    play->menu = nullptr;
    perch::Node* board = widget(play->getRootWidget(), "Panel_Tile");
    ASSERT_NE(board, nullptr);
    // Both baselines are taken after the fifth game, so nodes that the first games create and keep
    // are already included. From the sixth game on, each count must equal them exactly.
    size_t baseline = 0;
    size_t baselineEffects = 0;
    int games = 0;
    int moves = 0;
    while (games < 200) {
        const auto legal = rules::legalMoves(play->getState());
        // Also keeps legal.front() below from being called on an empty list.
        if (play->isGameEnded() || legal.empty()) {
            ++games;
            // Gives fading copies, points and banners time to go, so that only lasting nodes are
            // counted.
            advance(2.0);
            if (games == 5) {
                baseline = countNodes(board);
                baselineEffects = fx().liveNodeCount();
            } else if (games > 5) {
                ASSERT_EQ(countNodes(board), baseline) << "after game " << games;
                ASSERT_EQ(fx().liveNodeCount(), baselineEffects) << "after game " << games;
            }
            play->resetGameData();
            continue;
        }
        // The largest group, as the bot plays, so combos and banners come too.
        int best = legal.front();
        for (int c : legal) {
            // Strictly greater, so among equal groups the first legal cell stays chosen.
            if (rules::groupIfLanded(play->getState(), c) >
                rules::groupIfLanded(play->getState(), best)) {
                best = c;
            }
        }
        // Undoes the cell numbering: with rows of seven, cell 25 gives x = 25 % 7 = 4 and y = 25 /
        // 7 = 3.
        tapTile(best % loop_test::kW, best / loop_test::kW);
        advance(0.1);
        ++moves;
    }
    // More than five moves a game on average, which shows that the games were played and did not
    // end at once.
    EXPECT_GT(moves, 1000);
    // Still zero if the baseline was never taken.
    EXPECT_GT(baseline, 0u);
}

TEST(KeyMapTest, KeysAndControllerButtonsAreTheGamesKeys) {
    struct Key {
        // The keycode is what the key says under the current layout, and the scancode is its place
        // on the keyboard. The letter rows let the two disagree, to show that the place decides.
        SDL_Keycode sym;
        SDL_Scancode scancode;
        // Zero means that the game has no use for the key.
        int key;
    };
    const Key keys[] = {
        {SDLK_LEFT, SDL_SCANCODE_LEFT, perch::KEY_LEFT},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, perch::KEY_RIGHT},
        {SDLK_UP, SDL_SCANCODE_UP, perch::KEY_UP},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, perch::KEY_DOWN},
        // By place: on a French keyboard the key at W's place says z.
        {SDLK_z, SDL_SCANCODE_W, perch::KEY_W},
        {SDLK_q, SDL_SCANCODE_A, perch::KEY_A},
        {SDLK_s, SDL_SCANCODE_S, perch::KEY_S},
        {SDLK_d, SDL_SCANCODE_D, perch::KEY_D},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, perch::KEY_SPACE},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, perch::KEY_ENTER},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, perch::KEY_ENTER},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, perch::KEY_BACK},
        {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, perch::KEY_BACK},
        {SDLK_x, SDL_SCANCODE_X, 0},
        {SDLK_F11, SDL_SCANCODE_F11, 0},  // the window's
    };
    for (const Key& k : keys) {
        // Zeroed first, so the modifier field holds no stray bits.
        SDL_Keysym sym{};
        sym.sym = k.sym;
        sym.scancode = k.scancode;
        EXPECT_EQ(perch::gameKeyFor(sym), k.key) << SDL_GetScancodeName(k.scancode);
    }
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), perch::KEY_LEFT);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), perch::KEY_RIGHT);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_DPAD_UP), perch::KEY_UP);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN), perch::KEY_DOWN);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_A), perch::KEY_SPACE);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_B), perch::KEY_BACK);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_START), perch::KEY_ENTER);
    EXPECT_EQ(perch::gameKeyForButton(SDL_CONTROLLER_BUTTON_X), 0);
}

TEST(KeyMapTest, TheStickPressesOneDirectionPerAxisWithoutChatter) {
    // One object goes through the whole test and remembers what is held, so each line depends on
    // those before it and their order matters.
    perch::StickAsPad pad;
    using C = std::vector<perch::KeyChange>;
    const Uint8 x = SDL_CONTROLLER_AXIS_LEFTX;
    const Uint8 y = SDL_CONTROLLER_AXIS_LEFTY;
    // 12000 is too little to press a direction, yet two lines below it is enough to keep one held.
    // Pressing needs more than releasing, so a stick resting near one threshold does not flicker.
    EXPECT_EQ(pad.move(x, 12000), C{}) << "between the thresholds: nothing yet";
    EXPECT_EQ(pad.move(x, 20000), (C{{perch::KEY_RIGHT, true}}));
    EXPECT_EQ(pad.move(x, 12000), C{}) << "still held above the release threshold";
    // Swinging straight across gives two changes, the release first, so left and right are not
    // held together.
    EXPECT_EQ(pad.move(x, -30000), (C{{perch::KEY_RIGHT, false}, {perch::KEY_LEFT, true}}));
    EXPECT_EQ(pad.move(x, 0), (C{{perch::KEY_LEFT, false}}));
    EXPECT_EQ(pad.move(y, -20000), (C{{perch::KEY_UP, true}})) << "SDL's y points down";
    // Only the left stick steers; the right one changes nothing even near full tilt.
    EXPECT_EQ(pad.move(SDL_CONTROLLER_AXIS_RIGHTX, 32000), C{});
    // Left was released when the stick returned to 0, so up is the one direction still held. A
    // second call finds nothing left to release.
    EXPECT_EQ(pad.releaseAll(), (C{{perch::KEY_UP, false}}));
    EXPECT_EQ(pad.releaseAll(), C{});
}

}  // namespace
