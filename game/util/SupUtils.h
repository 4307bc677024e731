#pragma once

#include <string>
#include <vector>

namespace sup {

class SupUtils {
public:
    // Pieces of the text between a leading "{" and the first "}", split at `separator`
    // (non-empty). "{3,,8}" gives "3", "" and "8"; text without a leading brace gives nothing.
    static std::vector<std::string> SplitString(const std::string& text,
                                                const std::string& separator);
    // SplitString, each piece read with atoi (not a number = 0).
    static std::vector<int> SplitStringToInt(const std::string& text, const std::string& separator);
};

}  // namespace sup
