#pragma once

// Runs the game on the desktop as a phone's platform layer would: options, window or
// headless view, audio, the launch sequence, then the frame loop or the automation console.
// Returns the process exit status.
int runBramble(int argc, const char* const* argv);
