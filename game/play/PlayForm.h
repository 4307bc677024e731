#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/DirctIndex.h"
#include "board/ETileColorType.h"
#include "engine/ui/Widget.h"
#include "forms/Form.h"
#include "rules/Rules.h"
#include "sound/SoundId.h"

class Barrier;
class NavMenuForm;
class PlayEffects;
class TzTmxMap;
class TzTmxTile;

namespace perch {
class Object;
}

// The play screen: it owns the board and a game's state, and drives the rules (game/rules/).
// The player taps a blank tile next to the bird; the bird lands there and paints it with the
// colour it carries; a group of three or more of that colour turns blank and scores its size
// times the number of eliminating landings in a row. After every landing the bird takes a new
// colour, and the game ends when no tile next to it is free.
//
// The rules decide; each named operation here calls its rule on the state and then paints the
// tiles, plays the sounds and starts the effects the rule's result asks for. The energy button
// and the step-back live in PlayFormEnergy.cpp.
class PlayForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_Play.csb";
    static constexpr const char* kMapFile = "tmx/map1_2.tmx";
    static constexpr const char* kEndParticle = "particle/particle_2.plist";
    static constexpr const char* kBarrierBreakParticle = "particle/particle_3.plist";
    static constexpr const char* kRingName = "Img_BirdRing";
    // The energy button's three looks: nothing to step back with, ready, stepping back.
    static constexpr const char* kEnergyEmptyImage = "imgs/ui/btn_energy_empty.png";
    static constexpr const char* kEnergyReadyImage = "imgs/ui/btn_energy.png";
    static constexpr const char* kEnergyBackImage = "imgs/ui/btn_energy_back.png";
    static constexpr const char* kEnergyGlowImage = "imgs/common/ui_common_15.png";
    // A landing eliminates a group of at least this many tiles.
    static constexpr int kMinGroup = rules::kMinGroup;
    // Seconds between the end of a game and the game-over hand-over.
    static constexpr float kGameOverDelay = 1.0f;
    static constexpr float kDiamondInterval = rules::kDiamondInterval;
    static constexpr int kMaxEnergy = rules::kMaxEnergy;
    static constexpr int kMaxSteps = rules::kMaxSteps;
    static constexpr int kMaxDiamonds = rules::kMaxDiamonds;
    // One step back per second while the energy button is held.
    static constexpr float kStepInterval = 1.0f;
    // The energy button takes no touches for this long after a release.
    static constexpr float kEnergyButtonRest = 1.0f;

    // Null when the form cannot be set up.
    static std::shared_ptr<PlayForm> create();

    PlayForm();
    ~PlayForm() override;

    // The form base first, then the player's per-game state, then the screen. False also when
    // the map is missing or of a size the game does not play (one log line).
    bool init() override;

    // Arrows and WASD touch the bird's neighbour that way, Space holds the energy button, each
    // for as long as the key is down, through the same touch dispatch as a finger.
    void onKeyPressed(int keyCode, perch::Event& event) override;

    // Nothing to grant or redraw on this screen.
    void finishVideoWatch(const std::string& key) override;
    void refresh(perch::Object* sender) override;

    // --- a move -----------------------------------------------------------------------------
    // Every tile's tap: only a blank, barrier-free orthogonal neighbour of the bird is taken.
    virtual void onClickedTile(TzTmxTile* tile);
    virtual void jumpToTarget(TzTmxTile* tile);
    // The landing: paint, flood fill, eliminate and score, new colour, energy, end test.
    // Also the re-landing after a step-back and after a continuation.
    virtual void checkEliminate(TzTmxTile* tile);
    // Collects into eliminateTiles the orthogonally connected group of the tile's colour that
    // holds the tile (nothing for a blank tile).
    virtual void disTile_All(TzTmxTile* tile);
    virtual void addScore(int n);
    // True when no tile next to this one is free (blank and without a barrier).
    virtual bool checkFinishGame(TzTmxTile* tile);
    // Puts the bird on one of the cells around the middle for a new game.
    virtual void createRole();
    // Hands the ended game to the game-over dialog.
    virtual void showGameOver();
    // Restart: a fresh game on the same board.
    virtual void resetGameData();
    // Continue: the bird walks back along every footprint, blanking them, and lands again.
    virtual void continueGameData();

    // --- energy, step-back, diamonds and barriers -------------------------------------------
    virtual void onTouchEngryCallBack(perch::Widget* sender, perch::TouchEventType type);
    virtual void updateTime(float dt);
    virtual void backStep();
    virtual void freshLoadBar();
    virtual void updateLoadBar(float dt);
    // Records leftTile as the newest footprint (the last five are kept), then redraws them.
    virtual void addTrackStep();
    virtual void freshStep();
    virtual void updateGameDiamond(float dt);
    // The diamond on the tile the bird is about to land on.
    virtual void collectDiamond(TzTmxTile* tile);
    virtual void updateGameBarrier();
    virtual void showBarrier();
    // A blank tile without a diamond that the bird is not on: where a diamond or barrier may go.
    bool isFreeForPlacement(int tag, const TzTmxTile* tile) const;
    // Wears down the barriers next to the group in eliminateTiles.
    virtual void checkBarriers();
    virtual void hideBarrierByTag(int tag);
    // Tags of the on-board tiles above, below, left and right of the tile, in this order.
    virtual std::vector<int> getRimTileTags(int tag) const;

    // --- state ------------------------------------------------------------------------------
    // The game as the rules see it; the board's tiles show it.
    const rules::GameState& getState() const { return state_; }
    // Sets up a position, as a test or a designer would: the tile's colour (a blank draws its
    // variant as the board does) or its barrier, in the state and on the board alike.
    void setTileColor(TzTmxTile* tile, ETileColorType color);
    void setTileBarrier(TzTmxTile* tile, int count);
    void setTileDiamond(TzTmxTile* tile);
    // The game has ended and waits for its dialog: no move, no step back.
    bool isGameEnded() const { return state_.ended; }
    TzTmxMap* getMap() const { return map_.get(); }
    perch::Widget* getRootWidget() const { return rootWidget_.get(); }
    // The bird's figure ("Img_Role"), which hops; null without one.
    perch::Widget* getBirdFigure() const { return figureWidget_; }
    // The ring on the bird's cell in the colour it carries; null without one.
    perch::Widget* getBirdRing() const { return ringWidget_; }
    // The bird's tile, or null before it is placed.
    TzTmxTile* getBirdTile() const;
    int getBirdIndex() const { return state_.bird; }
    int getBirdColumn() const;
    int getBirdRow() const;
    ETileColorType getCurrentColor() const { return state_.color; }
    // Also shows the colour's tip.
    void setCurrentColor(ETileColorType color);
    int getScore() const { return state_.score; }
    int getComboCount() const { return state_.combo; }
    void setComboCount(int count) { state_.combo = count; }
    int getEnergy() const { return state_.energy; }
    void setEnergy(int value) { state_.energy = value; }
    int getEliminateCount() const { return state_.eliminateCount; }
    int getScoreSinceBarrier() const { return state_.scoreSinceBarrier; }
    int getDiamondCount() const { return state_.diamondCount; }
    bool getIsHolding() const { return isHolding; }
    // Which look the energy button shows: "empty", "ready" or "back" (stepping back).
    const char* getEnergyLook() const {
        return shownEnergyLook_.empty() ? energyLookNow() : shownEnergyLook_.c_str();
    }
    bool getHasStepped() const { return hasStepped; }
    TzTmxTile* getLeftTile() const { return tileAt(state_.left); }
    TzTmxTile* getBackTile() const { return tileAt(state_.back); }
    const std::vector<TzTmxTile*>& getEliminateTiles() const { return eliminateTiles; }
    void clearEliminateTiles() { eliminateTiles.clear(); }
    std::vector<TzTmxTile*> getStepTiles() const { return tilesAt(state_.steps); }
    std::vector<TzTmxTile*> getBarrierTiles() const { return tilesAt(state_.barrierOrder); }
    // Barriers placed since the current game started (a continuation keeps counting), for the
    // autoplay bot's figures.
    int getPlacedBarrierCount() const { return state_.placedBarriers; }
    // The move feedback on the board, or null when effects are switched off.
    PlayEffects* getEffects() const { return effects_.get(); }
    // Where the menu's diamond counter (its left middle) goes in a wide window, beside the board;
    // none where it keeps its corner.
    std::optional<perch::Vec2> getCounterPlace() const { return counterPlace_; }
    // The window took another shape: everything is placed again for it, and the game, its
    // timers and its effects go on untouched.
    void relayout();

protected:
    // Every effect of the screen goes through here, with both flags false.
    virtual void playSound(RES_SOUND_ID id);
    // Moves the bird onto the tile (position, column, row, index) and shows it.
    void placeBird(TzTmxTile* tile);
    // The navigation menu of the running game scene, or null.
    virtual NavMenuForm* navMenu() const;
    // The configured barrier record that applies to the score, or null.
    virtual const Barrier* barrierRecord(int score) const;
    // A new barrier of `count` hits on the tile, drawn and remembered in placement order.
    void placeBarrier(TzTmxTile* tile, int count);
    // The dice allowed a barrier and a cell was drawn for it (it may have been taken).
    virtual void onBarrierAttempt() {}

    // The tile of a cell index, or null.
    TzTmxTile* tileAt(int cell) const;
    // The debug check that every tile shows what the game's state holds.
    std::string checkKey() const;
    void checkAgreement(std::vector<std::string>& faults) const;
    std::vector<TzTmxTile*> tilesAt(const std::vector<int>& cells) const;
    // What the rules draw from and how they place barriers: the game's stream and records.
    rules::Dice dice();

private:
    // Draws what a landing did: the painted tile, the eliminated group with its sound and
    // bursts, the score, barriers placed, worn and broken, the colour tip, the energy bar and
    // the end of the game.
    void showLanding(const rules::Landing& landing);
    void showBarrierPlacement(const rules::BarrierPlacement& placed);
    void showBarrierWear(const rules::BarrierWear& wear);
    void showGameEnd();
    void buildLayout();
    // Places everything that depends on the window's size.
    void layOut();
    void placeHudBesideBoard(perch::Widget* root, perch::Widget* tilePanel);
    void startDiamondTimer();
    void stopDiamondTimer();
    void stopStepTimer();
    // Paints the bird's tile with the colour it carries.
    void setPreTileColor();
    float barWidth() const;
    void showColorTip();
    void showScore();
    // Also the energy button's look.
    void setEnergyBar();
    void showEnergyButton();
    // What the energy button should show for the game as it stands.
    const char* energyLookNow() const;
    int mapWidth() const;
    int mapHeight() const;

    std::shared_ptr<perch::Widget> rootWidget_;
    std::shared_ptr<TzTmxMap> map_;
    perch::Widget* roleWidget_ = nullptr;       // "Panel_Role"
    perch::Widget* figureWidget_ = nullptr;     // "Img_Role"
    perch::Widget* ringWidget_ = nullptr;       // made here, under the bird
    perch::Widget* colorTipWidget_ = nullptr;   // "Img_ColorTip"
    perch::Widget* scoreWidget_ = nullptr;      // "Txt_Score"
    perch::Widget* energyBarWidget_ = nullptr;  // "LoadingBar_Engry"
    perch::Widget* loadFlagWidget_ = nullptr;   // "Panel_loadflag"
    perch::Widget* energyButton_ = nullptr;     // "Btn_Engry"
    std::shared_ptr<PlayEffects> effects_;
    perch::Widget* energyGlow_ = nullptr;
    perch::Node* backdrop_ = nullptr;
    std::optional<perch::Vec2> counterPlace_;
    // Between the board's frame and the HUD beside it; the menu's counter's size.
    static constexpr float kHudGap = 16.0f;
    static constexpr float kCounterWidth = 210.0f;
    static constexpr float kCounterHeight = 64.0f;
    static constexpr float kSmallestHudBeside = 0.75f;
    // What the energy row keeps clear of the window's edge beside the board.
    static constexpr float kHudEdge = 44.0f;
    std::string shownEnergyLook_;

    static constexpr const char* kStepTimer = "PlayForm.step";
    static constexpr const char* kLoadBarTimer = "PlayForm.loadBar";

    rules::GameState state_;
    // Boards larger than the shipped one are drawn smaller to fit its frame.
    float boardScale_ = 1.0f;
    // The group disTile_All collected, as tiles; empty between landings.
    std::vector<TzTmxTile*> eliminateTiles;
    // The energy button's hold: input, not rules.
    bool isHolding = false;
    bool hasStepped = false;
};
