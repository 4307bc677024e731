// Boards of other sizes than the shipped one: 3 x 3 to 15 x 15 play, anything else is refused
// and the player stays on the home screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/GameScene.h"
#include "app/HomeForm.h"
#include "automation/AutomationState.h"
#include "automation/PlayAutomation.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "play/GameOverForm.h"
#include "play/PlayForm.h"
#include "rules/Rules.h"
#include "tests/game/NavMenuFixture.h"
#include "tests/support/SettingsFixture.h"
#include "util/GTools.h"

namespace {

// A map in the shipped one's form, W x H cells of 80 points with its three layers.
std::string mapOfSize(int w, int h) {
    std::ostringstream out;
    out << R"(<?xml version="1.0" encoding="UTF-8"?>)"
        << "\n"
        << R"(<map version="1.10" orientation="orthogonal" renderorder="right-down" width=")" << w
        << R"(" height=")" << h << R"(" tilewidth="80" tileheight="80" infinite="0">)"
        << "\n"
        << R"( <tileset firstgid="1" name="board" tilewidth="80" tileheight="80" tilecount="3" columns="3">)"
        << "\n"
        << R"(  <image source="map1_2_tiles.png" width="240" height="80"/>)"
        << "\n"
        << " </tileset>\n";
    // The layers become background2 to background4, and each is filled with one tile of the set:
    // layer 2 with tile 1, layer 3 with tile 2, layer 4 with tile 3. No cell is 0, which a tile
    // map reads as empty.
    for (int layer = 2; layer <= 4; ++layer) {
        out << R"( <layer name="background)" << layer << R"(" width=")" << w << R"(" height=")" << h
            << R"("><data encoding="csv">)"
            << "\n";
        for (int i = 0; i < w * h; ++i) {
            // A comma follows each number but the last, so a 3 x 3 layer has nine numbers and
            // eight commas.
            out << layer - 1 << (i + 1 < w * h ? "," : "\n");
        }
        out << "</data></layer>\n";
    }
    out << "</map>\n";
    return out.str();
}

// Writes maps of chosen sizes into a temporary folder that the game searches before its own
// resources, then starts the game on them.
class BoardSizeTest : public nav_test::NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
        // A fixed seed makes the random choices repeat from run to run.
        GTools::getInstance()->seedRandom(5);
    }
    void TearDown() override {
        // The game scene is released before the base class takes down the stage it ran on.
        game.reset();
        NavFixture::TearDown();
    }

    // The map the game finds first from now on.
    void useMap(int w, int h) {
        const std::string dir = maps.file("tmx");
        std::filesystem::create_directories(dir);
        // The map names its picture by bare file name, so the picture has to lie beside it. A test
        // calls this once per size in the same folder, hence the overwriting.
        std::filesystem::copy_file(forms_test::kRes + "/tmx/map1_2_tiles.png",
                                   dir + "/map1_2_tiles.png",
                                   std::filesystem::copy_options::overwrite_existing);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before anyone loads it.
        std::ofstream(dir + "/map1_2.tmx") << mapOfSize(w, h);
        // The temporary folder comes first and hides the shipped map of the same name; everything
        // else still comes from the game's resources.
        useSearchPaths({maps.path(), forms_test::kRes});
    }

    int playLogs() const { return static_cast<int>(logsStartingWith("play:").size()); }

    // Null when there is no game or its current form is not the play form.
    PlayForm* play() const {
        return game ? dynamic_cast<PlayForm*>(game->getCurrentFormNode()) : nullptr;
    }

    testing_support::TempDir maps;
    std::shared_ptr<GameScene> game;
};

TEST_F(BoardSizeTest, BoardsFromThreeToFifteenPlayFittedWithTheBirdInTheMiddle) {
    struct Case {
        int w, h;
    };
    // The smallest and largest boards, the shipped 7 x 9, and narrow ones in both directions,
    // where a different side limits the scale.
    for (const Case c :
         {Case{3, 3}, Case{4, 5}, Case{7, 9}, Case{15, 15}, Case{3, 15}, Case{15, 4}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        useMap(c.w, c.h);
        game = GameScene::scene();
        ASSERT_NE(game, nullptr);
        stage().replaceScene(game);
        frames(1);
        PlayForm& p = *play();
        EXPECT_EQ(p.getState().width, c.w);
        EXPECT_EQ(p.getState().height, c.h);
        // The bird on one of the cells around the middle.
        EXPECT_LE(std::abs(2 * p.getBirdColumn() - (c.w - 1)), 3);
        // Counted in half cells, so that even sizes need no fractions. With 15 rows the middle is
        // row 7: row 8 gives 16 - 14 = 2 and passes, row 9 gives 4 and fails.
        EXPECT_LE(std::abs(2 * p.getBirdRow() - (c.h - 1)), 3);

        // The whole board inside the frame the shipped board fills, and on the screen.
        const perch::Vec2 low = p.getMap()->convertToWorldSpace({0, 0});
        const perch::Size cells = {static_cast<float>(c.w) * 80, static_cast<float>(c.h) * 80};
        const perch::Vec2 high = p.getMap()->convertToWorldSpace({cells.width, cells.height});
        // The frame is 7 x 80 = 560 by 9 x 80 = 720 points, with half a point for rounding. A 15 x
        // 15 board measures 1200 points a side, so it must shrink to 560 / 1200, about 0.47.
        EXPECT_LE(high.x - low.x, 560.5f);
        EXPECT_LE(high.y - low.y, 720.5f);
        EXPECT_GE(low.x, 0.0f);
        EXPECT_GE(low.y, 0.0f);
        EXPECT_LE(high.x, 640.0f);
        EXPECT_LE(high.y, 960.0f);
        EXPECT_NEAR((low.x + high.x) / 2, 320.0f, 0.5f);

        // A tap on a free neighbour moves the bird there, drawn on that tile.
        const int target = rules::legalMoves(p.getState()).front();
        // Moves and the bird's index count cells from 0, tile tags from 1.
        TzTmxTile* tile = p.getMap()->getTmxTileByTag(target + 1);
        tap(tile);
        EXPECT_EQ(p.getBirdIndex(), target);
        perch::Widget* bird = widget(p.getRootWidget(), "Panel_Role");
        // The board may be scaled, so bird and tile are compared in world coordinates, each
        // converted through its own parents.
        const perch::Vec2 at = bird->getParent()->convertToWorldSpace(bird->getPosition());
        EXPECT_NEAR(at.x, worldCentre(tile).x, 0.01f);
        EXPECT_NEAR(at.y, worldCentre(tile).y, 0.01f);

        // Boxed in, the game ends and its dialog opens a second later.
        for (const auto& t : p.getMap()->getTiles()) {
            const DirctIndex d = t->getTileDirct();
            if (t.get() != tile) {
                // A checkerboard of colours 1 and 2: cells that share a side differ in x + y by
                // one and so never match. The bird's tile is left out.
                p.setTileColor(t.get(), static_cast<ETileColorType>((d.x + d.y) % 2 + 1));
            }
        }
        // The third colour matches none of the neighbours, so nothing is cleared and the bird has
        // no free cell left.
        p.setCurrentColor(ETileColorType_COLOR3);
        p.checkEliminate(tile);
        EXPECT_TRUE(p.isGameEnded());
        advance(1.25);
        EXPECT_NE(runningGameOver(), nullptr);
        // Both references have to go, the fixture's and the stage's, before the next size starts
        // with a scene of its own.
        game.reset();
        stage().replaceScene(perch::Scene::create());
        frames(1);
    }
    // Checked once for the whole run: no accepted size may have logged a refusal.
    EXPECT_EQ(playLogs(), 0);
}

TEST_F(BoardSizeTest, AnyOtherBoardIsRefusedWithOneLineAndTheHomeScreenStays) {
    struct Case {
        int w, h;
    };
    // Too small in one or both directions, one column too wide, and far too large.
    for (const Case c :
         {Case{1, 1}, Case{1, 9}, Case{7, 1}, Case{2, 2}, Case{16, 15}, Case{300, 300}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        useMap(c.w, c.h);
        // Emptied for each size, so the count below belongs to this refusal alone.
        logs.clear();
        EXPECT_EQ(GameScene::scene(), nullptr);
        EXPECT_EQ(playLogs(), 1);

        // From the home screen, the start button leads nowhere.
        auto home = HomeForm::scene();
        ASSERT_NE(home, nullptr);
        stage().replaceScene(home);
        advance(2);
        // The home screen has had two seconds to settle; from here only lines caused by the tap
        // are counted.
        logs.clear();
        perch::Widget* start = nullptr;
        for (const auto& child : home->getChildren()) {
            if (auto* form = dynamic_cast<HomeForm*>(child.get())) {
                start = widget(form->getRootWidget(), "Panel_Start");
            }
        }
        ASSERT_NE(start, nullptr);
        // Remembered before the tap, since a refused game must not have changed the music on its
        // way.
        const auto homeMusic = AutomationState::get().music;
        tap(start);
        advance(1);
        EXPECT_EQ(stage().getRunningScene(), home.get());
        EXPECT_EQ(AutomationState::get().music, homeMusic) << "no game music without a game";
        EXPECT_EQ(runningPlayForm(), nullptr) << "the console's play field is null";
        EXPECT_EQ(playLogs(), 1);
        // Besides the game's line, at most the map reader's own reason.
        EXPECT_EQ(logs.size(), 1u + logsStartingWith("tile map").size()) << logs.front();
    }
}

}  // namespace
