#pragma once

#include <functional>
#include <string>

namespace perch {

// One diagnostic line to the engine's log. The format is checked by the compiler.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where log lines go; the default writes them to standard error. Tests capture them here.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
void resetLogSink();

}  // namespace perch
