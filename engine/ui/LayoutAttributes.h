#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"

namespace perch {

// The attributes of one element of a layout file, read by name and type. Every attribute that
// is asked for counts as known; a value that does not parse leaves one log line and reads as
// absent; attributes nobody asked for are reported by reportUnused().
class LayoutAttributes {
public:
    LayoutAttributes(std::string element, std::string where,
                     std::vector<std::pair<std::string, std::string>> attributes);

    const std::string& element() const { return element_; }
    // "file:line", for log lines.
    const std::string& where() const { return where_; }
    // Does not count as reading it.
    bool has(const std::string& name) const;

    std::optional<std::string> text(const std::string& name);
    std::optional<int> integer(const std::string& name);
    std::optional<float> number(const std::string& name);
    // "true" or "false".
    std::optional<bool> flag(const std::string& name);
    // 0..255.
    std::optional<uint8_t> byte(const std::string& name);
    // "x,y".
    std::optional<Vec2> vec2(const std::string& name);
    // "width,height", neither negative.
    std::optional<Size> size(const std::string& name);
    // "s" or "sx,sy".
    std::optional<Vec2> scale(const std::string& name);
    // "#rrggbb".
    std::optional<Color3B> color3(const std::string& name);
    // "#rrggbb" or "#rrggbbaa".
    std::optional<Color4B> color4(const std::string& name);
    // One of the given words.
    template <typename E>
    std::optional<E> choice(const std::string& name,
                            std::initializer_list<std::pair<const char*, E>> words) {
        const std::string* v = raw(name);
        if (v == nullptr) {
            return std::nullopt;
        }
        for (const auto& [word, value] : words) {
            if (*v == word) {
                return value;
            }
        }
        std::string expected;
        for (const auto& [word, value] : words) {
            expected += expected.empty() ? word : std::string("|") + word;
        }
        bad(name, *v, expected.c_str());
        return std::nullopt;
    }

    // One log line per attribute that was never read.
    void reportUnused() const;

private:
    struct Entry {
        std::string name;
        std::string value;
        bool used = false;
    };
    const std::string* raw(const std::string& name);
    void bad(const std::string& name, const std::string& value, const char* expected) const;

    std::string element_;
    std::string where_;
    std::vector<Entry> entries_;
};

}  // namespace perch
