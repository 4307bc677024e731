// The replay file's lines: what the recorder writes, the reader takes back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "automation/Replay.h"

namespace {

// The lines that stand before the events. The test below reads most of these values back, and the
// closing newline lets event lines be appended directly.
const std::string kHead =
    "bramble-replay 1\nseed 7\nclock 1767225600 follows\nframe 640 960\ndesign 640 960\n"
    "lang zh\nsafe-area 12\neffects off\nteaching on\nsaved SAVE_ID_INT_DIAMOND 5\n";

TEST(ReplayFormat, EveryEventComesBackAsItWasWritten) {
    using Kind = replay::Event::Kind;
    std::vector<replay::Event> events;
    // The digest's product is taken in 64 bits and cut to 32, so frame 3 gives 3668339987 and
    // frame 0 gives 0.
    auto touch = [&](perch::TouchPhase phase, float x, float y, uint64_t frame) {
        replay::Event e;
        e.frame = frame;
        e.input.phase = phase;
        e.input.point = {x, y};
        e.digest = static_cast<uint32_t>(frame * 2654435761u);
        events.push_back(e);
    };
    // Floats that a short decimal would not bring back.
    touch(perch::TouchPhase::Began, 0.1f, 1.0f / 3.0f, 0);
    touch(perch::TouchPhase::Moved, -999999.94f, 1e-7f, 0);
    // The largest float below 320, about 319.99997; written with six digits it would read back as
    // 320.
    touch(perch::TouchPhase::Ended, std::nextafter(320.0f, 0.0f), 480.0f, 3);
    touch(perch::TouchPhase::Cancelled, 0, 0, 3);
    // The reference holds only until the next event is added, as a growing vector may move its
    // elements, so each event is filled in before that.
    auto add = [&](Kind kind, uint64_t frame) -> replay::Event& {
        replay::Event& e = events.emplace_back();
        e.kind = kind;
        e.frame = frame;
        return e;
    };
    replay::Event& key = add(Kind::Input, 9);
    key.input.isKey = true;
    key.input.pressed = true;
    key.input.code = 20;
    add(Kind::Command, 9).text = "save SAVE_ID_INT_DIAMOND 40";
    replay::Event& resize = add(Kind::Resize, 10);
    resize.width = 480;
    resize.height = 960;
    add(Kind::Note, 11).text = "tap  Btn_Start ~00000000 # not a digest";
    // Past 2147483647, the largest signed 32-bit number, so the frame needs a wider type on the
    // way back.
    add(Kind::Relaunch, 4000000000ull);

    std::string text = kHead;
    for (const auto& e : events) {
        // Event lines end in CR LF while the header and the tail end in LF alone: the reader must
        // take both and keep the CR out of a note's text.
        text += replay::formatEvent(e) + "\r\n";
    }
    text += "end 4000000001\nstate {\"t\":1.5}\n";
    std::istringstream in(text);
    replay::Replay r;
    ASSERT_EQ(replay::parse(in, r), "");
    EXPECT_EQ(r.header.seed, 7u);
    EXPECT_TRUE(r.header.clockFollows);
    EXPECT_EQ(r.header.lang, "zh");
    EXPECT_EQ(r.header.safeArea, 12);
    EXPECT_FALSE(r.header.effects);
    EXPECT_TRUE(r.header.teaching);
    ASSERT_EQ(r.header.saved.size(), 1u);
    ASSERT_EQ(r.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(replay::formatEvent(events[i]));
        const replay::Event& a = events[i];
        const replay::Event& b = r.events[i];
        // Equal lines alone would prove too little, since digits lost in writing would be missing
        // on both sides. The fields below are therefore compared one by one, the floats without
        // tolerance.
        EXPECT_EQ(replay::formatEvent(b), replay::formatEvent(a));
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.frame, a.frame);
        EXPECT_EQ(b.input.point.x, a.input.point.x);
        EXPECT_EQ(b.input.point.y, a.input.point.y);
        EXPECT_EQ(b.input.phase, a.input.phase);
        EXPECT_EQ(b.digest, a.digest);
    }
    EXPECT_EQ(r.events[7].text, "tap  Btn_Start ~00000000 # not a digest");
    ASSERT_TRUE(r.endFrame.has_value());
    EXPECT_EQ(*r.endFrame, 4000000001ull);
    EXPECT_EQ(r.endState, "{\"t\":1.5}");
}

TEST(ReplayFormat, OnlyTheCommandsARecordingWritesAreReplayed) {
    // The whole first word decides: "clock +5" is replayed and "clockwork" is not. An empty line
    // is refused.
    const std::pair<const char*, bool> cases[] = {
        {"clock +5", true},    {"video on", true},    {"save KEY 1", true},
        {"tap 1 2", false},    {"shot x.png", false}, {"bot 3", false},
        {"resize 1 1", false}, {"", false},           {"clockwork", false},
    };
    for (const auto& [line, replayed] : cases) {
        EXPECT_EQ(replay::isReplayedCommand(line), replayed) << line;
    }
}

}  // namespace
