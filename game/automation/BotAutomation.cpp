#include "automation/BotAutomation.h"

#include <memory>
#include <string>
#include <vector>

#include "automation/Autoplay.h"
#include "automation/Console.h"
#include "automation/PlayAutomation.h"
#include "board/TzTmxTile.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Stage.h"
#include "play/PlayForm.h"

namespace {

// Frames a move takes after its tap: long enough for the landing's effects to settle.
constexpr double kAfterMove = 0.2;
constexpr long kMaxMoves = 100000;

}  // namespace

void registerBotAutomation(Console& console, ConsoleHost& host) {
    // One bot for the run, with a fixed seed, so a script's board is the same every time.
    auto bot = std::make_shared<Autoplay>(host, 1u);
    console.addCommand("bot", [&console, bot](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 1) {
            return "usage: bot N";
        }
        long moves = 0;
        if (!perch::parseWholeNumber(a[0], moves)) {
            return "bot: not a number of moves: " + a[0];
        }
        if (moves < 0 || moves > kMaxMoves) {
            return "bot: moves must be 0 to " + std::to_string(kMaxMoves);
        }
        for (long i = 0; i < moves; ++i) {
            PlayForm* play = runningPlayForm();
            if (play == nullptr) {
                return i == 0 ? "bot: no board" : "";
            }
            if (runningGameOver() != nullptr || perch::Stage::current().hasEnded()) {
                break;
            }
            TzTmxTile* target = bot->chooseMove(*play);
            if (target == nullptr) {
                break;  // boxed in: the game is ending
            }
            console.tapAt(Console::centreOf(target));
            console.advance(kAfterMove);
        }
        return "";
    });
}
