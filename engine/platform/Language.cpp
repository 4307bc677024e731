/*
 * Picks the interface language from an override if one is set, otherwise from the first locale
 * variable that has a value.
 */
#include "engine/platform/Language.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace perch {
namespace {
std::optional<LanguageType>& override() {
    static std::optional<LanguageType> o;
    return o;
}
}  // namespace

LanguageType currentLanguage() {
    if (override()) {
        return *override();
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v == nullptr || *v == '\0') {
            continue;
        }
        // The first non-empty variable decides alone: LC_ALL=de_DE with LANG=zh_CN gives Other.
        std::string s(v);
        if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) {
            return LanguageType::English;
        }
        // A prefix test covers forms such as zh_CN.UTF-8 and zh_TW.
        if (s.rfind("zh", 0) == 0) {
            return LanguageType::Chinese;
        }
        if (s.rfind("en", 0) == 0) {
            return LanguageType::English;
        }
        return LanguageType::Other;
    }
    return LanguageType::English;
}

void setLanguageOverride(LanguageType lang) { override() = lang; }
void clearLanguageOverride() { override().reset(); }

}  // namespace perch
