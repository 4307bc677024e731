/*
 * Records a run to a replay and plays replays back, checking that the game goes the same way. For
 * a recording, pinRecordedRun() fixes the seed and clock, then startRecording() notes the running
 * game's settings and hooks the input and the console. For playback, prepare() moves the file's
 * settings into the options before launch, and a Player feeds the events in by frame number
 * through step(), driven by runHeadless() or by webFrame(). Both sides compare the console's state
 * without its volatile fields. finish() prints the verdict and sets the exit status.
 */
#include "app/ReplayRun.h"

#include <SDL.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/Options.h"
#include "app/Relayout.h"
#include "automation/Console.h"
#include "automation/SavedKeys.h"
#include "config/JsonReader.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/WallClock.h"
#include "engine/platform/Window.h"
#include "engine/runtime/SdlEventPump.h"
#include "engine/text/Label.h"
#include "play/PlayEffects.h"
#include "util/GTools.h"
#include "util/ScreenMetrics.h"

namespace ReplayRun {

namespace {

// The game time webFrame() charges for one step, and the shortest time a pass of the window loop
// should take.
constexpr float kFrame = 1.0f / 60.0f;
// Kept in rising order, as key() moves one place up or down. The usage text in command() repeats
// the list.
constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4, 8, 16, 64};
constexpr int kSpeedCount = sizeof kSpeeds / sizeof kSpeeds[0];

// Empty unless prepare() made a folder of its own. cleanUp() deletes what is named here, so a
// folder given with --data-dir must not be stored in it.
std::filesystem::path& madeDataDir() {
    static std::filesystem::path dir;
    return dir;
}

Player*& currentPlayer() {
    static Player* p = nullptr;
    return p;
}

// Whether the next recorded window run's clock follows game time (the time was not given).
bool& clockFollows() {
    static bool follows = false;
    return follows;
}

// The top-level fields whose values differ between two state objects.
std::string differingFields(const std::string& a, const std::string& b) {
    const auto px = JsonReader::parse(a, nullptr);
    const auto py = JsonReader::parse(b, nullptr);
    if (!px || !py || !px->IsObject() || !py->IsObject()) {
        return "(unreadable)";
    }
    const rapidjson::Document& x = *px;
    const rapidjson::Document& y = *py;
    // For {"score":1,"x":2} against {"score":3,"y":4} this becomes "score, x, y": the first loop
    // finds the changed and the missing fields.
    std::string names;
    auto add = [&](const std::string& n) { names += (names.empty() ? "" : ", ") + n; };
    // By index and name: iterator comparisons are ambiguous to C++20 in this RapidJSON.
    for (rapidjson::SizeType i = 0; i < x.MemberCount(); ++i) {
        const auto& m = x.MemberBegin()[i];
        if (!y.HasMember(m.name) || y[m.name] != m.value) {
            add(m.name.GetString());
        }
    }
    // Adds just the fields the first object lacks, so one that differs is not named twice.
    for (rapidjson::SizeType i = 0; i < y.MemberCount(); ++i) {
        const auto& m = y.MemberBegin()[i];
        if (!x.HasMember(m.name)) {
            add(m.name.GetString());
        }
    }
    return names;
}

int speedKeyWatch(void* data, SDL_Event* e);

}  // namespace

// Returns an empty string on success, else the message to show. It has to run before the game is
// set up from the options, as it replaces many of them.
std::string prepare(Options& o, replay::Replay& loaded) {
    const std::pair<bool, const char*> conflicts[] = {
        {o.seed.has_value(), "--seed"},
        {o.clock.has_value(), "--clock"},
        {!o.lang.empty(), "--lang"},
        {o.width.has_value(), "--size"},
        {o.safeArea.has_value(), "--safe-area"},
        {o.noEffects, "--no-effects"},
        {!o.script.empty(), "--script"},
        {o.autoplay.has_value(), "--autoplay"},
        {o.monkey.has_value(), "--monkey"},
        {!o.record.empty(), "--record"},
        {!o.viewLayout.empty(), "--view-layout"},
    };
    // Has to come before the header is copied into the options below: after that the seed and
    // clock would count as given, and a value the user typed would have been silently replaced.
    for (const auto& [given, name] : conflicts) {
        if (given) {
            return std::string(
                       "--replay takes the run's seed, clock, size, language and input "
                       "from its file; it cannot go with ") +
                   name;
        }
    }
    if (std::string why = replay::load(o.replay, loaded); !why.empty()) {
        return "--replay " + o.replay + ": " + why;
    }
    const replay::Header& h = loaded.header;
    o.seed = h.seed;
    o.clock = h.clock;
    o.width = h.frameWidth;
    o.height = h.frameHeight;
    o.lang = h.lang;
    o.safeArea = h.safeArea;
    o.noEffects = !h.effects;
    if (o.dataDir.empty()) {
        // The recorded run's saves come from the file: the player's own stay untouched.
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::temp_directory_path(ec) /
                                    ("bramble-replay-" + std::to_string(::getpid()));
        // create_directories() returns false for a folder that already exists, so one left behind
        // by an earlier process with the same id has to go first.
        std::filesystem::remove_all(dir, ec);
        if (!std::filesystem::create_directories(dir, ec)) {
            return "--replay: cannot make a folder for the replay's saves in " +
                   dir.parent_path().string();
        }
        // Stored before the exit handler is registered: handlers run in reverse order, so this
        // path, a static built here, is still alive when cleanUp() reads it.
        madeDataDir() = dir;
        o.dataDir = dir.string();
        // After the settings store has closed its file, at the very end.
        std::atexit([] { cleanUp(); });
    }
    return "";
}

// Fills in the seed and clock the user left out, so that the recording can name them. A monkey run
// is left as it is.
void pinRecordedRun(Options& o) {
    const bool headless = o.runsHeadless();
    if (!o.seed && !o.monkey) {
        o.seed = static_cast<uint32_t>(perch::WallClock::now());
    }
    // Has to be worked out before o.clock is filled in below, or the time would look as if the
    // user had given it.
    clockFollows() = !o.clock && !o.monkey && !headless;
    if (!o.clock && !o.monkey) {
        o.clock = perch::WallClock::now();
    }
}

// Takes the settings from the running game and not from the options, so the stage must already
// have its sizes. On failure `why` comes from the recorder, and neither the input filter nor the
// line observer is installed.
bool startRecording(const std::string& path, const Options& o, Console& console, bool headless,
                    std::string& why) {
    replay::Header h;
    h.seed = o.seed.value_or(0);
    h.clock = perch::WallClock::now();
    h.clockFollows = clockFollows() && !headless;
    perch::Stage& stage = perch::Stage::current();
    h.frameWidth = static_cast<int>(stage.getFrameSize().width);
    h.frameHeight = static_cast<int>(stage.getFrameSize().height);
    h.designWidth = stage.getWinSize().width;
    h.designHeight = stage.getWinSize().height;
    h.lang = GTools::getInstance()->isChineseLanguage() ? "zh" : "en";
    h.safeArea = static_cast<int>(std::lround(HUD_SAFE_MARGIN));
    h.effects = PlayEffects::isEnabled();
    h.teaching = PlayEffects::isTeachingGame();
    // Taken before any input is noted: the Player's constructor writes these values back, so
    // playback starts from the same saves.
    h.saved = savedValueTexts();
    // The callback holds a bare pointer, so the console must outlive the recorder's use of it. It
    // leaves out the same fields as Player::comparableState(), without which the digests could not
    // agree.
    Console* c = &console;
    if (!replay::Recorder::start(
            path, h, [c] { return c->stateJson(replay::volatileFields()); }, why)) {
        return false;
    }
    // Used to listen: it returns true for every input, so recording holds nothing back from the
    // game. The recorder is looked up each time, so input after it has gone is passed on without
    // being noted.
    stage.events().setInputFilter([](const perch::QueuedInput& input) {
        if (replay::Recorder* r = replay::Recorder::active()) {
            r->noteInput(input);
        }
        return true;
    });
    Console::setLineObserver([](const std::string& line, bool done, bool ok) {
        if (replay::Recorder* r = replay::Recorder::active()) {
            r->noteLine(line, done, ok);
        }
    });
    return true;
}

// The process id keeps two runs with the same seed apart: seed 7 in process 1234 gives
// "bramble-monkey-7-1234.replay".
std::string monkeyReplayPath(uint32_t seed) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return (dir / ("bramble-monkey-" + std::to_string(seed) + "-" + std::to_string(::getpid()) +
                   ".replay"))
        .string();
}

// Clearing the path makes a second call do nothing, so it may be called early although the exit
// handler calls it too.
void cleanUp() {
    if (!madeDataDir().empty()) {
        std::error_code ec;
        std::filesystem::remove_all(madeDataDir(), ec);
        madeDataDir().clear();
    }
}

// --- the player ------------------------------------------------------------------------------

Player::Player(replay::Replay replay, std::string path, Console& console, Hooks hooks)
    : replay_(std::move(replay)),
      path_(std::move(path)),
      console_(console),
      hooks_(std::move(hooks)) {
    currentPlayer() = this;
    // Counts the inputs alone, not commands, resizes or notes, for the "input N of M" in messages
    // and the status.
    for (const replay::Event& e : replay_.events) {
        inputCount_ += e.kind == replay::Event::Kind::Input ? 1 : 0;
    }
    filterInput();
    // The recorded run's saves, over what the launch wrote into the fresh folder.
    for (const auto& [key, value] : replay_.header.saved) {
        // A value that cannot be written is reported and the rest are still tried; playback goes
        // on.
        if (std::string why = writeSavedValue(key, value); !why.empty()) {
            std::fprintf(stderr, "bramble: replay %s: saved value not taken: %s\n", path_.c_str(),
                         why.c_str());
        }
    }
    PlayEffects::setTeachingGame(replay_.header.teaching);
}

Player::~Player() {
    // The filter captures this player, so it must not stay behind once the player is gone.
    perch::Stage::current().events().setInputFilter(nullptr);
    perch::Stage::current().setOverlay(nullptr);
    // A player created later has already put itself here, and its entry is left alone.
    if (currentPlayer() == this) {
        currentPlayer() = nullptr;
    }
}

void Player::filterInput() {
    // The player's own touches and keys stay out: only the recorded ones reach the game.
    perch::Stage::current().events().setInputFilter(
        [this](const perch::QueuedInput&) { return injecting_; });
}

Player* Player::current() {
    return currentPlayer();
}

// Counts frames across relaunches, as the recorded events do. If the game was relaunched at frame
// 600 and the new stage has counted 20, this gives 620.
uint64_t Player::frameNow() const {
    return base_ + perch::Stage::current().getFrameCount();
}

std::string Player::comparableState() {
    return console_.stateJson(replay::volatileFields());
}

// Carries out one recorded event. parted_ keeps the first difference found and is not overwritten
// by later ones, which would mostly follow from it.
void Player::apply(const replay::Event& e) {
    using Kind = replay::Event::Kind;
    perch::EventDispatcher& events = perch::Stage::current().events();
    switch (e.kind) {
        case Kind::Input:
            ++inputs_;
            // The digest describes the state before this input, so it is compared before the input
            // is queued. Once the run has parted no more digests are worked out.
            if (e.digest && parted_.empty()) {
                if (replay::digestOf(comparableState()) == *e.digest) {
                    lastMatched_ = "input " + std::to_string(inputs_) + " (line " +
                                   std::to_string(e.line) + ")";
                } else {
                    parted_ = "parted from the recording before input " + std::to_string(inputs_) +
                              " of " + std::to_string(inputCount_) + " (line " +
                              std::to_string(e.line) + ": " + replay::formatEvent(e) + ")" +
                              (lastNote_.empty() ? "" : ", after the command '" + lastNote_ + "'") +
                              ": the game's state there is not the recorded one" +
                              (lastMatched_.empty() ? "" : "; it last matched at " + lastMatched_);
                }
            }
            // Opens the filter for this one queue call. Left true, it would let the user's own
            // touches and keys into the game.
            injecting_ = true;
            if (e.input.isKey) {
                events.queueKey(e.input.pressed, e.input.code);
            } else if (e.input.isWheel) {
                events.queueWheel(e.input.point, e.input.notches);
            } else {
                events.queueTouch(e.input.phase, e.input.id, e.input.point);
            }
            injecting_ = false;
            break;
        case Kind::Command:
            console_.execute(e.text);
            break;
        case Kind::Resize:
            if (hooks_.resize) {
                hooks_.resize(e.width, e.height);
            }
            break;
        case Kind::Relaunch:
            // Has to come before the relaunch, while the old stage's frame count can still be
            // read.
            base_ += perch::Stage::current().getFrameCount();
            if (!hooks_.relaunch || !hooks_.relaunch()) {
                if (parted_.empty()) {
                    parted_ =
                        "the game could not be started again at line " + std::to_string(e.line);
                }
            } else {
                // The filter sits on the current stage's event dispatcher, so the relaunched game
                // needs it set again.
                filterInput();
            }
            break;
        case Kind::Note:
            // Kept for the parting message, which names the last command noted before the
            // difference.
            lastNote_ = e.text;
            break;
    }
}

// Plays one frame: the events that are due, then the clock, then the game's update. False means
// the playback is over.
bool Player::step() {
    perch::Stage& stage = perch::Stage::current();
    const auto& events = replay_.events;
    // Events of one frame go in together, in file order, before that frame is updated. With events
    // at frames 10, 10 and 12, the first two are applied at frame 10 and the third waits.
    // frameNow() is asked anew each time because a relaunch changes what it adds up.
    while (next_ < events.size() && events[next_].frame <= frameNow()) {
        apply(events[next_++]);
    }
    if (perch::Stage::current().hasEnded()) {
        return false;
    }
    // With a recorded end frame the game runs on past the last event until that frame; without
    // one, playback ends when the events run out.
    if (next_ >= events.size() && (!replay_.endFrame || frameNow() >= *replay_.endFrame)) {
        return false;
    }
    // Set before the update, so the game reads the time that belongs to this frame.
    if (replay_.header.clockFollows) {
        perch::WallClock::setFixed(replay::followedClock(replay_.header, frameNow()));
    }
    const uint64_t before = frameNow();
    hooks_.update();
    Relayout::onFrame();
    // A stage paused in the background does not move on: a window waits for it to come back.
    return frameNow() != before || !stage.isAnimating();
}

// Safe to call twice: the first call settles the verdict and later ones return at once, so the
// state is printed once.
void Player::finish(std::ostream& out, std::ostream& err) {
    if (finished_) {
        return;
    }
    finished_ = true;
    const std::string now = comparableState();
    // Prints the full state, while the comparison uses `now`, which lacks the volatile fields.
    out << console_.stateJson() << '\n' << std::flush;
    std::string verdict;
    // Events left over mean the game ended too early. That is reported instead of the final state,
    // which could not be expected to match.
    if (next_ < replay_.events.size()) {
        const replay::Event& e = replay_.events[next_];
        verdict = "the game ended at frame " + std::to_string(frameNow()) +
                  ", before the recorded input on line " + std::to_string(e.line) + " (" +
                  replay::formatEvent(e) + ")";
    } else if (replay_.endFrame && now != replay_.endState) {
        verdict = "the final state differs from the recorded one (" +
                  differingFields(now, replay_.endState) + ")";
    }
    // The parting comes first in the message, as the difference at the end is likely its result.
    if (!parted_.empty()) {
        verdict = verdict.empty() ? parted_ : parted_ + "; " + verdict;
    }
    // A recording without an end frame is neither matched nor failed: matched_ stays false, but
    // status_ is not set to 1.
    matched_ = verdict.empty() && replay_.endFrame.has_value();
    if (!verdict.empty()) {
        err << "bramble: replay " << path_ << ": " << verdict << '\n';
        status_ = 1;
    } else if (!replay_.endFrame) {
        err << "bramble: replay " << path_ << ": played its " << inputCount_
            << " inputs; the recording has no final state to check (the run was cut short)\n";
    } else {
        err << "bramble: replay " << path_ << ": the run ended as recorded (" << inputCount_
            << " inputs, " << frameNow() << " frames)\n";
    }
    err.flush();
}

void Player::stopped(std::ostream& out, std::ostream& err) {
    if (finished_) {
        return;
    }
    // Stopped before the end: nothing to check, and nothing parted.
    finished_ = true;
    out << console_.stateJson() << '\n' << std::flush;
    err << "bramble: replay " << path_ << ": stopped at frame " << frameNow() << " of "
        << (replay_.endFrame ? *replay_.endFrame : 0) << '\n'
        << std::flush;
}

int Player::runHeadless(std::ostream& out, std::ostream& err) {
    // Runs without pacing. The stop request is tested before step(), so no further frame is played
    // after one.
    while (!perch::StopSignal::requested() && step() && perch::Stage::current().isAnimating()) {
    }
    if (perch::StopSignal::requested()) {
        stopped(out, err);
    } else {
        finish(out, err);
    }
    return status_;
}

std::string Player::statusJson() const {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartObject();
    w.Key("replay");
    w.String(finished_ ? "done" : paused_ ? "paused" : "playing");
    w.Key("frame");
    w.Uint64(frameNow());
    w.Key("frames");
    // Without an end frame the last event's frame stands in as the total, or 0 when there are no
    // events.
    w.Uint64(replay_.endFrame ? *replay_.endFrame
                              : (replay_.events.empty() ? 0 : replay_.events.back().frame));
    w.Key("inputs");
    w.Uint64(inputs_);
    w.Key("of");
    w.Uint64(inputCount_);
    w.Key("speed");
    w.Double(kSpeeds[speedIndex_]);
    w.Key("matched");
    // Null until the verdict is known, so a reader can tell "not finished" from "did not match".
    if (finished_) {
        w.Bool(matched_);
    } else {
        w.Null();
    }
    w.Key("parted");
    w.String(parted_.c_str());
    w.EndObject();
    return buf.GetString();
}

std::string Player::command(const std::vector<std::string>& a, std::ostream& out) {
    if (a.empty()) {
        out << statusJson() << '\n';
        return "";
    }
    if (a.size() == 1 && (a[0] == "pause" || a[0] == "resume")) {
        paused_ = a[0] == "pause";
        return "";
    }
    if (a.size() == 2 && a[0] == "speed") {
        for (int i = 0; i < kSpeedCount; ++i) {
            char text[16];
            // The argument is compared as text with the "%g" form, so "1" and "0.25" are accepted
            // and "1.0" is not. A speed outside the list falls through to the usage text.
            std::snprintf(text, sizeof text, "%g", kSpeeds[i]);
            if (a[1] == text) {
                speedIndex_ = i;
                return "";
            }
        }
    }
    return "usage: replay | replay pause | replay resume | replay speed "
           "0.25|0.5|1|2|4|8|16|64";
}

void Player::drawOverlay() {
    char text[160];
    const uint64_t total = replay_.endFrame ? *replay_.endFrame : 0;
    const char* what = finished_ ? (matched_ ? "over, as recorded" : "over")
                       : paused_ ? "paused"
                                 : "";
    std::snprintf(text, sizeof text, "replay %s %gx  %llu/%llu  Space %s  -/+ speed", what,
                  kSpeeds[speedIndex_], static_cast<unsigned long long>(frameNow()),
                  static_cast<unsigned long long>(total), paused_ ? "plays" : "pauses");
    if (!overlay_) {
        overlay_ = perch::Label::create(text, PlayEffects::kFont, 15);
        if (!overlay_) {
            return;
        }
        // Anchored at its top left corner, so the position set below keeps it 8 points from both
        // edges: at a design height of 960, y is 952.
        overlay_->setAnchorPoint({0, 1});
        overlay_->setTextColor({255, 255, 255, 255});
        overlay_->enableOutline({0, 0, 0, 255}, 2);
        perch::Stage::current().setOverlay(overlay_);
    }
    // The label is touched just when its words change, although this runs on each display frame.
    if (overlayText_ != text) {
        overlayText_ = text;
        overlay_->setString(text);
    }
    const perch::Size design = perch::Stage::current().getWinSize();
    overlay_->setPosition(8, design.height - 8);
}

void Player::webFrame(double seconds) {
    if (!finished_ && !paused_) {
        // Turns display time into game steps. At speed 4 a pass of 0.02 s adds 0.08 s, which pays
        // for four steps and leaves about 0.013 s for the next pass. A stall of 3 s counts as 0.1
        // s, so playback does not leap ahead after it.
        owed_ += std::min(seconds, 0.1) * kSpeeds[speedIndex_];
        // At most a quarter of a second of game time per display frame.
        for (int i = 0; i < 960 && owed_ >= kFrame; ++i) {
            owed_ -= kFrame;
            if (!step()) {
                finish(std::cout, std::cerr);
                break;
            }
        }
    }
    // Drawn while paused and after the end too, so the picture and the status line stay up.
    drawOverlay();
    perch::Stage::current().draw();
}

int Player::runWindowed(perch::SdlEventPump& pump, std::ostream& out, std::ostream& err) {
    // The window stays the recorded size; the player's resizing changes nothing in the game.
    pump.onResize = nullptr;
    // The watch sees the keys apart from the game's input filter, which keeps them out of the
    // game. It holds a bare pointer to this player and has to be removed with the same two
    // arguments before the player goes.
    SDL_AddEventWatch(speedKeyWatch, this);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // The loop goes on after the replay has finished, so its last picture stays until the user
    // leaves.
    while (!quit_ && pump.pump() && !perch::Stage::current().hasEnded()) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / freq;
        last = now;
        webFrame(dt);
        if (perch::Window* view = perch::Application::instance().getView()) {
            view->present();
        }
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        // Sleeps off the rest of the frame in whole milliseconds: a pass that took 6 ms leaves
        // 10.67 and sleeps 10. webFrame() works from measured time, so the lost fraction does not
        // slow the game.
        if (spent < kFrame) {
            SDL_Delay(static_cast<Uint32>((kFrame - spent) * 1000));
        }
    }
    SDL_DelEventWatch(speedKeyWatch, this);
    // Does nothing when webFrame() has already finished the playback; otherwise it reports the
    // frame that was reached.
    stopped(out, err);
    return status_;
}

void Player::key(int sym) {
    switch (sym) {
        case SDLK_SPACE:
        case SDLK_p:
            paused_ = !paused_;
            break;
        case SDLK_RIGHT:
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            // The index stops at either end of kSpeeds instead of wrapping, so it stays valid for
            // each lookup.
            speedIndex_ = std::min(speedIndex_ + 1, kSpeedCount - 1);
            break;
        case SDLK_LEFT:
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            speedIndex_ = std::max(speedIndex_ - 1, 0);
            break;
        case SDLK_ESCAPE:
        case SDLK_q:
            quit_ = true;
            break;
        default:
            break;
    }
}

namespace {

int speedKeyWatch(void* data, SDL_Event* e) {
    // Key repeats are skipped, or holding Space would flip the pause on and off.
    if (e->type == SDL_KEYDOWN && e->key.repeat == 0) {
        static_cast<Player*>(data)->key(e->key.keysym.sym);
    }
    // SDL ignores what an event watch returns, so this does not decide whether the event goes on.
    return 1;
}

}  // namespace

}  // namespace ReplayRun
