// bramble-gesture [--rotate]: one stroke a line on standard input ("x,y x,y ...", view
// coordinates, y down), one JSON line on standard output with the recogniser's answer, so a
// designer can try strokes and templates without a phone.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/NumberParser.h"
#include "gesture/GeometricRecognizer.h"

namespace {

constexpr const char* kUsage = "usage: bramble-gesture [--rotate] < strokes\n";
// Far more than any finger draws; beyond it a line is refused rather than ground through.
constexpr size_t kMaxPoints = 100000;
// Room for kMaxPoints points with long numbers; the rest of a longer line is skipped unread.
constexpr size_t kMaxLineBytes = 16u << 20;

struct ParsedLine {
    FingerRecognizer::Path2D points;
    std::string error;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the well-formed UTF-8 character at the start of `s`, or 0 when the bytes there
// are not one (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
size_t utf8CharLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) {
        return 1;
    }
    size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < n || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < n; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return n;
}

// A short quotation of what could not be read: at most kMax characters, never cut inside one,
// and bytes that are not UTF-8 shown as U+FFFD, so the answer stays valid JSON text.
std::string quote(std::string_view text) {
    constexpr size_t kMax = 24;
    std::string out;
    size_t chars = 0;
    size_t pos = 0;
    while (pos < text.size() && chars < kMax) {
        const size_t n = utf8CharLength(text.substr(pos));
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text.substr(pos, n));
            pos += n;
        }
        ++chars;
    }
    if (pos < text.size()) {
        out += "...";
    }
    return "'" + out + "'";
}

// Numbers separated by blanks and/or one comma, taken two by two as x and y.
ParsedLine parseStroke(std::string_view line) {
    ParsedLine parsed;
    size_t pos = 0;
    size_t count = 0;  // numbers read
    double x = 0;
    bool commaPending = false;
    while (true) {
        while (pos < line.size() && isSpace(line[pos])) {
            ++pos;
        }
        if (pos < line.size() && line[pos] == ',') {
            if (commaPending || count == 0) {
                parsed.error =
                    "a comma without a number before it at column " + std::to_string(pos + 1);
                return parsed;
            }
            commaPending = true;
            ++pos;
            continue;
        }
        if (pos >= line.size()) {
            break;
        }
        size_t end = pos;
        while (end < line.size() && !isSpace(line[end]) && line[end] != ',') {
            ++end;
        }
        const std::string_view token = line.substr(pos, end - pos);
        double value = 0;
        const char* first = token.data();
        const char* last = token.data() + token.size();
        if (first != last && *first == '+') {
            ++first;
        }
        const auto [ptr, ec] = perch::parseNumber(first, last, value);
        if (ec == std::errc::result_out_of_range) {
            parsed.error = quote(token) + " is out of range";
            return parsed;
        }
        if (ec != std::errc() || ptr != last) {
            parsed.error = quote(token) + " is not a number";
            return parsed;
        }
        if (!std::isfinite(value)) {
            parsed.error = quote(token) + " is not a finite number";
            return parsed;
        }
        if (count % 2 == 0) {
            if (parsed.points.size() == kMaxPoints) {
                parsed.error = "more than " + std::to_string(kMaxPoints) + " points";
                return parsed;
            }
            x = value;
        } else {
            parsed.points.emplace_back(x, value);
        }
        ++count;
        commaPending = false;
        pos = end;
    }
    if (commaPending) {
        parsed.error = "the line ends with a comma";
    } else if (count % 2 != 0) {
        parsed.error = "an odd number of coordinates (" + std::to_string(count) + ")";
    }
    return parsed;
}

std::string jsonDouble(double value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.Double(value);
    return buffer.GetString();
}

std::string jsonString(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

// One line of standard input without its end; nullopt at the end of input. A line longer than
// kMaxLineBytes comes back empty with `tooLong` set, its rest skipped.
std::optional<std::string> readLine(bool& tooLong) {
    tooLong = false;
    std::string line;
    int c;
    bool any = false;
    while ((c = getc_unlocked(stdin)) != EOF) {
        any = true;
        if (c == '\n') {
            return line;
        }
        if (tooLong) {
            continue;
        }
        if (line.size() == kMaxLineBytes) {
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        return std::nullopt;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    bool rotate = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--rotate") == 0) {
            rotate = true;
            continue;
        }
        std::fprintf(stderr, "bramble-gesture: unknown argument '%s'\n%s", argv[i], kUsage);
        return 2;
    }

    FingerRecognizer::GeometricRecognizer recognizer;
    recognizer.setRotationInvariance(rotate);
    recognizer.loadTemplates();

    int status = 0;
    bool tooLong = false;
    while (std::optional<std::string> line = readLine(tooLong)) {
        ParsedLine parsed;
        if (tooLong) {
            parsed.error = "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes";
        } else {
            parsed = parseStroke(*line);
        }
        if (!parsed.error.empty()) {
            status = 1;
            std::printf("{\"error\": %s}\n", jsonString(parsed.error).c_str());
        } else {
            const FingerRecognizer::RecognitionResult r = recognizer.recognize(parsed.points);
            std::printf("{\"kind\": %d, \"score\": %s}\n", static_cast<int>(r.kind),
                        jsonDouble(r.score).c_str());
        }
        std::fflush(stdout);
    }
    return status;
}
