/*
 * Formats a printf-style message into one string and passes it to the installed sink or, when none
 * is set, to standard error.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace perch {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring the length uses up an argument list, so that pass gets a copy and the writing pass
    // keeps the original.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        line.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "[bramble] %s\n", line.c_str());
    }
}

void setLogSink(LogSink s) { sink() = std::move(s); }
void resetLogSink() { sink() = nullptr; }

}  // namespace perch
