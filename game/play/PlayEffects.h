#pragma once

#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "rules/Rules.h"

class TzTmxTile;
class TzTmxMap;

namespace perch {
class Label;
class Widget;
}  // namespace perch

// What the board shows of a move beyond the rules: a painted tile's pop, an eliminated group
// that pops and fades while its bursts play, the "+N" that rises from it, the combo banner,
// the score counting up, the marks on the bird's free neighbours and the small "no" of a tap
// that is not a move. It only reads the game: nothing here changes a tile, a score, a timer or
// a sound, and it draws its own randomness from nowhere, so a game plays the same with it or
// without it. Its nodes take no touches and remove themselves when their animation ends.
//
// The node itself lies over the board, under the bird (the ghosts of eliminated tiles and the
// move marks); texts go on a second node above the bird.
class PlayEffects : public perch::Node {
public:
    // Seconds without a move before the free neighbours are marked.
    static constexpr float kIdleBeforeMarks = 3.0f;
    static constexpr float kScoreCountTime = 0.45f;
    // The combo banner starts this far above (or below) its group's centre, and keeps this much
    // of the board above it, for its rise.
    static constexpr float kComboLift = 70.0f;
    static constexpr float kComboRoom = 130.0f;
    static constexpr const char* kMarkImage = "imgs/board/move_mark.png";
    // The mark of the bird's one way out, shown at once and pulsing.
    static constexpr const char* kWarnMarkImage = "imgs/board/move_mark_warn.png";
    static constexpr const char* kBurstImage = "imgs/board/clear_burst.png";
    static constexpr const char* kFont = "fonts/font_1.ttf";
    static constexpr const char* kName = "PlayEffects";
    static constexpr const char* kMarkName = "Img_MoveMark";
    static constexpr const char* kBurstName = "Img_ClearBurst";
    static constexpr const char* kGhostName = "Img_ClearGhost";
    static constexpr const char* kPointsName = "Txt_Points";
    static constexpr const char* kComboName = "Txt_Combo";
    // Action tags on the board's own tiles.
    static constexpr int kPopTag = 0x5e01;
    static constexpr int kShakeTag = 0x5e02;

    // Whether play screens made from now on show these effects (on unless switched off, as
    // --no-effects does).
    static bool isEnabled();
    static void setEnabled(bool enabled);
    // The first game of an installation marks the free neighbours the whole time, not only
    // after a pause; the launch that installs switches it on, the end of that game off.
    static bool isTeachingGame();
    static void setTeachingGame(bool teaching);

    // Null when it cannot be made. `over` is where the texts go (it takes the node as child).
    static std::shared_ptr<PlayEffects> create(TzTmxMap* map, perch::Node* over,
                                               perch::Widget* score);
    bool init() override;
    void update(float dt) override;
    void onExit() override;

    // A landing was drawn: pop what was painted or cleared, count the score up.
    void landed(const rules::Landing& landing, const rules::GameState& state);
    // The score display is to show this value: counted up when it grew, at once otherwise.
    void showScore(int value);
    // A tap on a tile that is not a move.
    void refused(TzTmxTile* tile);
    // The player did something: the pause before the marks starts again.
    void playerActed();
    // The game whose free neighbours are marked, read every frame (it outlives this node).
    void setFollowed(const rules::GameState* state) { followed_ = state; }
    // Brings the marks up to date with the game.
    void followGame(const rules::GameState& state);

    // The combo banner's font size for a run of that many, and the clearing flash's scale for
    // a group of that size: both grow, up to a limit.
    static float comboFontSize(int combo);
    static float burstScale(size_t groupSize);

    // For tests and the look book.
    const std::vector<int>& getMarkedCells() const { return markedCells_; }
    int getShownScore() const { return shownScore_; }
    perch::Node* getOverNode() const { return over_; }
    // Nodes this object has alive now (its children and the texts above the bird).
    size_t liveNodeCount() const;

private:
    void showMarks(const std::vector<int>& cells, const rules::GameState& state);
    perch::Vec2 cellCentre(int cell) const;
    void writeScore(int value);

    TzTmxMap* map_ = nullptr;
    perch::Node* over_ = nullptr;
    perch::Widget* score_ = nullptr;
    const rules::GameState* followed_ = nullptr;
    std::shared_ptr<perch::Node> marks_;
    std::vector<int> markedCells_;
    float idle_ = 0;
    int shownScore_ = 0;
    int scoreFrom_ = 0;
    int scoreTo_ = 0;
    float scoreTime_ = 0;
    bool counting_ = false;
};
