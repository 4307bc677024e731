/*
 * Lets a script touch the board and read the game. Commands turn a cell or a widget's name into a
 * point and send touches there, so input takes the same path as a finger's, while the state fields
 * read the rules' own record and the game-over dialog. Both sides find their form through the UI
 * manager at the moment of use and keep no pointer to it between commands.
 */
#include "automation/PlayAutomation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/Console.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "forms/UIManager.h"
#include "play/GameOverForm.h"
#include "play/PlayForm.h"
#include "rules/GameState.h"

namespace {

void writeCell(JsonWriter& w, const rules::GameState& s, int cell) {
    const DirctIndex d = s.cellAt(cell);
    w.StartArray();
    w.Int(d.x);
    w.Int(d.y);
    w.EndArray();
}

// Keeps the order it is given: footprints come out as the rules store them, while diamonds are
// gathered by rising cell number.
void writeCells(JsonWriter& w, const rules::GameState& s, const std::vector<int>& cells) {
    w.StartArray();
    for (int cell : cells) {
        writeCell(w, s, cell);
    }
    w.EndArray();
}

// The game as the rules hold it: what the tiles show is drawn from this.
void writePlay(JsonWriter& w, const rules::GameState& s, const char* energyLook) {
    w.StartObject();
    w.Key("cols");
    w.Int(s.width);
    w.Key("rows");
    w.Int(s.height);

    w.Key("tiles");
    w.StartArray();
    for (int y = 0; y < s.height; ++y) {
        // One string a row and one digit a tile: colours 2, 0, 3 become "203". As a string the row
        // keeps its leading zeros. One character holds a colour from 0 to 9.
        std::string row(static_cast<size_t>(s.width), '0');
        for (int x = 0; x < s.width; ++x) {
            row[static_cast<size_t>(x)] =
                static_cast<char>('0' + s.colors[static_cast<size_t>(s.cellOf({x, y}))]);
        }
        w.String(row.c_str());
    }
    w.EndArray();

    // cellAt is asked only for a real cell; a bird that is on none is written as a default
    // DirctIndex.
    const DirctIndex bird = s.isCell(s.bird) ? s.cellAt(s.bird) : DirctIndex{};
    w.Key("bird");
    w.StartArray();
    w.Int(bird.x);
    w.Int(bird.y);
    w.EndArray();
    w.Key("color");
    w.Int(s.color);
    w.Key("score");
    w.Int(s.score);
    w.Key("combo");
    w.Int(s.combo);
    w.Key("energy");
    w.Int(s.energy);
    w.Key("steps");
    writeCells(w, s, s.steps);

    std::vector<int> diamonds;
    std::vector<int> barriers;
    for (int cell = 0; cell < s.cellCount(); ++cell) {
        if (s.diamonds[static_cast<size_t>(cell)] != 0) {
            diamonds.push_back(cell);
        }
        if (s.barriers[static_cast<size_t>(cell)] > 0) {
            barriers.push_back(cell);
        }
    }
    w.Key("diamonds");
    writeCells(w, s, diamonds);
    w.Key("barriers");
    w.StartArray();
    // Each barrier is written as column, row and count, so a count of 2 at (3, 4) reads [3, 4, 2].
    for (int cell : barriers) {
        const DirctIndex d = s.cellAt(cell);
        w.StartArray();
        w.Int(d.x);
        w.Int(d.y);
        w.Int(s.barriers[static_cast<size_t>(cell)]);
        w.EndArray();
    }
    w.EndArray();
    w.Key("eliminateCount");
    w.Int(s.eliminateCount);
    w.Key("scoreSinceBarrier");
    w.Int(s.scoreSinceBarrier);
    w.Key("ended");
    w.Bool(s.ended);
    w.Key("energyButton");
    w.String(energyLook);
    w.EndObject();
}

void writeGameOver(JsonWriter& w, const GameOverForm& dialog) {
    w.StartObject();
    w.Key("score");
    w.Int(dialog.getScore());
    w.Key("isNew");
    w.Bool(dialog.isNewBestShown());
    w.Key("continueShown");
    w.Bool(dialog.isContinueShown());
    w.Key("videoIcon");
    w.Bool(dialog.isVideoIconShown());
    w.EndObject();
}

// The board's tile at "COLUMN ROW", or why there is none.
std::string findCell(const std::vector<std::string>& a, TzTmxTile*& tile, const char* usage) {
    int col = 0;
    int row = 0;
    // The count is tested first, because a[0] and a[1] exist only when there are two words.
    if (a.size() != 2 || !perch::parseWholeNumber(a[0], col) ||
        !perch::parseWholeNumber(a[1], row)) {
        return usage;
    }
    PlayForm* play = runningPlayForm();
    if (play == nullptr || play->getMap() == nullptr) {
        return "no play screen";
    }
    const TzTmxMap* map = play->getMap();
    const int cols = map->getMapTileCountOnX();
    const int rows = map->getMapTileCountOnY();
    // The map is asked only for cells within its bounds: on a board 7 wide, column 7 gives null
    // without a lookup. A cell inside the bounds for which the map has no tile is reported with
    // the same message.
    tile = col >= 0 && col < cols && row >= 0 && row < rows ? map->getTmxTileByDirect({col, row})
                                                            : nullptr;
    if (tile == nullptr) {
        return "cell (" + a[0] + ", " + a[1] + ") is off the " + std::to_string(cols) + "x" +
               std::to_string(rows) + " board";
    }
    return "";
}

}  // namespace

// The UI manager may still hold a dialog that is no longer running; that one gives null, as does a
// form of another type.
GameOverForm* runningGameOver() {
    auto* dialog =
        dynamic_cast<GameOverForm*>(UIManager::getInstance()->findForm(WINDOW_ID_GAME_OVER));
    return dialog != nullptr && dialog->isRunning() ? dialog : nullptr;
}

PlayForm* runningPlayForm() {
    auto* play = dynamic_cast<PlayForm*>(UIManager::getInstance()->findForm(WINDOW_ID_PLAY));
    // A play screen of a scene that has been replaced is no longer what the player sees.
    return play != nullptr && play->isRunning() ? play : nullptr;
}

void registerPlayAutomation(Console& console) {
    console.addCommand("cell", [&console](const std::vector<std::string>& a) -> std::string {
        TzTmxTile* tile = nullptr;
        // findCell sets tile whenever it returns an empty string, so past this check the pointer
        // is not null.
        if (std::string why = findCell(a, tile, "usage: cell COLUMN ROW"); !why.empty()) {
            return why;
        }
        console.tapAt(Console::centreOf(tile));
        return "";
    });
    // `where cell C R`: the point `cell C R` touches, for tools that click the board for real.
    Console::Command named = console.command("where");
    // The handler registered earlier under this name was fetched first and is held by value, so
    // `where NAME` still reaches it. This registration must therefore come after the one that
    // provides it, or named is empty and only the usage line is left.
    console.addCommand(
        "where", [&console, named](const std::vector<std::string>& a) -> std::string {
            if (a.empty() || a[0] != "cell") {
                return named ? named(a) : "usage: where NAME | where cell COLUMN ROW";
            }
            TzTmxTile* tile = nullptr;
            // Drops the leading word, so "cell", "3", "4" becomes "3", "4", the form findCell
            // expects. The test above has made sure there is a first word to skip.
            const std::vector<std::string> cell(a.begin() + 1, a.end());
            if (std::string why = findCell(cell, tile, "usage: where cell COLUMN ROW");
                !why.empty()) {
                return why;
            }
            console.printPoint(Console::centreOf(tile));
            return "";
        });
    // A hold split in two, so that other commands (a `shot`, a `state`) run while the finger is
    // down: the energy button stepping back, for the look book.
    auto pressed = std::make_shared<std::optional<perch::Vec2>>();
    // Both lambdas share the one optional through the shared pointer, which keeps it alive after
    // this function returns. It holds a point exactly while a finger is down.
    console.addCommand(
        "press", [&console, pressed](const std::vector<std::string>& a) -> std::string {
            if (a.size() != 1) {
                return "usage: press NAME";
            }
            // Only one press at a time: press and release both use touch id 0, so a second one
            // would mix with the first.
            if (pressed->has_value()) {
                return "already pressed; release first";
            }
            perch::Node* node = Console::findTopmost(a[0]);
            if (node == nullptr) {
                return "no visible widget named '" + a[0] + "'";
            }
            *pressed = Console::centreOf(node);
            // The touch is only queued here; the frame that follows lets the game take it before
            // the next command runs.
            perch::Stage::current().events().queueTouch(perch::TouchPhase::Began, 0, **pressed);
            console.advance(1.0 / 60.0);
            return "";
        });
    console.addCommand(
        "release", [&console, pressed](const std::vector<std::string>& a) -> std::string {
            if (!a.empty()) {
                return "usage: release";
            }
            if (!pressed->has_value()) {
                return "nothing is pressed";
            }
            // Lifts the finger at the point where it went down, even if the widget has since moved
            // or gone.
            perch::Stage::current().events().queueTouch(perch::TouchPhase::Ended, 0, **pressed);
            pressed->reset();
            console.advance(1.0 / 60.0);
            return "";
        });
    // Null tells a script that no play screen is running, which differs from a game whose values
    // are all zero.
    console.addStateField("play", [](JsonWriter& w) {
        if (const PlayForm* play = runningPlayForm()) {
            writePlay(w, play->getState(), play->getEnergyLook());
        } else {
            w.Null();
        }
    });
    console.addStateField("gameover", [](JsonWriter& w) {
        if (const GameOverForm* dialog = runningGameOver()) {
            writeGameOver(w, *dialog);
        } else {
            w.Null();
        }
    });
}
