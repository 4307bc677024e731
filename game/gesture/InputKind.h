#pragma once

namespace FingerRecognizer {

// What a finished touch was: a click, a double click, or the stroke template it matched.
enum E_INPUT_KIND : int {
    E_INPUT_CLICK = 0,
    E_INPUT_DOUBLE_CLICK = 1,
    E_INPUT_LINE_DOWN = 2,
    E_INPUT_LINE_UP = 3,
    E_INPUT_CIRCLE = 14,
    E_INPUT_CIRCLE_REVERSED = 15,
    E_INPUT_SWIPE_RIGHT = 33,
    E_INPUT_UNKNOWN = 34,
};

}  // namespace FingerRecognizer
