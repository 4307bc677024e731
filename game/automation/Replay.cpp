/*
 * Reads, writes and records a line-based text log of a run: header lines, then events stamped with
 * frame numbers, then an end frame and a final state. Reading goes through parse, which hands each
 * line to a header or event parser; these return an empty string or a reason, and parse adds the
 * line number and stops at the first error. Recording goes through one shared Recorder: start
 * writes the header, the note calls append events as formatEvent spells them, and finish adds the
 * closing two lines. The two sides must agree on keywords, number formats and limits, or a
 * recording can't be read back.
 */
#include "automation/Replay.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "automation/Console.h"
#include "config/JsonReader.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Stage.h"
#include "engine/platform/WallClock.h"

namespace replay {

namespace {

constexpr const char* kMagic = "bramble-replay";

// How far a touch may be from the origin, in design points: as far as the console allows.
constexpr double kMaxCoordinate = 1e6;
// Also keeps followedClock far from overflow: the largest accepted frame number adds under 17
// billion seconds to this.
constexpr int64_t kMaxClock = 95'617'584'000LL;

// The text after the first `n` words.
std::string restAfter(const std::string& line, size_t n) {
    // Skips leading spaces, then a word, `n` times, then the spaces before the remainder. With n =
    // 2, "120 command save K 5" gives "save K 5". Spacing inside the remainder is kept; a line
    // with too few words gives an empty string.
    size_t i = 0;
    for (size_t word = 0; word < n; ++word) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
    }
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    return line.substr(i);
}

// The range is checked in long long before the cast, so a value too big for T is refused instead
// of wrapping. `out` is left untouched on failure.
template <typename T>
bool whole(const std::string& s, long long lo, long long hi, T& out) {
    long long v = 0;
    if (!perch::parseWholeNumber(s, v) || v < lo || v > hi) {
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

bool frameNumber(const std::string& s, uint64_t& out) {
    // Ten years of frames at 60 a second is far below this.
    return whole(s, 0, 1'000'000'000'000LL, out);
}

bool coordinate(const std::string& s, float& out) {
    double v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = perch::parseNumber(s.data(), end, v);
    // The parse must reach the end of the word, so "12x" is refused. NaN needs the isfinite test
    // because both range comparisons are false for it.
    if (ec != std::errc() || ptr != end || !std::isfinite(v) || v < -kMaxCoordinate ||
        v > kMaxCoordinate) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool onOff(const std::string& s, bool& out) {
    if (s != "on" && s != "off") {
        return false;
    }
    out = s == "on";
    return true;
}

// Takes `~` and one to eight lowercase hex digits, which is as much as 32 bits hold, so the shift
// by 16 can't lose digits. "~1f" gives 1 * 16 + 15 = 31.
bool digestWord(const std::string& s, uint32_t& out) {
    if (s.size() < 2 || s.size() > 9 || s[0] != '~') {
        return false;
    }
    uint32_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        }
        if (d < 0) {
            return false;
        }
        v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

constexpr const char* kSizeWanted = "W H in pixels, 1 to 8192 each and 33554432 in all";

bool windowSize(const std::string& a, const std::string& b, int& width, int& height) {
    int w = 0;
    int h = 0;
    // The area has a limit of its own: 8192 x 4096 is exactly 33554432 and passes, while 8192 x
    // 8192 fails though both sides are in range. Neither output changes unless both numbers pass.
    if (!whole(a, 1, kMaxSide, w) || !whole(b, 1, kMaxSide, h) ||
        static_cast<long long>(w) * h > kMaxPixels) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// The index here is the numeric value of perch::TouchPhase: parseEventLine casts it to the enum
// and formatEvent indexes with the enum. Reordering either one alone would swap phases in replays.
constexpr const char* kPhases[] = {"began", "moved", "ended", "cancelled"};

std::string number(float v) {
    char buf[32];
    // Nine significant digits bring every float back exactly.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Reads one line of at most `limit` characters; false at the end. A longer line is an error.
bool readLine(std::istream& in, std::string& line, size_t limit, bool& tooLong) {
    line.clear();
    tooLong = false;
    char c = 0;
    bool any = false;
    // The `\r` of a Windows line ending counts towards the limit, as it is stripped after the
    // loop. On a line that is too long the rest stays unread in the stream, so the caller must
    // give up rather than read on.
    while (in.get(c)) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() >= limit) {
            tooLong = true;
            return true;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Tells a blank line (true, with `line` empty) from the end of the stream (false). A last line
    // without a newline still counts as a line.
    return any;
}

// Returns "" when the line was taken, else the reason without a line number. A failing line may
// leave some of its fields already set, so the header is usable only if parsing succeeds. A
// repeated key overwrites the earlier value, except `saved`, which adds another pair.
std::string parseHeaderLine(const std::vector<std::string>& w, const std::string& line, Header& h) {
    const std::string& key = w[0];
    auto bad = [&](const std::string& want) { return key + " wants " + want; };
    if (key == "seed") {
        return w.size() == 2 && whole(w[1], 0, 4294967295LL, h.seed)
                   ? ""
                   : bad("a whole number from 0 to 4294967295");
    }
    if (key == "clock") {
        if (w.size() != 3 || !whole(w[1], 0, kMaxClock, h.clock) ||
            (w[2] != "still" && w[2] != "follows")) {
            return bad("seconds since the epoch and still or follows");
        }
        h.clockFollows = w[2] == "follows";
        return "";
    }
    if (key == "frame") {
        return w.size() == 3 && windowSize(w[1], w[2], h.frameWidth, h.frameHeight)
                   ? ""
                   : bad(kSizeWanted);
    }
    if (key == "design") {
        return w.size() == 3 && coordinate(w[1], h.designWidth) &&
                       coordinate(w[2], h.designHeight) && h.designWidth >= 1 && h.designHeight >= 1
                   ? ""
                   : bad("W H in design points");
    }
    if (key == "lang") {
        if (w.size() != 2 || (w[1] != "en" && w[1] != "zh")) {
            return bad("en or zh");
        }
        h.lang = w[1];
        return "";
    }
    if (key == "safe-area") {
        return w.size() == 2 && whole(w[1], 0, 200, h.safeArea) ? ""
                                                                : bad("design points, 0 to 200");
    }
    if (key == "effects") {
        return w.size() == 2 && onOff(w[1], h.effects) ? "" : bad("on or off");
    }
    if (key == "teaching") {
        return w.size() == 2 && onOff(w[1], h.teaching) ? "" : bad("on or off");
    }
    if (key == "saved") {
        // Exactly three words, so a value containing a space is refused.
        if (w.size() != 3) {
            return bad("KEY VALUE");
        }
        // Bounds the list on its own, since header lines don't count towards kMaxEvents.
        if (h.saved.size() >= 10000) {
            return "too many saved values";
        }
        h.saved.emplace_back(w[1], w[2]);
        return "";
    }
    (void)line;
    return "unknown line '" + key + "'";
}

std::string parseEventLine(const std::vector<std::string>& w, const std::string& line, Event& e) {
    if (!frameNumber(w[0], e.frame)) {
        return "not a frame number: '" + w[0] + "'";
    }
    if (w.size() < 2) {
        return "a frame with nothing after it";
    }
    const std::string& kind = w[1];
    std::vector<std::string> args(w.begin() + 2, w.end());
    // Removes a trailing digest from `args` so that the count checks after it see just the event's
    // own arguments. It must therefore run first in each condition that uses it. A missing digest
    // is fine and leaves e.digest empty; a malformed one fails the line.
    auto takeDigest = [&]() -> bool {
        if (!args.empty() && args.back()[0] == '~') {
            uint32_t d = 0;
            if (!digestWord(args.back(), d)) {
                return false;
            }
            e.digest = d;
            args.pop_back();
        }
        return true;
    };
    if (kind == "touch") {
        e.kind = Event::Kind::Input;
        if (!takeDigest() || args.size() != 4) {
            return "touch wants PHASE ID X Y [~DIGEST]";
        }
        int phase = -1;
        for (int i = 0; i < 4; ++i) {
            if (args[0] == kPhases[i]) {
                phase = i;
            }
        }
        if (phase < 0) {
            return "touch phase must be began, moved, ended or cancelled, not '" + args[0] + "'";
        }
        e.input.isKey = false;
        e.input.phase = static_cast<perch::TouchPhase>(phase);
        if (!whole(args[1], 0, 1023, e.input.id) || !coordinate(args[2], e.input.point.x) ||
            !coordinate(args[3], e.input.point.y)) {
            return "touch wants an id from 0 to 1023 and design points within 1000000";
        }
        return "";
    }
    if (kind == "key") {
        e.kind = Event::Kind::Input;
        if (!takeDigest() || args.size() != 2 || (args[0] != "down" && args[0] != "up") ||
            !whole(args[1], 0, 65535, e.input.code)) {
            return "key wants down|up CODE [~DIGEST]";
        }
        e.input.isKey = true;
        e.input.pressed = args[0] == "down";
        return "";
    }
    if (kind == "wheel") {
        e.kind = Event::Kind::Input;
        float notches = 0;
        // Notches are parsed as a coordinate, which rules out NaN and infinity, and then held to
        // the tighter limit of 1000 either way.
        if (!takeDigest() || args.size() != 3 || !coordinate(args[0], e.input.point.x) ||
            !coordinate(args[1], e.input.point.y) || !coordinate(args[2], notches) ||
            std::fabs(notches) > 1000) {
            return "wheel wants X Y NOTCHES [~DIGEST] (design points within 1000000, notches "
                   "within 1000)";
        }
        e.input.isWheel = true;
        e.input.notches = notches;
        return "";
    }
    if (kind == "command") {
        e.kind = Event::Kind::Command;
        // Taken from the raw line rather than joined from `args`, so the spacing inside the
        // command survives.
        e.text = restAfter(line, 2);
        // Only what a recording writes: a file from outside runs no other console command.
        if (!isReplayedCommand(e.text)) {
            return "a replay runs only clock, video and save commands, not '" + e.text + "'";
        }
        return "";
    }
    if (kind == "resize") {
        e.kind = Event::Kind::Resize;
        return args.size() == 2 && windowSize(args[0], args[1], e.width, e.height)
                   ? ""
                   : std::string("resize wants ") + kSizeWanted;
    }
    if (kind == "relaunch") {
        e.kind = Event::Kind::Relaunch;
        return args.empty() ? "" : "relaunch takes nothing";
    }
    if (kind == "#") {
        e.kind = Event::Kind::Note;
        e.text = restAfter(line, 2);
        return "";
    }
    return "unknown event '" + kind + "'";
}

}  // namespace

const std::vector<std::string>& volatileFields() {
    // `app` counts the textures made so far, which follows what was drawn: a headless run draws
    // only for a picture, a window every frame.
    static const std::vector<std::string> fields = {"frame",   "density", "renderer",
                                                    "effects", "opened",  "app"};
    return fields;
}

// Used on both sides: the recorder asks it which lines to log as commands, and the parser refuses
// a command it doesn't name. A new replayable command is added here once for both. A line without
// words is not replayed.
bool isReplayedCommand(const std::string& line) {
    const auto w = Console::splitWords(line);
    return !w.empty() && (w[0] == "clock" || w[0] == "video" || w[0] == "save");
}

uint32_t digestOf(const std::string& text) {
    uint32_t h = 2166136261u;
    // The bytes must be unsigned: a signed char above 127 would be sign-extended into the upper
    // bits and give another digest for the same text. The multiplication wraps modulo 2^32, as the
    // hash intends.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string formatEvent(const Event& e) {
    std::string s = std::to_string(e.frame) + " ";
    switch (e.kind) {
        case Event::Kind::Input:
            // A key or a wheel turn is marked by its flag, and an input with neither is a touch.
            // The key flag is tested first. A touch comes out like "120 touch began 0 320 480
            // ~0000001f".
            if (e.input.isKey) {
                s += std::string("key ") + (e.input.pressed ? "down " : "up ") +
                     std::to_string(e.input.code);
            } else if (e.input.isWheel) {
                s += "wheel " + number(e.input.point.x) + " " + number(e.input.point.y) + " " +
                     number(e.input.notches);
            } else {
                s += std::string("touch ") + kPhases[static_cast<int>(e.input.phase)] + " " +
                     std::to_string(e.input.id) + " " + number(e.input.point.x) + " " +
                     number(e.input.point.y);
            }
            if (e.digest) {
                char buf[16];
                // Padded to eight digits, so with the `~` it is nine characters, the longest
                // digestWord accepts.
                std::snprintf(buf, sizeof buf, " ~%08x", static_cast<unsigned>(*e.digest));
                s += buf;
            }
            break;
        case Event::Kind::Command:
            s += "command " + e.text;
            break;
        case Event::Kind::Resize:
            s += "resize " + std::to_string(e.width) + " " + std::to_string(e.height);
            break;
        case Event::Kind::Relaunch:
            s += "relaunch";
            break;
        case Event::Kind::Note:
            s += "# " + e.text;
            break;
    }
    return s;
}

// Moves through three stages: the magic line, header lines until a line starts with a digit, then
// events until `end`, after which just the state line may follow. `out` is reset first but filled
// as lines are read, so after an error it holds a partial replay.
std::string parse(std::istream& in, Replay& out) {
    out = Replay();
    std::string line;
    bool tooLong = false;
    int number = 0;
    size_t bytes = 0;
    // Captures `number` by reference, so each message names the line being read when it is made.
    auto at = [&](const std::string& what) {
        return "line " + std::to_string(number) + ": " + what;
    };

    if (!readLine(in, line, kMaxLine, tooLong) || tooLong) {
        return "not a replay (empty, or no bramble-replay line first)";
    }
    ++number;
    bytes += line.size() + 1;
    {
        const auto w = Console::splitWords(line);
        int version = 0;
        if (w.size() != 2 || w[0] != kMagic || !whole(w[1], 1, 1000000, version)) {
            return "not a replay (the first line is not 'bramble-replay VERSION')";
        }
        // Checked before anything else is read, so a file in a later format gets this message
        // instead of an unknown-line error.
        if (version > kVersion) {
            return "made by a newer version of the game (format " + std::to_string(version) +
                   "; this one reads format " + std::to_string(kVersion) + ")";
        }
    }
    bool inEvents = false;
    bool haveSeed = false, haveClock = false, haveFrame = false, haveDesign = false;
    bool haveLang = false;
    uint64_t lastFrame = 0;
    while (true) {
        // The final state is a whole JSON document on one line, so once `end` has been seen the
        // limit rises from 4096 characters to 1048576.
        const size_t limit = out.endFrame ? kMaxStateLine : kMaxLine;
        if (!readLine(in, line, limit, tooLong)) {
            break;
        }
        ++number;
        if (tooLong) {
            return at("longer than " + std::to_string(limit) + " characters");
        }
        bytes += line.size() + 1;
        // Counted as lines arrive, so an oversized file is abandoned midway, at most about one
        // line past the limit.
        if (bytes > kMaxFileBytes) {
            return "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        }
        if (line.empty()) {
            continue;
        }
        if (out.endFrame) {
            if (!out.endState.empty()) {
                return at("nothing may follow the final state");
            }
            if (line.rfind("state ", 0) != 0) {
                return at("the end wants a 'state JSON' line after it");
            }
            // 6 is the length of "state ", the prefix just checked.
            out.endState = line.substr(6);
            // The game's own hardened reader: bounded depth, no reads past the text.
            const auto d = JsonReader::parse(out.endState, nullptr);
            if (!d || !d->IsObject()) {
                return at("the final state is not a JSON object");
            }
            continue;
        }
        const auto w = Console::splitWords(line);
        if (w.empty()) {
            continue;
        }
        if (w[0] == "end") {
            uint64_t f = 0;
            // The end may share the last event's frame but not come before it.
            if (w.size() != 2 || !frameNumber(w[1], f) || f < lastFrame) {
                return at("end wants the frame the run ended at (not before its last input)");
            }
            out.endFrame = f;
            continue;
        }
        // A first word starting with a digit marks the first event. From then on this branch is
        // closed, so a header key further down is read as an event and refused as not being a
        // frame number.
        if (!inEvents && (w[0][0] < '0' || w[0][0] > '9')) {
            if (std::string why = parseHeaderLine(w, line, out.header); !why.empty()) {
                return at(why);
            }
            haveSeed |= w[0] == "seed";
            haveClock |= w[0] == "clock";
            haveFrame |= w[0] == "frame";
            haveDesign |= w[0] == "design";
            haveLang |= w[0] == "lang";
            continue;
        }
        if (!inEvents) {
            // These five have defaults in Header, so leaving one out would otherwise go unnoticed
            // and replay under different conditions. The remaining header lines are optional and
            // keep their defaults.
            if (!haveSeed || !haveClock || !haveFrame || !haveDesign || !haveLang) {
                return at("the header wants seed, clock, frame, design and lang before inputs");
            }
            inEvents = true;
        }
        if (out.events.size() >= kMaxEvents) {
            return at("more than " + std::to_string(kMaxEvents) + " inputs");
        }
        Event e;
        e.line = number;
        if (std::string why = parseEventLine(w, line, e); !why.empty()) {
            return at(why);
        }
        // Equal frames are allowed: several inputs can arrive in one frame, and the vector keeps
        // them in file order.
        if (e.frame < lastFrame) {
            return at("frame " + std::to_string(e.frame) + " comes after frame " +
                      std::to_string(lastFrame));
        }
        lastFrame = e.frame;
        out.events.push_back(std::move(e));
    }
    // Repeats the header check for a file without events, which never reaches the one in the loop.
    if (!inEvents && !(haveSeed && haveClock && haveFrame && haveDesign && haveLang)) {
        return "the header wants seed, clock, frame, design and lang";
    }
    // A file with no `end` line at all is accepted with endFrame empty, so a recording cut short
    // can still be loaded. Once `end` is there, the state is required.
    if (out.endFrame && out.endState.empty()) {
        return "the end has no final state after it";
    }
    return "";
}

std::string load(const std::string& path, Replay& out) {
    // Binary mode leaves line endings alone on every platform; readLine strips the `\r` itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot read " + path;
    }
    return parse(in, out);
}

// --- recording -------------------------------------------------------------------------------

namespace {
// Owns the one recorder of the process, created empty on first use. Resetting it destroys the
// recorder, which closes its file and invalidates pointers obtained from active().
std::unique_ptr<Recorder>& current() {
    static std::unique_ptr<Recorder> r;
    return r;
}
}  // namespace

Recorder* Recorder::active() {
    return current().get();
}

bool Recorder::start(const std::string& path, const Header& h,
                     std::function<std::string()> comparableState, std::string& why) {
    // The constructor is private, which std::make_unique can't reach, hence the plain new.
    std::unique_ptr<Recorder> r(new Recorder());
    r->out_.open(path, std::ios::binary | std::ios::trunc);
    if (!r->out_) {
        why = "cannot write " + path;
        return false;
    }
    r->path_ = path;
    r->header_ = h;
    r->state_ = std::move(comparableState);
    // These are the keywords and value forms parseHeaderLine reads; change both together. The
    // design size goes through number() because the stream's default of six digits could round it.
    std::ostringstream head;
    head << kMagic << ' ' << kVersion << '\n'
         << "seed " << h.seed << '\n'
         << "clock " << h.clock << (h.clockFollows ? " follows" : " still") << '\n'
         << "frame " << h.frameWidth << ' ' << h.frameHeight << '\n'
         << "design " << number(h.designWidth) << ' ' << number(h.designHeight) << '\n'
         << "lang " << h.lang << '\n'
         << "safe-area " << h.safeArea << '\n'
         << "effects " << (h.effects ? "on" : "off") << '\n'
         << "teaching " << (h.teaching ? "on" : "off") << '\n';
    for (const auto& [key, value] : h.saved) {
        head << "saved " << key << ' ' << value << '\n';
    }
    r->out_ << head.str() << std::flush;
    // Installed last, so when the file can't be opened an earlier recorder stays active. On
    // success it replaces that one.
    current() = std::move(r);
    return true;
}

void Recorder::finish() {
    Recorder* r = active();
    if (r == nullptr) {
        return;
    }
    // The state must come back as a single line, because parse accepts one line after `end`. It is
    // taken before stop() destroys the recorder that holds the callback. Without an active
    // recorder the call does nothing.
    r->out_ << "end " << r->frame() << '\n' << "state " << r->state_() << '\n' << std::flush;
    stop();
}

void Recorder::stop() {
    current().reset();
}

uint64_t Recorder::frame() const {
    return base_ + perch::Stage::current().getFrameCount();
}

void Recorder::write(const Event& e) {
    if (!writing_) {
        return;
    }
    out_ << formatEvent(e) << '\n' << std::flush;
}

// The digest is taken from the state at the moment of the call, so this has to run before the
// input changes the game. It builds the full state text for each input.
void Recorder::noteInput(const perch::QueuedInput& input) {
    Event e;
    e.kind = Event::Kind::Input;
    e.frame = frame();
    e.input = input;
    e.digest = digestOf(state_());
    write(e);
}

// Meant to be called both before a line runs (`done` false) and after it (`done` true), and writes
// at most one event for the pair. "save K 5" is logged as a command on the second call if `ok`; a
// line that isn't replayed becomes a note on the first call, whatever its result.
void Recorder::noteLine(const std::string& line, bool done, bool ok) {
    const bool replayed = isReplayedCommand(line);
    if (done != replayed || (done && !ok)) {
        // A command replayed is written once it worked; any other line, as it starts.
        return;
    }
    Event e;
    e.kind = replayed ? Event::Kind::Command : Event::Kind::Note;
    e.frame = frame();
    // One line, as the console split it.
    for (char c : line) {
        e.text.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    }
    // The 64 characters held back leave room for the frame number and the keyword: at most 20
    // digits plus " command " is 29. The finished line thus stays within the limit parse sets.
    if (e.text.size() > kMaxLine - 64) {
        e.text.resize(kMaxLine - 64);
    }
    write(e);
}

void Recorder::noteResize(int width, int height) {
    Event e;
    e.kind = Event::Kind::Resize;
    e.frame = frame();
    e.width = width;
    e.height = height;
    write(e);
}

void Recorder::noteRelaunch() {
    Event e;
    e.kind = Event::Kind::Relaunch;
    e.frame = frame();
    write(e);
    base_ += perch::Stage::current().getFrameCount();
}

void Recorder::beforeFrame() {
    // With a still clock nothing is touched here, and the wall clock stays as it was set
    // elsewhere.
    if (header_.clockFollows) {
        perch::WallClock::setFixed(followedClock(header_, frame()));
    }
}

// Whole seconds at 60 frames each, rounded down: frame 59 still shows header.clock, frame 60 shows
// one second more, and frame 150 two. It depends just on its arguments, so the same header and
// frame give the same time in a recording and its replay.
int64_t followedClock(const Header& header, uint64_t frame) {
    return header.clock + static_cast<int64_t>(frame / 60);
}

}  // namespace replay
