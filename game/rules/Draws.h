#pragma once

namespace rules {

// Where the rules take their random numbers from: the game passes its own stream, tests a
// scripted one. The rules draw in a fixed order, so one stream replays one game.
class Draws {
public:
    virtual ~Draws() = default;
    // A value in [min, min + count); min when count is 0 or less.
    virtual int random(int min, int count) = 0;
};

}  // namespace rules
