#pragma once

#include <cstdint>

// A board cell: x is the column from the left, y the row from the bottom row on screen.
// Small enough to pass by value.
struct DirctIndex {
    int32_t x = 0;
    int32_t y = 0;

    constexpr bool operator==(const DirctIndex&) const = default;
};
