#pragma once

namespace perch {

// The user-interface language. Values are fixed: saved data and the game compare them.
enum class LanguageType { English = 0, Chinese = 1, Other = 2 };

// From the override (--lang), else the environment's locale (LC_ALL, LC_MESSAGES, LANG).
LanguageType currentLanguage();
void setLanguageOverride(LanguageType lang);
void clearLanguageOverride();

}  // namespace perch
