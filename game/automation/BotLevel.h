#pragma once

#include <optional>
#include <string>

#include "rules/GameState.h"

// How well the built-in bot plays (`--bot-level`). Every level decides from the rules' state
// alone, with integer arithmetic, so a seed plays the same games on every machine.
enum class BotLevel {
    Greedy,   // the largest group now, else any move (the bot as it always was)
    Careful,  // looks a few moves ahead for points and room, and walks to diamonds
    Expert,   // the careful player, who also spends energy to step back out of a trap
};

// "greedy", "careful", "expert".
const char* botLevelName(BotLevel level);
std::optional<BotLevel> parseBotLevel(const std::string& name);
// The names in order, for messages: "greedy, careful or expert".
const char* botLevelNames();

// What a careful or expert player does next.
struct BotChoice {
    int cell = -1;          // the neighbour to move to; -1 when there is none
    bool stepBack = false;  // hold the energy button for one step back instead
};

// The careful (or expert) player's choice for the state. The player cannot see the colours to
// come, so each later move is weighed over the three colours alike; nor barriers to come. Ties
// go to the first in the rules' neighbour order: the player draws no random numbers of its own,
// so the game's own draws are all that makes one game differ from another.
BotChoice chooseCarefully(const rules::GameState& s, BotLevel level);
