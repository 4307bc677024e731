/*
 * Turns pixel insets into a HUD margin in design points and, when that margin differs from the
 * current one, stores it and has the screens laid out again.
 */
#include "app/SafeArea.h"

#include <algorithm>
#include <cmath>

#include "app/Relayout.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "util/ScreenMetrics.h"

namespace SafeArea {

float pointsFor(int topPixels, int bottomPixels, const perch::Size& frame,
                const perch::Size& design) {
    if (frame.height <= 0 || design.height <= 0) {
        return 0;
    }
    const int pixels = std::max({topPixels, bottomPixels, 0});
    // Rounds up so the margin never falls short of the inset: 91 pixels on a 1920-pixel frame with
    // a 960-point design give 45.5, so 46.
    const float points = std::ceil(static_cast<float>(pixels) * design.height / frame.height);
    return std::min(points, static_cast<float>(kMaxPoints));
}

void applyInsets(int topPixels, int bottomPixels) {
    perch::Stage& stage = perch::Stage::current();
    const float margin =
        pointsFor(topPixels, bottomPixels, stage.getFrameSize(), stage.getWinSize());
    if (margin == HUD_SAFE_MARGIN) {
        return;
    }
    perch::log("safe area: insets of %d and %d pixels keep the HUD %.0f points clear", topPixels,
               bottomPixels, static_cast<double>(margin));
    HUD_SAFE_MARGIN = margin;
    Relayout::layOutAgain();
}

}  // namespace SafeArea
