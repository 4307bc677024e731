#pragma once

#include <string>
#include <vector>

#include "rules/Rules.h"

namespace testing_support {

// A board from a picture, top row first: '.' blank, '1' to '3' a colour, 'B' a blank cell
// under a barrier of two hits, 'D' a diamond on a blank cell, '@' the bird on a blank cell.
inline rules::GameState board(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.front().size());
    rules::GameState s = rules::GameState::empty(w, h);
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(r)][static_cast<size_t>(x)];
            const int cell = s.cellOf({x, h - 1 - r});
            if (c >= '1' && c <= '3') {
                s.colors[static_cast<size_t>(cell)] = static_cast<ETileColorType>(c - '0');
            } else if (c == 'B') {
                rules::putBarrier(s, cell, 2);
            } else if (c == 'D') {
                s.diamonds[static_cast<size_t>(cell)] = 1;
                ++s.diamondCount;
            } else if (c == '@') {
                s.bird = cell;
            }
        }
    }
    return s;
}

}  // namespace testing_support
