/*
 * Plays the game with random commands from a seeded generator and stops at the first broken rule.
 * Each round draws a command, logs it, arms an alarm, runs it through a private console, disarms
 * the alarm, moves the wall clock on to match game time, then checks the invariants and notes what
 * is on screen. Game time is the host's frame count at 60 frames a second. The alarm's report is
 * written before the alarm is armed, because a signal handler can do little more than write bytes
 * and exit.
 */
#include "automation/Monkey.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "automation/NavAutomation.h"
#include "automation/PlayAutomation.h"
#include "automation/RewardAutomation.h"
#include "automation/SettingsAutomation.h"
#include "automation/ShopAutomation.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/WallClock.h"
#include "engine/ui/Widget.h"
#include "forms/UIManager.h"
#include "play/PlayForm.h"
#include "rules/Rules.h"
#include "save/SaveManage.h"

namespace {

// What the watchdog prints when an event does not come back: prepared before each event, so
// the signal handler only writes it out.
char gHangReport[1024];
// Bytes of the report in use; the buffer holds no terminating zero, so the handler relies on this
// count.
size_t gHangReportSize = 0;

// Runs as a signal handler, so it calls just write and _exit, which are allowed there. _exit skips
// destructors and stream flushing, which could block on whatever is stuck. The exit code 1 is the
// one a violation gives too.
extern "C" void onNoAnswer(int) {
    ssize_t ignored = ::write(STDOUT_FILENO, gHangReport, gHangReportSize);
    (void)ignored;
    ::_exit(1);
}

// Widgets a finger could meet now: visible, taking touches, named, on screen.
std::vector<std::string> touchableWidgets() {
    std::vector<std::string> names;
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    // With no scene the list is empty, and nextCommand taps a random point instead.
    if (scene == nullptr) {
        return names;
    }
    scene->walkDrawOrder([&](perch::Node& n) {
        auto* w = dynamic_cast<perch::Widget*>(&n);
        if (w != nullptr && w->isTouchEnabled() && !w->getName().empty()) {
            names.push_back(w->getName());
        }
    });
    // Sorting makes the list independent of draw order and puts equal names side by side, which
    // std::unique needs. Names B, A, B become A, B, so a name shared by several widgets is drawn
    // no more often than another.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Two decimals, so the text that runs is exactly the text in the log: 0.1234 is run as 0.12, not
// merely logged so.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// The console is built on host_ and quiet_, so both must stay declared before it in the class.
// quiet_ has no stream buffer and swallows what the console prints, leaving the output stream to
// the monkey's own JSON lines. The bot's commands are not registered here.
Monkey::Monkey(ConsoleHost& host, uint32_t seed, std::function<bool()> relaunch)
    : host_(host),
      console_(host_, quiet_),
      seed_(seed),
      rng_(seed),
      relaunch_(std::move(relaunch)) {
    registerPlayAutomation(console_);
    registerNavAutomation(console_);
    registerRewardAutomation(console_);
    registerSettingsAutomation(console_);
    registerShopAutomation(console_);
}

// The result is at least lo and below hi. Each draw moves rng_ on, so adding or dropping one
// changes all later commands of the same seed.
double Monkey::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

// Gives 0 to n - 1. n must be at least 1: with 0 the range would be 0 to -1, which the
// distribution does not allow, so callers guard against empty lists.
int Monkey::pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng_);
}

// One roll from 0 to 99 is held against rising limits, so each kind's share is the gap between its
// limit and the one before: 30 widget taps, 25 board cells, 10 taps anywhere, 8 drags, 5 holds, 6
// back keys, 8 waits, 4 clock jumps and 4 video switches. A roll of 60 passes 30 and 55 and stops
// at 65, a tap anywhere. Moving one limit also changes the share of the next kind.
std::string Monkey::nextCommand() {
    const perch::Size design = perch::Stage::current().getWinSize();
    auto anyX = [&] { return number(uniform(0, design.width)); };
    auto anyY = [&] { return number(uniform(0, design.height)); };
    // Weights: most of a player's input is taps on what the screen offers and moves on the board.
    const int roll = pick(100);
    if (roll < 30) {
        const auto names = touchableWidgets();
        if (!names.empty()) {
            return "tap " + names[static_cast<size_t>(pick(static_cast<int>(names.size())))];
        }
        return "tap " + anyX() + " " + anyY();
    }
    if (roll < 55) {
        if (const PlayForm* play = runningPlayForm()) {
            // A neighbour of the bird (legal or not), now and then any cell.
            static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            int c = play->getBirdColumn();
            int r = play->getBirdRow();
            // One time in ten any cell of the board is chosen. The max keeps pick within its rule
            // when the map reports no columns or rows.
            if (pick(10) == 0 && play->getMap() != nullptr) {
                c = pick(std::max(1, play->getMap()->getMapTileCountOnX()));
                r = pick(std::max(1, play->getMap()->getMapTileCountOnY()));
            } else {
                // From a bird at (3, 4) the step {0, -1} gives cell (3, 3). At column 0 the step
                // {-1, 0} gives column -1, which the cell command refuses with a message; that is
                // not counted as a violation.
                const auto& step = kSteps[pick(4)];
                c += step[0];
                r += step[1];
            }
            return "cell " + std::to_string(c) + " " + std::to_string(r);
        }
        return "tap " + anyX() + " " + anyY();
    }
    if (roll < 65) {
        return "tap " + anyX() + " " + anyY();
    }
    if (roll < 73) {
        return "drag " + anyX() + " " + anyY() + " " + anyX() + " " + anyY() + " " +
               number(uniform(0.02, 1.0));
    }
    if (roll < 78) {
        return "hold Btn_Engry " + number(uniform(0.1, 4.0));
    }
    if (roll < 84) {
        return "key back";
    }
    if (roll < 92) {
        // One wait in eight may last up to 35 seconds, the others up to 2.
        return "wait " + number(uniform(0.0, pick(8) == 0 ? 35.0 : 2.0));
    }
    if (roll < 96) {
        // From a second to past the next day's sign-in, and now and then back, as a player
        // who sets the device clock back.
        static constexpr const char* kJumps[] = {"+1",     "+29",     "+31", "+3600", "+86399",
                                                 "+86401", "+200000", "-60", "-86400"};
        // The 9 must match the length of kJumps: a larger number would read past the array, a
        // smaller one would leave the last jumps out.
        return std::string("clock ") + kJumps[pick(9)];
    }
    return pick(2) == 0 ? "video on" : "video off";
}

// Returns the first broken rule only, going from the scene to the forms, the balance and then the
// board. The wording matters in one place: run looks for "open twice" in the text to decide
// whether to wait and check again.
std::string Monkey::checkInvariants() {
    perch::Stage& stage = perch::Stage::current();
    perch::Scene* scene = stage.getRunningScene();
    if (scene == nullptr) {
        return "no running scene";
    }
    if (!scene->isRunning()) {
        return "the running scene '" + scene->getName() + "' is not running";
    }
    const std::vector<int> forms = UIManager::formsInRunningScene();
    std::vector<int> sorted = forms;
    std::sort(sorted.begin(), sorted.end());
    // In the sorted copy two equal ids are neighbours: 5, 2, 5 becomes 2, 5, 5, and form 5 is
    // reported.
    if (auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
        return "form " + std::to_string(*twice) + " is open twice";
    }
    const int balance = SaveManage::getInstance()->getIntSave(SAVE_ID_INT_DIAMOND, 0);
    if (balance < 0) {
        return "diamond balance " + std::to_string(balance) + " is negative";
    }
    if (const PlayForm* play = runningPlayForm()) {
        if (play->getScore() < 0) {
            return "score " + std::to_string(play->getScore()) + " is negative";
        }
        // Both ends are allowed: 0 and kMaxEnergy pass.
        if (play->getEnergy() < 0 || play->getEnergy() > rules::kMaxEnergy) {
            return "energy " + std::to_string(play->getEnergy()) + " is outside 0 to " +
                   std::to_string(rules::kMaxEnergy);
        }
        if (play->getStepTiles().size() > static_cast<size_t>(rules::kMaxSteps)) {
            return std::to_string(play->getStepTiles().size()) + " footprints (at most " +
                   std::to_string(rules::kMaxSteps) + ")";
        }
        // A play screen without a map skips the board checks, including the one on the bird, as
        // there is no size to hold positions against.
        if (const TzTmxMap* map = play->getMap()) {
            const int cols = map->getMapTileCountOnX();
            const int rows = map->getMapTileCountOnY();
            // Comes before the tile loop so that an empty board is named as such, rather than as a
            // tile off the board.
            if (cols <= 0 || rows <= 0) {
                return "the board is empty";
            }
            for (const auto& tile : map->getTiles()) {
                const int colour = tile->getTileColor();
                const auto at = tile->getTileDirct();
                const std::string where =
                    "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
                if (colour < 0 || colour > 3) {
                    return "tile " + where + " has colour " + std::to_string(colour);
                }
                // Positions count from 0, so on a board 7 columns wide, columns 0 to 6 pass and 7
                // is reported.
                if (at.x < 0 || at.x >= cols || at.y < 0 || at.y >= rows) {
                    return "tile " + where + " is off the board";
                }
                if (tile->getBarrierCount() < 0) {
                    return "tile " + where + " has a negative barrier count";
                }
            }
            const int bc = play->getBirdColumn();
            const int br = play->getBirdRow();
            if (bc < 0 || bc >= cols || br < 0 || br >= rows) {
                return "the bird stands off the board at (" + std::to_string(bc) + ", " +
                       std::to_string(br) + ")";
            }
        }
    }
    return "";
}

// Adds what is on screen to the summary. It runs once at the start and then after each event that
// passes its checks and leaves the stage going, so a form that opens and closes within one command
// is not seen.
void Monkey::observe() {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    if (scene != nullptr) {
        const std::string& n = scene->getName();
        // Scenes without a name all share the one entry "other".
        summary_.scenes.insert(n.empty() ? "other" : n);
    }
    for (int id : UIManager::formsInRunningScene()) {
        summary_.forms.insert(id);
    }
    const bool shown = runningGameOver() != nullptr;
    // Counts only the change from hidden to shown: a dialog that stays up over five events is one
    // game, not five.
    if (shown && !gameOverShown_) {
        ++summary_.games;
    }
    gameOverShown_ = shown;
}

// Builds the one JSON line used for a violation and, ahead of time, for a hang. The seed and the
// starting clock are in it because a repeat of the run needs both.
std::string Monkey::report(const std::string& command, const std::string& broke) const {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("monkey");
    w.String("violation");
    w.Key("seed");
    w.Uint(seed_);
    w.Key("clock");
    w.Int64(clockStart_);
    w.Key("event");
    w.Uint64(summary_.events);
    w.Key("command");
    w.String(command.c_str());
    w.Key("t");
    // Rounded to milliseconds: 12.34567 is written as 12.346.
    w.Double(std::round(summary_.seconds * 1000) / 1000);
    w.Key("broke");
    w.String(broke.c_str());
    w.Key("before");
    w.StartArray();
    // Compares addresses first, so only the newest entry can be left out; an earlier command with
    // the same text stays in the list. With no commands yet the loop does not run, and back() is
    // not called on an empty deque.
    for (const auto& c : recent_) {
        // The command itself is reported on its own (a relaunch follows its last command).
        if (&c != &recent_.back() || c != command) {
            w.String(c.c_str());
        }
    }
    w.EndArray();
    w.EndObject();
    return std::string(buf.GetString()) + "\n";
}

// Prepares what the watchdog prints if the next step does not come back, then arms it.
void Monkey::armWatchdog(const std::string& command) {
    const std::string hang =
        report(command, "no answer within " + std::to_string(kAnswerSeconds) + " s");
    // A report longer than the buffer is cut at 1024 bytes. The alarm is set last, so the handler
    // cannot find the text half copied.
    gHangReportSize = std::min(hang.size(), sizeof gHangReport);
    std::memcpy(gHangReport, hang.data(), gHangReportSize);
    alarm(kAnswerSeconds);
}

// Both sets are ordered, so scenes and forms are listed sorted, not in the order they were
// visited.
std::string Monkey::summaryLine(const char* outcome) const {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("monkey");
    w.String(outcome);
    w.Key("seed");
    w.Uint(seed_);
    w.Key("clock");
    w.Int64(clockStart_);
    w.Key("seconds");
    w.Double(std::round(summary_.seconds * 1000) / 1000);
    w.Key("events");
    w.Uint64(summary_.events);
    // Screens visited: the scenes and the forms (screens and dialogs) seen, each counted once.
    w.Key("screens");
    w.Uint64(summary_.scenes.size() + summary_.forms.size());
    w.Key("scenes");
    w.StartArray();
    for (const auto& s : summary_.scenes) {
        w.String(s.c_str());
    }
    w.EndArray();
    w.Key("forms");
    w.StartArray();
    for (int id : summary_.forms) {
        w.Int(id);
    }
    w.EndArray();
    w.Key("games");
    w.Int(summary_.games);
    w.Key("relaunches");
    w.Int(summary_.relaunches);
    w.EndObject();
    return std::string(buf.GetString()) + "\n";
}

// Loops until the frame count reaches the wanted game time. The time is looked at between events,
// so a long wait can carry the run past it. Every way out restores the earlier SIGALRM handler
// before it writes its line, and only reaching the full time returns 0.
int Monkey::run(double seconds, std::ostream& out) {
    struct sigaction action {};
    action.sa_handler = onNoAnswer;
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    // The alarm is cancelled before the old handler returns, as SIGALRM's default action would
    // kill the program.
    auto stopWatchdog = [&] {
        alarm(0);
        sigaction(SIGALRM, &previous, nullptr);
    };

    clockStart_ = perch::WallClock::now();
    observe();
    // Checks the game as it was launched, before any input, so a bad start is not blamed on the
    // first command.
    if (std::string broke = checkInvariants(); !broke.empty()) {
        stopWatchdog();
        out << report("(launch)", broke) << std::flush;
        return 1;
    }
    while (static_cast<double>(host_.frames) / 60.0 < seconds) {
        // A stop signal ends the stage as a quit does, but nobody is starting the game again:
        // the run ends here, as the console's and the bot's do.
        if (perch::StopSignal::requested()) {
            stopWatchdog();
            out << summaryLine("stopped") << std::flush;
            return 1;
        }
        perch::Stage& stage = perch::Stage::current();
        if (stage.hasEnded()) {
            // The player confirmed quitting; a player would start the game again.
            armWatchdog("(relaunch)");
            // An empty relaunch_ counts as a failed relaunch and ends the run.
            const bool relaunched = relaunch_ && relaunch_();
            alarm(0);
            if (!relaunched) {
                stopWatchdog();
                out << report("(relaunch)", "the game could not be started again") << std::flush;
                return 1;
            }
            ++summary_.relaunches;
            // The new game starts with no dialog noted, so its first game over is counted.
            gameOverShown_ = false;
            if (log_ != nullptr) {
                *log_ << "# relaunch\n";
            }
            // Back to the top without counting an event; the time and the stop signal are checked
            // again first.
            continue;
        }
        const std::string command = nextCommand();
        ++summary_.events;
        recent_.push_back(command);
        // Keeps the newest 12 commands: the thirteenth pushes out the first.
        if (recent_.size() > 12) {
            recent_.pop_front();
        }
        // Written and flushed before the command runs, so if it hangs, the log already ends with
        // it.
        if (log_ != nullptr) {
            *log_ << command << '\n' << std::flush;
        }
        armWatchdog(command);

        const uint64_t before = host_.frames;
        console_.execute(command);
        summary_.seconds = static_cast<double>(host_.frames) / 60.0;
        alarm(0);

        // The wall clock stands still but for what we do to it: it follows game time, as a
        // phone's does, through the console so the log replays it too.
        if (const auto whole = static_cast<int64_t>(host_.frames / 60); whole > clockMoved_) {
            // Worked out from the total frame count, so part seconds are not lost: at 185 frames
            // whole is 3, and if the clock has been moved by 1 so far, the command is "clock +2".
            // The other 5 frames count towards the next second.
            const std::string follow = "clock +" + std::to_string(whole - clockMoved_);
            clockMoved_ = whole;
            if (log_ != nullptr) {
                *log_ << follow << '\n' << std::flush;
            }
            console_.execute(follow);
        }

        std::string broke;
        // A command may have ended the stage; the checks are then skipped and the next round
        // relaunches the game.
        if (!stage.hasEnded()) {
            broke = checkInvariants();
            // A dialog closing (a 0.3 s animation) may meet its successor opening: two of a kind
            // for a moment. Stacked means both are still there once the animation is over.
            if (broke.find("open twice") != std::string::npos) {
                const std::string settle = "wait 0.5";
                if (log_ != nullptr) {
                    *log_ << settle << '\n' << std::flush;
                }
                console_.execute(settle);
                summary_.seconds = static_cast<double>(host_.frames) / 60.0;
                // The second check covers every rule, not just the doubled form, so its answer
                // replaces the first one.
                broke = stage.hasEnded() ? "" : checkInvariants();
            }
            // Every input command lets at least one frame pass; one that did not, stalled.
            if (broke.empty() && host_.frames == before && command.rfind("tap ", 0) == 0) {
                // Only taps are held to this, since a cell command off the board is refused before
                // any frame passes.
                broke = "a tap passed no frame";
            }
        }
        if (!broke.empty()) {
            stopWatchdog();
            out << report(command, broke) << std::flush;
            return 1;
        }
        if (!stage.hasEnded()) {
            observe();
        }
    }
    stopWatchdog();
    out << summaryLine("done") << std::flush;
    return 0;
}

int runMonkey(ConsoleHost& host, double seconds, uint32_t seed, std::function<bool()> relaunch,
              std::ostream& out, std::ostream* log) {
    Monkey monkey(host, seed, std::move(relaunch));
    // Set before run, so the log holds the first command too; a null log means none is kept.
    monkey.setLog(log);
    return monkey.run(seconds, out);
}
