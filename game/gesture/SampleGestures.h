#pragma once

#include "gesture/Point2D.h"

namespace FingerRecognizer {

// The built-in template strokes, in view coordinates (y downwards), as drawn.
class SampleGestures {
public:
    // (0, 0), (0, 1), ... (0, 14): a stroke from top to bottom.
    static Path2D getGestureUpToDownLine();
    // The line above read backwards from its last point to its second.
    static Path2D getGestureDownToUpLine();
    // A hand-drawn circle of 44 points.
    static Path2D getGestureCircle();
    // The circle read backwards from its last point to its second.
    static Path2D getGestureCircleR();
    // Along y = 0 to the right from 80 to 280 and back to 80.
    static Path2D getSwipeRight();
};

}  // namespace FingerRecognizer
