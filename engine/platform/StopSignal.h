#pragma once

namespace perch {

// SIGTERM and SIGINT as a request to stop: the handler only records it, and the frame loops and
// the console's input check for it, so a run ends through the same exit path as a normal quit
// (settings flushed and closed). A second signal while stopping ends the process at once.
class StopSignal {
public:
    // Takes over both signals (call before SDL_Init, which would otherwise claim them).
    static void install();
    static bool requested();
    // The signal that asked, or 0.
    static int number();
    // Readable once a stop is requested, so a blocking wait on input can wake for it; -1 before
    // install().
    static int fd();
    // What a stop requested by this signal becomes: the shell's 128 + signal number.
    static int exitStatus() { return 128 + number(); }
    // Records a stop as the handler would (tests).
    static void request(int signal);
    static void reset();
};

}  // namespace perch
