/*
 * Turns lines of text into input, clock changes and reports for the running game. The first word
 * of a line picks a handler from a map, and the text the handler returns decides the outcome:
 * empty is success, anything else is printed as an error. Handlers that press something queue
 * touch or key events on the stage's dispatcher and then run host frames, because a frame is what
 * takes the input in and moves game time on. The state report comes from a separate, ordered list
 * of field writers, joined into one JSON object.
 */
#include "automation/Console.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "automation/AutomationState.h"
#include "automation/SavedKeys.h"
#include "engine/core/Node.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/WallClock.h"
#include "engine/platform/Window.h"
#include "engine/ui/Widget.h"
#include "forms/UIManager.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "util/ScreenMetrics.h"

namespace {

// Any run of whitespace separates words and there is no quoting, so a widget name or file path
// with a space in it arrives as two arguments. A blank line gives an empty list.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

// Succeeds only when the whole word is one finite number, so `5s` and an empty word both fail.
bool parseNumber(const std::string& s, double& out) {
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // The plus is stepped over here so that `clock +30` reads as 30.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    auto [ptr, ec] = perch::parseNumber(begin, end, out);
    // The finite test matters to the callers' range checks: NaN compares false with both limits,
    // so `s < 0 || s > kMaxSeconds` would let it through.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The keys the game reacts to, by the names `key` and `hold key:NAME` take.
struct NamedKey {
    const char* name;
    int code;
};
constexpr NamedKey kKeys[] = {
    {"left", perch::KEY_LEFT},   {"right", perch::KEY_RIGHT}, {"up", perch::KEY_UP},
    {"down", perch::KEY_DOWN},   {"w", perch::KEY_W},         {"a", perch::KEY_A},
    {"s", perch::KEY_S},         {"d", perch::KEY_D},         {"space", perch::KEY_SPACE},
    {"enter", perch::KEY_ENTER}, {"back", perch::KEY_BACK},
};

// Zero stands for an unknown name, and callers test for it, so no entry of the table may have the
// code 0.
int keyByName(const std::string& name) {
    for (const NamedKey& k : kKeys) {
        if (name == k.name) {
            return k.code;
        }
    }
    return 0;
}

// Kept by hand in step with the table above; it only feeds the error texts.
constexpr const char* kKeyNames = "left, right, up, down, w, a, s, d, space, enter, back";

// Longest wait or hold one command may ask for: ten hours of game time.
constexpr double kMaxSeconds = 36000;

// How far from the origin a touch may be asked for, in design points: far off any screen, yet
// well inside what a float holds exactly enough for hit testing.
constexpr double kMaxCoordinate = 1e6;

bool isCoordinate(double v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

perch::EventDispatcher& events() {
    return perch::Stage::current().events();
}

void writeSize(JsonWriter& w, float a, float b) {
    w.StartArray();
    w.Double(a);
    w.Double(b);
    w.EndArray();
}

}  // namespace

// The handlers registered here capture `this`, so the console must stay where it is for as long as
// they can be called. The host and the stream are held by reference and must outlive it.
Console::Console(ConsoleHost& host, std::ostream& out) : host_(host), out_(out) {
    addBuiltins();
}

void Console::addCommand(const std::string& name, Command command) {
    commands_[name] = std::move(command);
}

// Hands out a copy, so a caller can keep the old handler, register a new one under the same name
// and call the old one from inside it.
Console::Command Console::command(const std::string& name) const {
    auto it = commands_.find(name);
    return it != commands_.end() ? it->second : Command();
}

// A replaced field keeps its place in the output; a new one goes to the end. That is why the
// fields sit in a vector and not in a sorted map.
void Console::addStateField(const std::string& name, StateField field) {
    for (auto& [n, f] : fields_) {
        if (n == name) {
            f = std::move(field);
            return;
        }
    }
    fields_.emplace_back(name, std::move(field));
}

bool Console::execute(const std::string& line) {
    auto words = splitWords(line);
    // Reading `words[0][0]` is fine once the list is known not to be empty, as the splitter yields
    // no empty words. A `#` marks a comment only at the start of the first word; later in the line
    // it is an ordinary argument.
    if (words.empty() || words[0][0] == '#') {
        return true;
    }
    const std::string name = words[0];
    words.erase(words.begin());
    std::string error;
    if (auto it = commands_.find(name); it != commands_.end()) {
        // Run from a copy, so a handler that registers a new command under its own name does not
        // destroy itself while running.
        auto command = it->second;
        error = command(words);
    } else {
        error = "unknown command '" + name + "'";
    }
    if (!error.empty()) {
        out_ << "error: " << error << '\n';
    }
    // Flushed after every command, so a program driving the console through a pipe sees the reply
    // before it sends the next line.
    out_.flush();
    return error.empty();
}

int Console::run(std::istream& in) {
    bool failed = false;
    std::string line;
    // The stage and the stop signal are tested before the read, so no further line is taken once
    // the game has ended. A failed command does not stop the script; it only changes the exit
    // status.
    while (!perch::Stage::current().hasEnded() && !perch::StopSignal::requested() &&
           std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!execute(line)) {
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

void Console::advance(double seconds) {
    // Part frames round up: 0.21 s is 12.6 frames and runs 13. The small subtraction keeps a
    // product that lands a hair above a whole number, such as 12.0000000001, from costing an extra
    // frame. Zero seconds run none.
    const int n = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
    for (int i = 0; i < n && !perch::Stage::current().hasEnded(); ++i) {
        host_.frame();
    }
}

void Console::tapAt(perch::Vec2 p) {
    holdTouch(p, 0);
}

// Down, a frame, `seconds` of frames, up, a frame.
void Console::holdTouch(perch::Vec2 p, double seconds) {
    // Press and release each get a frame of their own, so the game sees them apart. A hold of 1 s
    // therefore takes 62 frames, and a tap takes 2.
    events().queueTouch(perch::TouchPhase::Began, 0, p);
    host_.frame();
    advance(seconds);
    // Sent even when the stage ended during the hold, so no touch is left down.
    events().queueTouch(perch::TouchPhase::Ended, 0, p);
    host_.frame();
}

// The same frame pattern as a held touch: a plain `key` press, with zero seconds, takes two
// frames.
void Console::holdKey(int code, double seconds) {
    events().queueKey(true, code);
    host_.frame();
    advance(seconds);
    events().queueKey(false, code);
    host_.frame();
}

void Console::drag(perch::Vec2 from, perch::Vec2 to, double seconds) {
    events().queueTouch(perch::TouchPhase::Began, 0, from);
    host_.frame();
    // One move a frame, the last one on the end point.
    const int n = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
    // From x 100 to 160 in 0.05 s is three frames, with moves to 120, 140 and 160. With zero
    // seconds the loop body is skipped, so `n` never divides as zero, and the touch goes straight
    // from `from` down to `to` up.
    for (int i = 1; i <= n && !perch::Stage::current().hasEnded(); ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        events().queueTouch(perch::TouchPhase::Moved, 0, from + (to - from) * f);
        host_.frame();
    }
    events().queueTouch(perch::TouchPhase::Ended, 0, to);
    host_.frame();
}

// Gives null when no scene is running as well as when nothing matches.
perch::Node* Console::findTopmost(const std::string& name) {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    perch::Node* found = nullptr;
    if (scene != nullptr) {
        // Drawing order: the last match is drawn on top. A list row scrolled out of its list
        // is not drawn where its centre is, so it is not a match.
        scene->walkDrawOrder([&](perch::Node& n) {
            if (n.getName() != name) {
                return;
            }
            // Only widgets can report clipping; a plain node of the right name counts as a match
            // without that test.
            const auto* w = dynamic_cast<const perch::Widget*>(&n);
            if (w == nullptr || !w->isClippedAt(centreOf(&n))) {
                found = &n;
            }
        });
    }
    return found;
}

// The numbers are in the same space that `tap X Y` takes, so a script can feed them back.
void Console::printPoint(perch::Vec2 p) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartObject();
    w.Key("x");
    w.Double(p.x);
    w.Key("y");
    w.Double(p.y);
    w.EndObject();
    out_ << buf.GetString() << '\n';
}

// Half the content size is a point in the node's own space, (40, 20) for a node of 80 by 40; the
// conversion then brings in where the node stands in the scene.
perch::Vec2 Console::centreOf(perch::Node* node) {
    const perch::Size s = node->getContentSize();
    return node->convertToWorldSpace({s.width / 2, s.height / 2});
}

void Console::addBuiltins() {
    addClockCommands();
    addInputCommands();
    addReportCommands();
    addStateFields();
}

// Game time and the wall clock.
void Console::addClockCommands() {
    addCommand("wait", [this](const std::vector<std::string>& a) -> std::string {
        double s = 0;
        // The count is tested first, so `a[0]` is read only when it exists. The other handlers
        // rely on the same order.
        if (a.size() != 1 || !parseNumber(a[0], s) || s < 0 || s > kMaxSeconds) {
            return "usage: wait SECONDS (0 to 36000)";
        }
        advance(s);
        return "";
    });
    addCommand("clock", [](const std::vector<std::string>& a) -> std::string {
        double s = 0;
        // Back as well as forward: a player may set the device clock back.
        if (a.size() != 1 || !parseNumber(a[0], s) || s < -1e9 || s > 1e9 || s != std::floor(s)) {
            return "usage: clock +SECONDS | clock -SECONDS (whole seconds)";
        }
        // Moves the wall clock alone: no frame runs, so game time stands still until a later
        // command runs some.
        perch::WallClock::advance(static_cast<int64_t>(s));
        return "";
    });
}

// A finger or a key, through the same input queue as the player's.
void Console::addInputCommands() {
    addCommand("tap", [this](const std::vector<std::string>& a) -> std::string {
        double x = 0, y = 0;
        // Two numbers are a point. A single word is looked up as a name even when it is a number,
        // and two words that are not both numbers end at the usage text.
        if (a.size() == 2 && parseNumber(a[0], x) && parseNumber(a[1], y)) {
            if (!isCoordinate(x) || !isCoordinate(y)) {
                return "usage: tap X Y (design points, -1000000 to 1000000)";
            }
            tapAt({static_cast<float>(x), static_cast<float>(y)});
            return "";
        }
        if (a.size() != 1) {
            return "usage: tap X Y | tap NAME";
        }
        perch::Node* node = findTopmost(a[0]);
        if (node == nullptr) {
            return "no visible widget named '" + a[0] + "'";
        }
        tapAt(centreOf(node));
        return "";
    });
    addCommand("where", [this](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 1) {
            return "usage: where NAME";
        }
        perch::Node* node = findTopmost(a[0]);
        if (node == nullptr) {
            return "no visible widget named '" + a[0] + "'";
        }
        printPoint(centreOf(node));
        return "";
    });
    addCommand("hold", [this](const std::vector<std::string>& a) -> std::string {
        double s = 0;
        if (a.size() != 2 || !parseNumber(a[1], s) || s < 0 || s > kMaxSeconds) {
            return "usage: hold NAME SECONDS | hold key:KEY SECONDS";
        }
        // `rfind` from position 0 tests for a prefix. A word that starts with `key:` is always
        // taken as a key, never as a widget name, and an unknown key is an error.
        if (a[0].rfind("key:", 0) == 0) {
            const int code = keyByName(a[0].substr(4));
            if (code == 0) {
                return "unknown key '" + a[0].substr(4) + "' (" + kKeyNames + ")";
            }
            holdKey(code, s);
            return "";
        }
        perch::Node* node = findTopmost(a[0]);
        if (node == nullptr) {
            return "no visible widget named '" + a[0] + "'";
        }
        // The centre is worked out once, before the first frame, so the finger stays at that point
        // even if the node moves during the hold.
        holdTouch(centreOf(node), s);
        return "";
    });
    addCommand("drag", [this](const std::vector<std::string>& a) -> std::string {
        double v[5] = {};
        bool ok = a.size() == 5;
        // Stops at the first word that is not a number, and reads nothing when the count is wrong.
        for (size_t i = 0; ok && i < 5; ++i) {
            ok = parseNumber(a[i], v[i]);
        }
        if (!ok || v[4] < 0 || v[4] > kMaxSeconds) {
            return "usage: drag X1 Y1 X2 Y2 SECONDS";
        }
        if (!isCoordinate(v[0]) || !isCoordinate(v[1]) || !isCoordinate(v[2]) ||
            !isCoordinate(v[3])) {
            return "usage: drag X1 Y1 X2 Y2 SECONDS (design points, -1000000 to 1000000)";
        }
        drag({static_cast<float>(v[0]), static_cast<float>(v[1])},
             {static_cast<float>(v[2]), static_cast<float>(v[3])}, v[4]);
        return "";
    });
    addCommand("key", [this](const std::vector<std::string>& a) -> std::string {
        // A wrong count and an unknown name both become 0 and share one usage text.
        const int code = a.size() == 1 ? keyByName(a[0]) : 0;
        if (code == 0) {
            return std::string("usage: key NAME (") + kKeyNames + ")";
        }
        holdKey(code, 0);
        return "";
    });
}

// What the game shows and holds, and the platform stand-in's video switch.
void Console::addReportCommands() {
    addCommand("video", [](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) {
            return "usage: video on|off";
        }
        SupSDK::getInstance()->desktop().setVideoReady(a[0] == "on");
        return "";
    });
    addCommand("shot", [this](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 1) {
            return "usage: shot FILE";
        }
        std::string why;
        // No frame is run first, so a script that wants to see the result of a change must let
        // frames pass before the shot.
        if (!host_.capture(a[0], why)) {
            return "cannot write " + a[0] + ": " + why;
        }
        return "";
    });
    addCommand("cell",
               [](const std::vector<std::string>&) -> std::string { return "not available yet"; });
    addCommand("state", [this](const std::vector<std::string>& a) -> std::string {
        if (!a.empty()) {
            return "usage: state";
        }
        out_ << stateJson() << '\n';
        return "";
    });
}

// The fields of `state`, in the order it prints them.
void Console::addStateFields() {
    // The writers below keep this reference, so they report on the stage that was current when the
    // console was built, and it must live as long as they are used.
    auto& stage = perch::Stage::current();
    // Frames are summed in float steps; microseconds are all a script can mean.
    addStateField("t",
                  [&stage](JsonWriter& w) { w.Double(std::round(stage.getTime() * 1e6) / 1e6); });
    addStateField("scene", [&stage](JsonWriter& w) {
        perch::Scene* s = stage.getRunningScene();
        const std::string n = s != nullptr ? s->getName() : "";
        // A missing scene has the name "" here and so prints as "other", like any scene outside
        // these three.
        w.String(n == "logo" || n == "home" || n == "game" ? n.c_str() : "other");
    });
    addStateField("frame", [&stage](JsonWriter& w) {
        writeSize(w, stage.getFrameSize().width, stage.getFrameSize().height);
    });
    addStateField("design", [&stage](JsonWriter& w) {
        writeSize(w, stage.getWinSize().width, stage.getWinSize().height);
    });
    addStateField("scale", [](JsonWriter& w) { writeSize(w, GAME_SCALE_X, GAME_SCALE_Y); });
    addStateField("density", [](JsonWriter& w) { writeSize(w, GAME_DESTINY_X, GAME_DESTINY_Y); });
    addStateField("forms", [](JsonWriter& w) {
        w.StartArray();
        for (int id : UIManager::formsInRunningScene()) {
            w.Int(id);
        }
        w.EndArray();
    });
    addStateField("saved", [](JsonWriter& w) { writeSavedState(w); });
    addStateField("music", [](JsonWriter& w) {
        const auto& music = AutomationState::get().music;
        if (music) {
            w.Int(*music);
        } else {
            w.Null();
        }
    });
    // Reading this field empties the list, so each report holds the effects noted since the one
    // before, and a second `state` straight after prints `[]`. Other callers of `stateJson` use
    // the list up in the same way.
    addStateField("effects", [](JsonWriter& w) {
        auto& effects = AutomationState::get().effects;
        w.StartArray();
        for (int id : effects) {
            w.Int(id);
        }
        w.EndArray();
        effects.clear();
    });
    addStateField("renderer", [](JsonWriter& w) {
        const perch::Window* view = perch::Application::instance().getView();
        w.String(view != nullptr ? view->rendererName().c_str() : "");
    });
}

// Each writer must put out exactly one value, since its key has just been written; none or two
// would break the object.
std::string Console::stateJson() {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartObject();
    for (auto& [name, field] : fields_) {
        w.Key(name.c_str());
        field(w);
    }
    w.EndObject();
    // The text is copied into the returned string before the buffer goes away.
    return buf.GetString();
}
