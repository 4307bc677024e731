/*
 * Reads short lists written in braces into strings or integers. The integer form runs on top of
 * the string form, so both share its rules on braces, length and empty pieces.
 */
#include "util/SupUtils.h"

#include <cstdlib>

namespace sup {

std::vector<std::string> SupUtils::SplitString(const std::string& text,
                                               const std::string& separator) {
    std::vector<std::string> pieces;
    if (text.empty() || text[0] != '{' || separator.empty()) {
        return pieces;
    }
    // At most 127 characters between the braces are read, as the lists have always been.
    constexpr size_t kMaxTaken = 127;
    size_t close = text.find('}', 1);
    // Without a closing brace the rest of the text is taken.
    std::string taken = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (taken.size() > kMaxTaken) {
        taken.resize(kMaxTaken);
    }
    // "{}" gives an empty list, not one empty piece.
    if (taken.empty()) {
        return pieces;
    }
    // Ends the last piece like the others, so the loop needs no special case: "3,,8" becomes
    // "3,,8,".
    taken += separator;
    size_t from = 0;
    while (from < taken.size()) {
        size_t at = taken.find(separator, from);
        if (at == std::string::npos) {
            break;
        }
        pieces.push_back(taken.substr(from, at - from));
        from = at + separator.size();
    }
    return pieces;
}

std::vector<int> SupUtils::SplitStringToInt(const std::string& text, const std::string& separator) {
    std::vector<int> values;
    for (const auto& piece : SplitString(text, separator)) {
        // An empty piece becomes 0 and keeps its place: "{3,,8}" gives 3, 0, 8.
        values.push_back(std::atoi(piece.c_str()));
    }
    return values;
}

}  // namespace sup
