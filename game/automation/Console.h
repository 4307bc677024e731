#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/Geometry.h"

namespace perch {
class Node;
}

// What the console needs from the program that runs it.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // One frame of 1/60 s: input, timers, actions, drawing.
    virtual void frame() = 0;
    // Writes the current frame as PNG; false with a reason when it cannot.
    virtual bool capture(const std::string& path, std::string& why) = 0;
};

// Passes frames on to another host and counts them: the bot and the monkey measure game time
// by it.
struct CountingHost : ConsoleHost {
    explicit CountingHost(ConsoleHost& inner) : inner(inner) {}
    void frame() override {
        ++frames;
        inner.frame();
    }
    bool capture(const std::string& path, std::string& why) override {
        return inner.capture(path, why);
    }
    ConsoleHost& inner;
    uint64_t frames = 0;
};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The automation console: one command a line, driving the real game through its real input.
class Console {
public:
    // A command gets its arguments and returns an error text, or "" on success.
    using Command = std::function<std::string(const std::vector<std::string>& args)>;
    // A `state` field writes one JSON value.
    using StateField = std::function<void(JsonWriter& w)>;

    Console(ConsoleHost& host, std::ostream& out);

    // Runs one line; false when it failed (an "error: ..." line was printed).
    bool execute(const std::string& line);
    // Runs every line; the exit status: 1 when any command failed, else 0.
    int run(std::istream& in);

    // Later subsystems add commands and state fields (an existing name is replaced).
    void addCommand(const std::string& name, Command command);
    void addStateField(const std::string& name, StateField field);
    // The command of that name, to build on; empty when there is none.
    Command command(const std::string& name) const;
    std::string stateJson();

    // Input helpers, also used by commands that subsystems add.
    void tapAt(perch::Vec2 designPoint);
    // Touch down at `from`, one move a frame along the straight line for `seconds`, touch up at
    // `to`, a frame after each event.
    void drag(perch::Vec2 from, perch::Vec2 to, double seconds);
    // The topmost visible node of that name in the running scene, or null.
    static perch::Node* findTopmost(const std::string& name);
    static perch::Vec2 centreOf(perch::Node* node);
    // Prints `{"x": X, "y": Y}`, a design point, as `where` does.
    void printPoint(perch::Vec2 designPoint);
    void advance(double seconds);

private:
    void addBuiltins();
    void addClockCommands();
    void addInputCommands();
    void addReportCommands();
    void addStateFields();
    void holdTouch(perch::Vec2 designPoint, double seconds);
    void holdKey(int code, double seconds);

    ConsoleHost& host_;
    std::ostream& out_;
    std::map<std::string, Command> commands_;
    std::vector<std::pair<std::string, StateField>> fields_;
};
