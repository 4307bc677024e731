/*
 * Holds the screen figures as globals that setScreenMetrics overwrites together, then derives
 * layout values from them on demand. boardFrameScale takes its window height as an argument but
 * its margin from hudInset, which reads the globals, so both must describe the same screen.
 */
#include "util/ScreenMetrics.h"

#include <algorithm>

float GAME_DEFAULT_W = 640.0f;
float GAME_DEFAULT_H = 960.0f;
float GAME_SCALE_X = 1.0f;
float GAME_SCALE_Y = 1.0f;
float GAME_DESTINY_X = 1.0f;
float GAME_DESTINY_Y = 1.0f;
float HUD_SAFE_MARGIN = kDefaultHudSafeMargin;

namespace {

// What each HUD row takes from the top or bottom of a 960-point-high screen, where the board
// frame (780 high) fills the rest exactly.
constexpr float kHudRow = 90.0f;
constexpr float kMinHeight = 960.0f;

}  // namespace

void setScreenMetrics(const perch::Size& design, const perch::Size& frame) {
    GAME_DEFAULT_W = design.width;
    GAME_DEFAULT_H = design.height;
    GAME_SCALE_X = design.width / 640.0f;
    GAME_SCALE_Y = design.height / 960.0f;
    GAME_DESTINY_X = frame.width / design.width;
    GAME_DESTINY_Y = frame.height / design.height;
}

float hudInset() {
    // A height of 1000 leaves 20 points at each end, so a margin of 40 becomes 20. The floor of
    // zero also keeps clamp's upper bound from falling below its lower one.
    const float room = std::max(0.0f, (GAME_DEFAULT_H - kMinHeight) * 0.5f);
    return std::clamp(HUD_SAFE_MARGIN, 0.0f, room);
}

float boardFrameScale(float winWidth, float winHeight, float frameWidth, float frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) {
        return 1.0f;
    }
    const float byWidth = (winWidth - 20.0f) / frameWidth;
    const float band = winHeight - 2.0f * (kHudRow + hudInset());
    const float byBand = band / frameHeight;
    return std::max(0.1f, std::min(byWidth, byBand));
}
