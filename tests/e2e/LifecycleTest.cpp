// The app's life through the real program's event pump, driven by the console's `lifecycle`
// command, which queues the SDL events a phone's activity sends.
#include <gtest/gtest.h>

#include <string>

#include "e2e/Run.h"

namespace {

// Assumes a fresh data directory, where a first visit opens the help dialog that Btn_Close shuts.
// A tap that finds no widget makes the exit status 1, so the status checks below also guard this
// walk.
const std::string kToTheBoard =
    "wait 3.2\ntap Btn_Close\nwait 0.5\ntap Panel_Start\nwait 1\ncell 3 4\nwait 0.5\n";

// Five states are compared: before the background, on entering it, after a wait of 2 spent in it,
// on return, and 0.5 later. The second background checks that the steps don't add up: one
// foreground still undoes both.
TEST(Lifecycle, TheBackgroundStopsTheFramesAndTheForegroundRunsThemAgain) {
    const std::string dir = e2e::tempDir();
    const auto r =
        e2e::runBramble({"--headless", "--seed", "5", "--data-dir", dir, "--script", "-"},
                        kToTheBoard +
                            "state\nlifecycle background\nstate\nwait 2\nstate\n"
                            "lifecycle background\nlifecycle foreground\nstate\nwait 0.5\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 5u) << r.out;
    EXPECT_TRUE(s[0]["app"]["foreground"].GetBool());
    EXPECT_FALSE(s[1]["app"]["foreground"].GetBool());
    EXPECT_DOUBLE_EQ(s[2]["t"].GetDouble(), s[1]["t"].GetDouble()) << "no frame ran";
    EXPECT_TRUE(s[3]["app"]["foreground"].GetBool());
    // Asking for 0.4 of the 0.5 waited makes a clock that barely moves fail too.
    EXPECT_GT(s[4]["t"].GetDouble(), s[3]["t"].GetDouble() + 0.4);
    EXPECT_STREQ(s[4]["scene"].GetString(), "game");
}

// No wait or tap stands between the three shots, since game time passing there could change the
// picture and break the byte comparison.
TEST(Lifecycle, ADeviceResetAndLowMemoryRebuildTheSamePicture) {
    const std::string dir = e2e::tempDir();
    const std::string before = dir + "/before.png";
    const std::string reset = dir + "/reset.png";
    const std::string low = dir + "/low.png";
    const auto r = e2e::runBramble(
        {"--headless", "--seed", "5", "--data-dir", dir, "--script", "-"},
        kToTheBoard + "shot " + before + "\nstate\nlifecycle device-reset\nstate\nshot " + reset +
            "\nstate\nlifecycle low-memory\nshot " + low + "\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 4u) << r.out;
    // The baseline for the later counts; the floor of 5 keeps them from matching trivially at
    // zero.
    const unsigned textures = s[0]["app"]["textures"].GetUint();
    EXPECT_GT(textures, 5u);
    // Read before the next shot, because by the state after that shot the textures are back.
    EXPECT_EQ(s[1]["app"]["textures"].GetUint(), 0u) << "every texture destroyed";
    EXPECT_EQ(s[2]["app"]["textures"].GetUint(), textures) << "and every one made again";
    EXPECT_EQ(s[3]["app"]["textures"].GetUint(), textures);
    EXPECT_NE(r.err.find("render device reset: " + std::to_string(textures) + " textures"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("low memory: "), std::string::npos) << r.err;

    const std::string picture = e2e::readFile(before);
    // Without a minimum size, empty reads would compare equal and pass.
    ASSERT_GT(picture.size(), 1000u);
    // A plain == inside EXPECT_TRUE keeps raw PNG bytes out of the failure message.
    EXPECT_TRUE(e2e::readFile(reset) == picture) << "the picture after the reset differs";
    EXPECT_TRUE(e2e::readFile(low) == picture) << "the picture after low memory differs";
}

// An unknown step and a missing one both fail, yet the script runs on: the state after them still
// answers, and the failure shows in the exit status.
TEST(Lifecycle, AnUnknownStepIsRefused) {
    const auto r = e2e::runBramble({"--headless", "--data-dir", e2e::tempDir(), "--script", "-"},
                                   "lifecycle sideways\nlifecycle\nstate\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("usage: lifecycle background|foreground|device-reset|low-memory"),
              std::string::npos)
        << r.out;
    const auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0]["app"]["foreground"].GetBool());
}

}  // namespace
