#pragma once

#include "gesture/InputKind.h"
#include "gesture/Point2D.h"

namespace FingerRecognizer {

// A template stroke; its points are stored already normalised, so matching compares directly.
struct GestureTemplate {
    E_INPUT_KIND kind = E_INPUT_UNKNOWN;
    Path2D points;
};

}  // namespace FingerRecognizer
