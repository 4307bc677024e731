/*
 * Turns the attribute strings of one layout element into typed values. The getters find their
 * entry through raw(), which marks it as used, and return nullopt both for a missing attribute and
 * for one that does not parse; only the second case is logged, through bad(). The used marks are
 * the state the methods share: reportUnused() reads them, so it belongs after the last getter
 * call.
 */
#include "engine/ui/LayoutAttributes.h"

#include <charconv>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberParser.h"

namespace perch {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Succeeds only when the number fills the whole trimmed text: " 12 " gives 12, while "12px" stops
// at the p and fails. out may already be written when this returns false, so callers must check
// the result first.
template <typename T>
bool parseWhole(std::string_view s, T& out) {
    s = trim(s);
    if (s.empty()) {
        return false;
    }
    // std::from_chars does not accept a leading plus sign, so it is dropped here to let "+5" read
    // as 5.
    if (s.front() == '+') {
        s.remove_prefix(1);
    }
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = parseNumber(s.data(), s.data() + s.size(), out);
    } else {
        r = std::from_chars(s.data(), s.data() + s.size(), out);
    }
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return false;
    }
    // Infinity and NaN are refused here, so they cannot reach sizes, positions or scales.
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(out);
    }
    return true;
}

// "a,b" or, when one is allowed, "a".
bool parsePair(std::string_view s, float& a, float& b, bool allowSingle) {
    // The split is at the first comma, so "1,2,3" leaves "2,3" as the second half, which is not
    // one number. Each half is trimmed on its own, so "10, 20" is accepted.
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos) {
        if (!allowSingle || !parseWhole(s, a)) {
            return false;
        }
        b = a;
        return true;
    }
    return parseWhole(s.substr(0, comma), a) && parseWhole(s.substr(comma + 1), b);
}

bool parseHexColor(std::string_view s, uint8_t* out, size_t components) {
    s = trim(s);
    // The length must match exactly: 7 characters for three components, 9 for four.
    if (s.size() != 1 + 2 * components || s.front() != '#') {
        return false;
    }
    for (size_t i = 0; i < components; ++i) {
        unsigned v = 0;
        const char* first = s.data() + 1 + 2 * i;
        // from_chars also succeeds after a single digit, so the end is checked too; without that,
        // "1g" would read as 1. Two hex digits give at most 255, so the cast below loses nothing.
        auto [end, ec] = std::from_chars(first, first + 2, v, 16);
        if (ec != std::errc() || end != first + 2) {
            return false;
        }
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

LayoutAttributes::LayoutAttributes(std::string element, std::string where,
                                   std::vector<std::pair<std::string, std::string>> attributes)
    : element_(std::move(element)), where_(std::move(where)) {
    entries_.reserve(attributes.size());
    // The vector was passed by value, so its strings can be moved out instead of copied.
    for (auto& [name, value] : attributes) {
        entries_.push_back({std::move(name), std::move(value), false});
    }
}

bool LayoutAttributes::has(const std::string& name) const {
    for (const auto& e : entries_) {
        if (e.name == name) {
            return true;
        }
    }
    return false;
}

// The pointer leads into entries_, which does not grow after the constructor, so it stays valid as
// long as this object is neither changed nor destroyed. With duplicate names the first entry wins.
const std::string* LayoutAttributes::raw(const std::string& name) {
    for (auto& e : entries_) {
        if (e.name == name) {
            // Marked before any parsing, so a malformed value gets its line from bad() and is not
            // reported again as unknown.
            e.used = true;
            return &e.value;
        }
    }
    return nullptr;
}

void LayoutAttributes::bad(const std::string& name, const std::string& value,
                           const char* expected) const {
    log("layout %s: <%s> %s=\"%s\" is not %s; ignored", where_.c_str(), element_.c_str(),
        name.c_str(), value.c_str(), expected);
}

void LayoutAttributes::reportUnused() const {
    for (const auto& e : entries_) {
        if (!e.used) {
            log("layout %s: unknown attribute %s on <%s>; ignored", where_.c_str(), e.name.c_str(),
                element_.c_str());
        }
    }
}

std::optional<std::string> LayoutAttributes::text(const std::string& name) {
    const std::string* v = raw(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return *v;
}

std::optional<int> LayoutAttributes::integer(const std::string& name) {
    const std::string* v = raw(name);
    int out = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!parseWhole(*v, out)) {
        bad(name, *v, "an integer");
        return std::nullopt;
    }
    return out;
}

std::optional<float> LayoutAttributes::number(const std::string& name) {
    const std::string* v = raw(name);
    float out = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!parseWhole(*v, out)) {
        bad(name, *v, "a number");
        return std::nullopt;
    }
    return out;
}

std::optional<bool> LayoutAttributes::flag(const std::string& name) {
    const std::string* v = raw(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    // The match is exact: "True" or " true" is logged as bad, since nothing is trimmed here.
    if (*v == "true") {
        return true;
    }
    if (*v == "false") {
        return false;
    }
    bad(name, *v, "true|false");
    return std::nullopt;
}

std::optional<uint8_t> LayoutAttributes::byte(const std::string& name) {
    const std::string* v = raw(name);
    int out = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    // Parsed as an int and then range-checked, so "256" and "-1" are refused instead of wrapping
    // in the cast.
    if (!parseWhole(*v, out) || out < 0 || out > 255) {
        bad(name, *v, "an integer 0..255");
        return std::nullopt;
    }
    return static_cast<uint8_t>(out);
}

std::optional<Vec2> LayoutAttributes::vec2(const std::string& name) {
    const std::string* v = raw(name);
    float x = 0, y = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!parsePair(*v, x, y, false)) {
        bad(name, *v, "a pair x,y");
        return std::nullopt;
    }
    return Vec2(x, y);
}

std::optional<Size> LayoutAttributes::size(const std::string& name) {
    const std::string* v = raw(name);
    float w = 0, h = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!parsePair(*v, w, h, false) || w < 0 || h < 0) {
        bad(name, *v, "a size width,height");
        return std::nullopt;
    }
    return Size(w, h);
}

std::optional<Vec2> LayoutAttributes::scale(const std::string& name) {
    const std::string* v = raw(name);
    float x = 0, y = 0;
    if (v == nullptr) {
        return std::nullopt;
    }
    // A single number serves both axes: "2" gives (2, 2).
    if (!parsePair(*v, x, y, true)) {
        bad(name, *v, "a scale s or sx,sy");
        return std::nullopt;
    }
    return Vec2(x, y);
}

std::optional<Color3B> LayoutAttributes::color3(const std::string& name) {
    const std::string* v = raw(name);
    uint8_t c[3] = {};
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!parseHexColor(*v, c, 3)) {
        bad(name, *v, "a colour #rrggbb");
        return std::nullopt;
    }
    return Color3B{c[0], c[1], c[2]};
}

std::optional<Color4B> LayoutAttributes::color4(const std::string& name) {
    const std::string* v = raw(name);
    // Alpha starts at 255, so the six-digit form gives an opaque colour.
    uint8_t c[4] = {0, 0, 0, 255};
    if (v == nullptr) {
        return std::nullopt;
    }
    // The length check lets only one of the two forms match a given text.
    if (!parseHexColor(*v, c, 3) && !parseHexColor(*v, c, 4)) {
        bad(name, *v, "a colour #rrggbb or #rrggbbaa");
        return std::nullopt;
    }
    return Color4B{c[0], c[1], c[2], c[3]};
}

}  // namespace perch
