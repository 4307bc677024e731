// A stop signal ends a monkey run: the stage it ends is not a player quitting, so the game is
// not started again.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <csignal>
#include <sstream>
#include <string>

#include "automation/Monkey.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/WallClock.h"
#include "support/StageFixture.h"

namespace {

// The program's host as far as the signal goes: once a stop is asked for, a frame ends the
// stage instead of running. The stop is asked for after `stopAfter` frames.
class StoppingHost : public ConsoleHost {
public:
    explicit StoppingHost(int signal, uint64_t stopAfter)
        : signal_(signal), stopAfter_(stopAfter) {}
    void frame() override {
        if (perch::StopSignal::requested()) {
            perch::Stage::current().end();
            return;
        }
        perch::Stage::current().update(1.0f / 60.0f);
        if (++frames == stopAfter_) {
            perch::StopSignal::request(signal_);
        }
    }
    bool capture(const std::string&, std::string& why) override {
        why = "no picture here";
        return false;
    }
    uint64_t frames = 0;

private:
    int signal_;
    uint64_t stopAfter_;
};

class MonkeyStop : public testing_support::ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        perch::setLogSink([](const std::string&) {});
        perch::StopSignal::reset();
    }
    void TearDown() override {
        perch::StopSignal::reset();
        perch::WallClock::reset();
        perch::resetLogSink();
        ShippedContentFixture::TearDown();
    }

    // A relaunch as the program makes one: a fresh stage and scene.
    bool relaunch() {
        // The monkey's own back keys may quit the game before the signal; those relaunch.
        if (perch::StopSignal::requested()) {
            ++relaunchesAfterStop;
        }
        stage().reset();
        scene = perch::Scene::create();
        stage().runWithScene(scene);
        return true;
    }

    int relaunchesAfterStop = 0;
};

TEST_F(MonkeyStop, SigtermAndSigintEndTheRunWithoutARelaunch) {
    const struct {
        int signal;
        uint64_t stopAfter;  // frames before the signal
    } cases[] = {{SIGTERM, 1}, {SIGTERM, 600}, {SIGINT, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + " after " + std::to_string(c.stopAfter));
        perch::StopSignal::reset();
        relaunchesAfterStop = 0;
        StoppingHost host(c.signal, c.stopAfter);
        Monkey monkey(host, 7, [this] { return relaunch(); });
        std::ostringstream out;
        EXPECT_EQ(monkey.run(120, out), 1) << "stopped short of its time";
        EXPECT_EQ(relaunchesAfterStop, 0);
        EXPECT_EQ(host.frames, c.stopAfter) << "no frame runs once the stop is asked for";

        rapidjson::Document summary;
        summary.Parse(out.str().c_str());
        ASSERT_TRUE(summary.IsObject()) << out.str();
        EXPECT_STREQ(summary["monkey"].GetString(), "stopped");
        EXPECT_EQ(summary["seed"].GetUint(), 7u);
        EXPECT_EQ(summary["relaunches"].GetInt(), monkey.summary().relaunches);
        // The frame that found the stop is counted, though nothing ran in it, and so may one
        // more of the command under way (a tap's release), depending on which command the
        // monkey was running when the signal came (the arm64 build's run meets a two-frame one).
        const double seconds = summary["seconds"].GetDouble();
        EXPECT_GE(seconds, static_cast<double>(c.stopAfter + 1) / 60 - 0.002);
        EXPECT_LE(seconds, static_cast<double>(c.stopAfter + 2) / 60 + 0.002);
        EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << "one line";
    }
}

// A player's quit is still followed by a relaunch, and the run still goes to its end.
TEST_F(MonkeyStop, AQuitWithoutASignalIsRelaunched) {
    StoppingHost host(SIGTERM, 0);
    Monkey monkey(host, 7, [this] { return relaunch(); });
    stage().end();
    std::ostringstream out;
    EXPECT_EQ(monkey.run(2, out), 0) << out.str();
    EXPECT_GE(monkey.summary().relaunches, 1);
    EXPECT_NE(out.str().find("\"monkey\":\"done\""), std::string::npos) << out.str();
}

}  // namespace
