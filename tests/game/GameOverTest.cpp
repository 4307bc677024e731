/*
 * Drives the end of a game through the running scene: a board is painted so the bird has no free
 * neighbour, the dialog appears about a second later, and its buttons continue, restart or lead
 * home. A shared fixture builds the scene, finds the play screen, menu and dialog afresh through
 * small lookups, and offers helpers that box the bird in with or without footprints behind it.
 * Time moves only when a test advances it, so checks are placed just before and just after a delay
 * or fade ends. Player flags, saved values and the desktop bridge are shared state, which tests
 * set before the step that reads them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/ui/LoadingBar.h"
#include "forms/UIManager.h"
#include "meta/Player.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "play/GameOverForm.h"
#include "play/PlayForm.h"
#include "tests/game/NavMenuFixture.h"

namespace {

// Board size in columns and rows. The restart test takes the middle from it by integer division: 7
// / 2 = 3 and 9 / 2 = 4.
constexpr int kW = 7;
constexpr int kH = 9;

// The real game scene: the play screen under its navigation menu, which opens the dialog.
class GameOverTest : public nav_test::NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        // The saved values are written before the scene is built, so the play screen starts from a
        // best score of 0 and not as a first visit.
        save().setIntSave(SAVE_ID_INT_MOST_SCORE, 0);
        save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
        // A fixed seed makes whatever draws on std::rand repeat from run to run.
        std::srand(21);
        game = GameScene::scene();
        ASSERT_NE(game, nullptr);
        stage().replaceScene(game);
        frames(1);
        ASSERT_NE(play(), nullptr);
        ASSERT_NE(play()->getMap(), nullptr);
    }
    void TearDown() override {
        // The fixture's own reference to the scene goes before the base class takes down what the
        // scene runs on.
        game.reset();
        NavFixture::TearDown();
    }

    // Looked up on each call and null when another form is current. It goes through game, so it
    // can't be called once game has been reset.
    PlayForm* play() const { return dynamic_cast<PlayForm*>(game->getCurrentFormNode()); }
    NavMenuForm* menu() const { return game->getNavForm(); }
    // A form that is registered but not running counts as no dialog, so a null result means that
    // none is on stage.
    static GameOverForm* dialog() {
        auto* form =
            dynamic_cast<GameOverForm*>(UIManager::getInstance()->findForm(WINDOW_ID_GAME_OVER));
        return form != nullptr && form->isRunning() ? form : nullptr;
    }
    perch::Widget* dialogWidget(const std::string& name) const {
        return dialog() != nullptr ? widget(dialog()->getRootWidget(), name) : nullptr;
    }

    TzTmxTile* tile(int x, int y) const { return play()->getMap()->getTmxTileByDirect({x, y}); }
    // Offsets count from where the bird stands at the time of the call, so the same arguments name
    // another tile after a move.
    TzTmxTile* beside(int dx, int dy) const {
        return tile(play()->getBirdColumn() + dx, play()->getBirdRow() + dy);
    }
    void tapTile(const TzTmxTile* t) { tap(t); }
    // The current colour is what the bird paints on landing, so it has to be set before the tap.
    void move(TzTmxTile* t, ETileColorType color) {
        play()->setCurrentColor(color);
        tapTile(t);
    }

    // Paints the board in two colours that never touch their own, but for `target`, and lands
    // the bird there with the third: nothing is eliminated and no neighbour is free.
    void boxInOn(TzTmxTile* target) {
        // The painting comes before the move because the landing is what ends the game, and by
        // then the neighbours must already be taken.
        for (const auto& t : play()->getMap()->getTiles()) {
            if (t.get() != target) {
                const DirctIndex d = t->getTileDirct();
                // The parity of column plus row picks colour 1 or 2: tile (3, 4) gives 7 % 2 + 1 =
                // 2, and the tiles directly beside it, with sums 6 and 8, give 1.
                play()->setTileColor(t.get(), static_cast<ETileColorType>((d.x + d.y) % 2 + 1));
            }
        }
        // The target may carry a colour from earlier play; blanking it makes it free to land on.
        play()->setTileColor(target, ETileColorType_BLANK);
        move(target, ETileColorType_COLOR3);
        ASSERT_EQ(play()->getBirdTile(), target);
        ASSERT_TRUE(play()->checkFinishGame(target));
    }
    // Ends the game from where the bird stands and waits until the dialog has faded in.
    void endGame() {
        TzTmxTile* target = nullptr;
        // Tags run one above the bird's index, hence the + 1. The first rim tile without a barrier
        // is kept; its colour doesn't matter, since boxInOn blanks it.
        for (int tag : play()->getRimTileTags(play()->getBirdIndex() + 1)) {
            TzTmxTile* t = play()->getMap()->getTmxTileByTag(tag);
            if (target == nullptr && t->getBarrierCount() <= 0) {
                target = t;
            }
        }
        ASSERT_NE(target, nullptr);
        boxInOn(target);
        // One second until the dialog opens plus a quarter second of fading in.
        advance(1.25);
        ASSERT_NE(dialog(), nullptr);
    }
    // A walk of five moves that eliminates nothing, then a sixth that boxes the bird in; the
    // walk's tiles, oldest first.
    std::vector<TzTmxTile*> walkAndBoxIn() {
        const int x0 = play()->getBirdColumn();
        const int y0 = play()->getBirdRow();
        // Each tile lies beside the one before, and the last leaves (x0 + 2, y0) as its neighbour
        // for the final move. From a start at column 4 and row 5 the path reaches column 6 and row
        // 7, still inside the 7 by 9 board.
        const std::vector<std::pair<int, int>> path = {
            {x0, y0 + 1}, {x0, y0 + 2}, {x0 + 1, y0 + 2}, {x0 + 1, y0 + 1}, {x0 + 1, y0}};
        std::vector<TzTmxTile*> walked;
        for (size_t i = 0; i < path.size(); ++i) {
            // Alternating colours along this path form a chequered pattern, so no equal colours
            // lie side by side and the score stays 0.
            move(tile(path[i].first, path[i].second),
                 i % 2 == 0 ? ETileColorType_COLOR1 : ETileColorType_COLOR2);
            // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can't be used in a
            // function that returns a value.
            EXPECT_EQ(play()->getBirdTile(), tile(path[i].first, path[i].second)) << i;
            walked.push_back(tile(path[i].first, path[i].second));
        }
        EXPECT_EQ(play()->getScore(), 0);
        // Fewer units than the five footprints, so walking back has to go on after the energy has
        // run out.
        play()->setEnergy(2);
        boxInOn(tile(x0 + 2, y0));
        // The footprints are the five walked tiles alone: neither the blank start nor the tile the
        // bird now stands on is among them.
        EXPECT_EQ(play()->getStepTiles(), walked);
        return walked;
    }
    void tapDialog(const std::string& name) {
        perch::Widget* w = dialogWidget(name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->isVisible()) << name;
        tap(w);
    }

    // Keeps the scene alive even after the stage has moved to another one, so a test of its
    // release must reset this first.
    std::shared_ptr<GameScene> game;
};

TEST_F(GameOverTest, ABoxedInBirdOpensTheDialogThroughTheMenuASecondLater) {
    boxInOn(beside(1, 0));
    // Diamonds stop as soon as the bird is boxed in, not when the dialog opens.
    EXPECT_FALSE(play()->isScheduled("PlayForm.diamond"));
    // 0.9 and then 0.2 more put the checks on either side of the one-second delay. The dialog is
    // then about 0.1 into its fade, so its opacity is still below 255.
    advance(0.9);
    EXPECT_EQ(dialog(), nullptr);
    advance(0.2);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getParent(), menu());
    EXPECT_EQ(dialog()->getLocalZOrder(), NavMenuForm::kMainDialogZ);
    EXPECT_EQ(menu()->getCurrentDialog(), dialog());
    EXPECT_EQ(menu()->getMode(), NavMenuForm::Mode::Dialog);
    EXPECT_TRUE(shownPanels(*menu()).empty());
    EXPECT_EQ(text(dialog()->getRootWidget(), "Txt_Score"), "0");
    EXPECT_FALSE(dialogWidget("Btn_Share")->isVisible());
    // Fading in: content and backdrop together.
    EXPECT_LT(dialogWidget("Panel_Center")->getOpacity(), 255);
    advance(0.25);
    EXPECT_EQ(dialogWidget("Panel_Center")->getOpacity(), 255);
    EXPECT_EQ(dialogWidget("Panel_Game")->getOpacity(), 255);

    // The back key stays with the dialog.
    pressKey(perch::KEY_BACK);
    // Longer than the quarter-second fade-out, so a dialog that had begun to close on the key
    // would be gone by now.
    advance(0.5);
    EXPECT_NE(dialog(), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_ALERT), nullptr);
}

TEST_F(GameOverTest, ANewBestIsMarkedAndSavedButATieIsNot) {
    struct Case {
        int best;
        int score;
        const char* shown;
        bool isNew;
        int savedAfter;
    };
    // Only a score strictly above the saved best is marked and stored. A negative score is shown
    // as 0 and leaves the best alone: with best 0, a score of -3 shows "0" and saves nothing new.
    const Case cases[] = {
        {0, 7, "7", true, 7},   // a first game on a fresh installation
        {7, 7, "7", false, 7},  // the same again
        {7, 8, "8", true, 8},  {57, 12, "12", false, 57},
        {0, 0, "0", false, 0}, {0, -3, "0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.best) + " then " + std::to_string(c.score));
        save().setIntSave(SAVE_ID_INT_MOST_SCORE, c.best);
        menu()->showGameOver(c.score, {}, {});
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(dialog()->getRootWidget(), "Txt_Score"), c.shown);
        EXPECT_EQ(dialog()->isNewBestShown(), c.isNew);
        EXPECT_EQ(save().getIntSave(SAVE_ID_INT_MOST_SCORE, -1), c.savedAfter);
        dialog()->closeForm(nullptr);
        // Lets the fade-out finish, so the next case starts without a dialog.
        advance(0.25);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(GameOverTest, ClosingTheDialogByItselfNeitherRestartsNorContinues) {
    int again = 0;
    int resumed = 0;
    menu()->showGameOver(
        5, [&again] { ++again; }, [&resumed] { ++resumed; });
    dialog()->closeForm(nullptr);
    // 0.1 falls inside the fade-out and the 0.15 that follows completes its 0.25. Both callbacks
    // are counted after that, since a button's action runs only once the fade is over.
    advance(0.1);
    EXPECT_NE(dialog(), nullptr);
    EXPECT_LT(dialogWidget("Panel_Center")->getOpacity(), 255);
    advance(0.15);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(menu()->getCurrentDialog(), nullptr);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(resumed, 0);
}

TEST_F(GameOverTest, TheVideoMarkFollowsWhetherAVideoIsReady) {
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        // Set before the dialog opens. Readiness changes only the video mark; continuing is
        // offered either way.
        SupSDK::getInstance()->desktop().setVideoReady(ready);
        menu()->showGameOver(1, {}, {});
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->isVideoIconShown(), ready);
        EXPECT_TRUE(dialog()->isContinueShown());
        dialog()->closeForm(nullptr);
        advance(0.25);
    }
}

TEST_F(GameOverTest, ContinueIsOfferedOncePerGameAndAgainAfterARestart) {
    endGame();
    EXPECT_TRUE(dialog()->isContinueShown());
    EXPECT_TRUE(dialog()->isVideoIconShown());

    tapDialog("Btn_Continue");
    // The mark goes at once; the game goes on when the fade-out is over, then the video is
    // asked for.
    EXPECT_FALSE(dialog()->isVideoIconShown());
    // The flag is still clear during the fade, because the continuation itself happens when the
    // dialog has gone.
    EXPECT_FALSE(Player::getInstance()->getHasContinued());
    advance(0.25);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(menu()->getCurrentDialog(), nullptr);
    EXPECT_TRUE(Player::getInstance()->getHasContinued());
    EXPECT_NE(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    EXPECT_TRUE(play()->isScheduled("PlayForm.diamond"));
    EXPECT_TRUE(play()->getStepTiles().empty());

    // Ended again: no second continuation.
    advance(5);
    endGame();
    EXPECT_FALSE(dialog()->isContinueShown());
    EXPECT_FALSE(dialogWidget("Panel_Continue")->isVisible());

    tapDialog("Btn_Restart");
    advance(0.25);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(Player::getInstance()->getHasContinued());
    endGame();
    EXPECT_TRUE(dialog()->isContinueShown());
}

TEST_F(GameOverTest, ContinuingWalksBackEveryFootprintBlankingItAndSpendingEnergy) {
    const std::vector<TzTmxTile*> walked = walkAndBoxIn();
    // Noted now, because continuing moves the bird off this tile.
    TzTmxTile* stuck = play()->getBirdTile();
    advance(1.25);
    ASSERT_NE(dialog(), nullptr);

    // The walk paints its last landing with the current colour, so a known one is set to be
    // recognised on the oldest footprint.
    play()->setCurrentColor(ETileColorType_COLOR3);
    tapDialog("Btn_Continue");
    advance(0.25);
    ASSERT_EQ(dialog(), nullptr);
    EXPECT_EQ(play()->getEnergy(), 0);
    auto* bar =
        dynamic_cast<perch::LoadingBar*>(widget(play()->getRootWidget(), "LoadingBar_Engry"));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    EXPECT_TRUE(play()->getStepTiles().empty());
    EXPECT_EQ(play()->getBackTile(), nullptr);
    // Back on the oldest footprint, landed there again with the colour carried.
    EXPECT_EQ(play()->getBirdTile(), walked.front());
    EXPECT_EQ(play()->getLeftTile(), walked.front());
    EXPECT_EQ(walked.front()->getTileColor(), ETileColorType_COLOR3);
    for (size_t i = 1; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i]->getTileColor(), ETileColorType_BLANK) << i;
    }
    for (TzTmxTile* t : walked) {
        EXPECT_FALSE(play()->getMap()->getTrackByTag(t->getTileTag())->isVisible());
    }
    // The tile where the bird was stuck isn't a footprint, so it keeps its colour.
    EXPECT_EQ(stuck->getTileColor(), ETileColorType_COLOR3);
    // The second footprint lies beside the first and is blank again, which gives the bird a way
    // out.
    EXPECT_FALSE(play()->checkFinishGame(play()->getBirdTile()));
    EXPECT_TRUE(play()->isScheduled("PlayForm.diamond"));
    // Well past the one-second delay, so a leftover timer for the dialog would show itself here.
    advance(2);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(GameOverTest, AKeyHeldThroughContinueLeavesNoTouchDown) {
    const std::vector<TzTmxTile*> walked = walkAndBoxIn();
    advance(1.5);
    ASSERT_NE(dialog(), nullptr);
    tapDialog("Btn_Continue");
    // Only 0.05 into the 0.25 fade, so the key goes down while the dialog is still there to
    // receive it.
    advance(0.05);
    // Enter during the fade touches the dialog's main button; the dialog goes, the video
    // covers the board and takes the key's release.
    stage().events().dispatchKey(true, perch::KEY_ENTER);
    advance(0.25);
    ASSERT_EQ(dialog(), nullptr);
    ASSERT_NE(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    stage().events().dispatchKey(false, perch::KEY_ENTER);
    // Long enough for the video to finish and uncover the board.
    advance(2.5);
    ASSERT_EQ(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    EXPECT_FALSE(stage().events().hasActiveTouch());
    ASSERT_EQ(play()->getBirdTile(), walked.front());
    tapTile(walked[1]);
    EXPECT_EQ(play()->getBirdTile(), walked[1]) << "the board takes taps again";
    // From (x0, y0 + 2) one step right is (x0 + 1, y0 + 2), the third footprint, which the walk
    // back has blanked.
    pressKey(perch::KEY_RIGHT);
    EXPECT_EQ(play()->getBirdTile(), walked[2]) << "and keys";
}

TEST_F(GameOverTest, ContinuingWithNoFootprintsRepaintsInPlaceAndEndsAgainASecondLater) {
    // Boxed in before any move: nothing to walk back along.
    TzTmxTile* bird = play()->getBirdTile();
    // Unlike boxInOn this paints the bird's own tile too and makes no move, so no footprint arises
    // and no landing ends the game.
    for (const auto& t : play()->getMap()->getTiles()) {
        const DirctIndex d = t->getTileDirct();
        play()->setTileColor(t.get(), static_cast<ETileColorType>((d.x + d.y) % 2 + 1));
    }
    ASSERT_TRUE(play()->getStepTiles().empty());
    play()->setCurrentColor(ETileColorType_COLOR3);
    // Called directly, as no dialog is open whose button could do it.
    play()->continueGameData();
    EXPECT_EQ(play()->getBirdTile(), bird);
    EXPECT_EQ(bird->getTileColor(), ETileColorType_COLOR3);
    EXPECT_TRUE(Player::getInstance()->getHasContinued());
    // Still boxed in: no diamonds meanwhile, and the dialog is back, without continue.
    EXPECT_FALSE(play()->isScheduled("PlayForm.diamond"));
    advance(0.9);
    EXPECT_EQ(dialog(), nullptr);
    advance(0.2);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(dialog()->isContinueShown());
}

TEST_F(GameOverTest, RestartClearsTheLastGameInOrderAndKeepsItsCounters) {
    // Restarting resets the same form instead of building a new one, so this reference stays good
    // throughout.
    PlayForm& p = *play();
    // A game with everything in it: footprints, a score, energy, barriers, diamonds.
    const int x0 = p.getBirdColumn();
    const int y0 = p.getBirdRow();
    // Two tiles of colour 2 at columns x0 - 1 and x0 wait in row y0 + 1. The second move lands at
    // x0 + 1 in that row, completes three in a line and scores 3.
    play()->setTileColor(tile(x0, y0 + 1), ETileColorType_COLOR2);
    play()->setTileColor(tile(x0 - 1, y0 + 1), ETileColorType_COLOR2);
    move(tile(x0 + 1, y0), ETileColorType_COLOR1);
    move(tile(x0 + 1, y0 + 1), ETileColorType_COLOR2);  // a row of three
    ASSERT_EQ(p.getScore(), 3);
    p.setEnergy(4);
    // Far more updates than needed: the count stops at five however many follow.
    for (int i = 0; i < 200; ++i) {
        p.updateGameDiamond(30);
    }
    ASSERT_EQ(p.getDiamondCount(), 5);
    // A call need not place a barrier, so it is repeated until there are two, with 40 tries as the
    // limit that keeps the loop finite.
    for (int i = 0; i < 40 && p.getBarrierTiles().size() < 2; ++i) {
        p.showBarrier();
    }
    ASSERT_EQ(p.getBarrierTiles().size(), 2u);
    const int eliminateCount = p.getEliminateCount();
    const int scoreSinceBarrier = p.getScoreSinceBarrier();

    endGame();
    // Read after endGame, since the move made there may change the combo count.
    const int comboCount = p.getComboCount();
    // Set by hand so that the check after the restart shows the flag being cleared, not merely
    // never set.
    Player::getInstance()->setHasContinued(true);
    tapDialog("Btn_Restart");
    advance(0.25);
    ASSERT_EQ(dialog(), nullptr);

    // A new colour and a new start: one of the three colours, one of the cells around the
    // middle each way, left blank.
    EXPECT_GE(p.getCurrentColor(), 1);
    EXPECT_LE(p.getCurrentColor(), 3);
    // With integer division the columns allowed are 2 to 4 and the rows 3 to 5.
    EXPECT_GE(p.getBirdColumn(), kW / 2 - 1);
    EXPECT_LE(p.getBirdColumn(), kW / 2 + 1);
    EXPECT_GE(p.getBirdRow(), kH / 2 - 1);
    EXPECT_LE(p.getBirdRow(), kH / 2 + 1);
    EXPECT_EQ(tile(p.getBirdColumn(), p.getBirdRow())->getTileColor(), ETileColorType_BLANK);
    EXPECT_FALSE(Player::getInstance()->getHasContinued());
    EXPECT_EQ(p.getScore(), 0);
    EXPECT_EQ(text(p.getRootWidget(), "Txt_Score"), "0");
    EXPECT_EQ(p.getEnergy(), 0);
    auto* bar = dynamic_cast<perch::LoadingBar*>(widget(p.getRootWidget(), "LoadingBar_Engry"));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    EXPECT_TRUE(p.getStepTiles().empty());
    EXPECT_TRUE(p.getBarrierTiles().empty());
    EXPECT_EQ(p.getDiamondCount(), 0);
    EXPECT_EQ(p.getPlacedBarrierCount(), 0);
    EXPECT_TRUE(p.isScheduled("PlayForm.diamond"));
    // Kept from the last game.
    EXPECT_EQ(p.getEliminateCount(), eliminateCount);
    EXPECT_EQ(p.getComboCount(), comboCount);
    EXPECT_EQ(p.getScoreSinceBarrier(), scoreSinceBarrier);

    // The list of barriers empties at once, but their nodes take about a second to shrink away, so
    // the tiles are checked only afterwards.
    advance(1.05);  // the barriers' shrink
    for (const auto& t : p.getMap()->getTiles()) {
        const int tag = t->getTileTag();
        EXPECT_EQ(t->getTileColor(), ETileColorType_BLANK) << tag;
        EXPECT_EQ(t->getBarrierCount(), 0) << tag;
        EXPECT_FALSE(t->getHasDiamond()) << tag;
        EXPECT_FALSE(p.getMap()->getTrackByTag(tag)->isVisible()) << tag;
        EXPECT_FALSE(p.getMap()->getDiamondByTag(tag)->isVisible()) << tag;
        EXPECT_FALSE(p.getMap()->getBarrierByTag(tag)->isVisible()) << tag;
    }
    // Room again for five diamonds and for barriers anywhere free.
    for (int i = 0; i < 200; ++i) {
        // Filling up again shows that neither the counts nor the tiles still hold places from the
        // last game.
        p.updateGameDiamond(30);
    }
    EXPECT_EQ(p.getDiamondCount(), 5);
    for (int i = 0; i < 40 && p.getBarrierTiles().empty(); ++i) {
        p.showBarrier();
    }
    EXPECT_EQ(p.getBarrierTiles().size(), 1u);
}

TEST_F(GameOverTest, TheMainMenuLeadsHomeAndReleasesTheGame) {
    endGame();
    // A weak reference watches the play screen without keeping it alive.
    std::weak_ptr<perch::Object> screen = play()->shared_from_this();
    tapDialog("Btn_MainMenu");
    // 0.1 is still within the fade, when the game scene must be running; the next 0.15 completes
    // it and brings the home scene.
    advance(0.1);
    EXPECT_EQ(stage().getRunningScene(), game.get());
    advance(0.15);
    ASSERT_NE(stage().getRunningScene(), nullptr);
    EXPECT_EQ(stage().getRunningScene()->getName(), "home");
    // Drops the fixture's reference, so the play screen can expire. TearDown resets the pointer
    // again, which does nothing on an empty one.
    game.reset();
    frames(1);
    EXPECT_TRUE(screen.expired());
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_PLAY), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_GAME_OVER), nullptr);
}

}  // namespace

namespace {

// An ended game stays ended: the energy button, held in the second before the dialog or under
// it, walks the bird nowhere, and no second dialog comes.
TEST_F(GameOverTest, AnEndedGameTakesNoStepBackAndShowsOneDialog) {
    // 0.1 presses the button in the second before the dialog opens, 1.3 when it has opened and
    // faded in.
    for (double holdAt : {0.1, 1.3}) {
        SCOPED_TRACE(holdAt);
        // Each round begins with a fresh game on the same screen, so nothing of the round before
        // counts.
        play()->resetGameData();
        advance(0.3);
        // Footprints to walk back along and energy to pay with.
        tapTile(beside(1, 0));
        tapTile(beside(0, 1));
        play()->setEnergy(3);
        // The offsets add up: from (x0, y0) the bird has gone to (x0 + 1, y0) and (x0 + 1, y0 +
        // 1), so the target is (x0, y0 + 1) and not the start.
        TzTmxTile* target = beside(-1, 0);
        boxInOn(target);
        ASSERT_TRUE(play()->isGameEnded());
        // A copy, taken after the last landing, to compare with once the button has been held and
        // released.
        const std::vector<TzTmxTile*> steps = play()->getStepTiles();
        ASSERT_FALSE(steps.empty());

        advance(holdAt);
        perch::Widget* button = widget(play()->getRootWidget(), "Btn_Engry");
        ASSERT_NE(button, nullptr);
        stage().events().dispatchTouch(perch::TouchPhase::Began, 1, worldCentre(button));
        EXPECT_FALSE(play()->isScheduled("PlayForm.step"));
        // The touch stays down for 2.5 seconds, so in the first round the dialog opens while the
        // button is held.
        advance(2.5);
        stage().events().dispatchTouch(perch::TouchPhase::Ended, 1, worldCentre(button));
        advance(2.0);

        EXPECT_EQ(play()->getBirdTile(), target);
        EXPECT_EQ(play()->getEnergy(), 3);
        EXPECT_EQ(play()->getStepTiles(), steps);
        int dialogs = 0;
        // The menu's children are counted because dialog() yields a single form and would not
        // reveal a second one.
        for (const auto& child : menu()->getChildren()) {
            dialogs += dynamic_cast<GameOverForm*>(child.get()) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(dialogs, 1);
        ASSERT_NE(dialog(), nullptr);
        // The one dialog leads on as usual.
        tapDialog("Btn_Restart");
        advance(0.5);
        EXPECT_EQ(dialog(), nullptr);
    }
}

}  // namespace
