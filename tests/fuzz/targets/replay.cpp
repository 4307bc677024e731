// A replay file (--replay, or dropped on the page) as anyone may send it: read whole, or refused
// with a reason.
#include <sstream>
#include <string>

#include "automation/Replay.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(replay) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    replay::Replay r;
    const std::string why = replay::parse(in, r);
    if (why.empty()) {
        // What was read comes back as it is written.
        for (const replay::Event& e : r.events) {
            (void)replay::formatEvent(e);
        }
    }
}
