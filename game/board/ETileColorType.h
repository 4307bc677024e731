#pragma once

// The look of a board tile. Blank tiles are the ones the bird may step on.
enum ETileColorType : int {
    ETileColorType_BLANK = 0,
    ETileColorType_COLOR1 = 1,
    ETileColorType_COLOR2 = 2,
    ETileColorType_COLOR3 = 3,
};
