#pragma once

#include <vector>

#include "board/DirctIndex.h"
#include "board/ETileColorType.h"

namespace rules {

// Everything a game of Bramble is, as plain data: no nodes, no timers, no pictures. Cells are
// addressed by index = tag - 1 = y * width + x, row 0 at the bottom; -1 means no cell.
struct GameState {
    int width = 0;
    int height = 0;
    std::vector<ETileColorType> colors;  // by cell; blank is free to step on
    std::vector<int> barriers;           // hits each cell's barrier still needs; 0 for none
    std::vector<char> diamonds;          // a diamond lies on the cell
    std::vector<int> barrierOrder;       // the cells that carry a barrier, in placement order
    std::vector<int> steps;              // footprints: the cells the bird left, oldest first

    int bird = -1;  // the cell the bird stands on
    int left = -1;  // the cell the bird has just left (or re-lands on)
    int back = -1;  // the cell the last step back moved the bird to, while a hold goes on
    ETileColorType color = ETileColorType_COLOR1;  // what the bird carries

    int score = 0;
    int combo = 0;           // eliminating landings in a row
    int energy = 0;          // 0 ... kMaxEnergy
    int eliminateCount = 0;  // eliminations towards the next unit of energy
    int scoreSinceBarrier = 0;
    int diamondCount = 0;    // diamonds lying on the board
    int placedBarriers = 0;  // barriers placed since the game started (for the bot's figures)
    // Set by the landing that boxes the bird in; cleared when the game goes on. While it is set
    // the game takes no step back and no move.
    bool ended = false;

    int cellCount() const { return width * height; }
    bool isCell(int cell) const { return cell >= 0 && cell < cellCount(); }
    DirctIndex cellAt(int cell) const { return {cell % width, cell / width}; }
    int cellOf(DirctIndex d) const { return d.y * width + d.x; }
    // A board of the size with every cell blank and nothing on it; the bird is not placed.
    static GameState empty(int width, int height);
};

}  // namespace rules
