#include "automation/PlayAutomation.h"

#include <charconv>
#include <string>
#include <vector>

#include "automation/Console.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "forms/UIManager.h"
#include "play/GameOverForm.h"
#include "play/PlayForm.h"

namespace {

bool parseIndex(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

void writeCell(JsonWriter& w, const TzTmxTile* tile) {
    w.StartArray();
    w.Int(tile->getTileDirct().x);
    w.Int(tile->getTileDirct().y);
    w.EndArray();
}

void writeCells(JsonWriter& w, const std::vector<TzTmxTile*>& tiles) {
    w.StartArray();
    for (const TzTmxTile* tile : tiles) {
        writeCell(w, tile);
    }
    w.EndArray();
}

void writePlay(JsonWriter& w, const PlayForm& play) {
    const TzTmxMap* map = play.getMap();
    const int cols = map != nullptr ? map->getMapTileCountOnX() : 0;
    const int rows = map != nullptr ? map->getMapTileCountOnY() : 0;
    w.StartObject();
    w.Key("cols");
    w.Int(cols);
    w.Key("rows");
    w.Int(rows);

    w.Key("tiles");
    w.StartArray();
    for (int y = 0; y < rows; ++y) {
        std::string row(static_cast<size_t>(cols), '0');
        for (int x = 0; x < cols; ++x) {
            if (const TzTmxTile* tile = map->getTmxTileByDirect({x, y})) {
                row[static_cast<size_t>(x)] = static_cast<char>('0' + tile->getTileColor());
            }
        }
        w.String(row.c_str());
    }
    w.EndArray();

    w.Key("bird");
    w.StartArray();
    w.Int(play.getBirdColumn());
    w.Int(play.getBirdRow());
    w.EndArray();
    w.Key("color");
    w.Int(play.getCurrentColor());
    w.Key("score");
    w.Int(play.getScore());
    w.Key("combo");
    w.Int(play.getComboCount());
    w.Key("energy");
    w.Int(play.getEnergy());
    w.Key("steps");
    writeCells(w, play.getStepTiles());

    std::vector<TzTmxTile*> diamonds;
    std::vector<TzTmxTile*> barriers;
    if (map != nullptr) {
        for (const auto& tile : map->getTiles()) {
            if (tile->getHasDiamond()) {
                diamonds.push_back(tile.get());
            }
            if (tile->getBarrierCount() > 0) {
                barriers.push_back(tile.get());
            }
        }
    }
    w.Key("diamonds");
    writeCells(w, diamonds);
    w.Key("barriers");
    w.StartArray();
    for (const TzTmxTile* tile : barriers) {
        w.StartArray();
        w.Int(tile->getTileDirct().x);
        w.Int(tile->getTileDirct().y);
        w.Int(tile->getBarrierCount());
        w.EndArray();
    }
    w.EndArray();
    w.Key("eliminateCount");
    w.Int(play.getEliminateCount());
    w.Key("scoreSinceBarrier");
    w.Int(play.getScoreSinceBarrier());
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
    if (a.size() != 2 || !parseIndex(a[0], col) || !parseIndex(a[1], row)) {
        return usage;
    }
    PlayForm* play = runningPlayForm();
    if (play == nullptr || play->getMap() == nullptr) {
        return "no play screen";
    }
    const TzTmxMap* map = play->getMap();
    const int cols = map->getMapTileCountOnX();
    const int rows = map->getMapTileCountOnY();
    tile = col >= 0 && col < cols && row >= 0 && row < rows ? map->getTmxTileByDirect({col, row})
                                                            : nullptr;
    if (tile == nullptr) {
        return "cell (" + a[0] + ", " + a[1] + ") is off the " + std::to_string(cols) + "x" +
               std::to_string(rows) + " board";
    }
    return "";
}

}  // namespace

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
        if (std::string why = findCell(a, tile, "usage: cell COLUMN ROW"); !why.empty()) {
            return why;
        }
        console.tapAt(Console::centreOf(tile));
        return "";
    });
    // `where cell C R`: the point `cell C R` touches, for tools that click the board for real.
    Console::Command named = console.command("where");
    console.addCommand(
        "where", [&console, named](const std::vector<std::string>& a) -> std::string {
            if (a.empty() || a[0] != "cell") {
                return named ? named(a) : "usage: where NAME | where cell COLUMN ROW";
            }
            TzTmxTile* tile = nullptr;
            const std::vector<std::string> cell(a.begin() + 1, a.end());
            if (std::string why = findCell(cell, tile, "usage: where cell COLUMN ROW");
                !why.empty()) {
                return why;
            }
            console.printPoint(Console::centreOf(tile));
            return "";
        });
    console.addStateField("play", [](JsonWriter& w) {
        if (const PlayForm* play = runningPlayForm()) {
            writePlay(w, *play);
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
