#pragma once

#include <functional>
#include <string>

namespace perch {

// Breaks UTF-8 text into lines no wider than `width` (as `measure` says, in the same unit), by the
// usual rules of the text's scripts: Latin words break at spaces (the space goes), Chinese,
// Japanese and Korean break between any two characters, except that no line starts with closing
// punctuation (。，、！？；：」』）》 and the like) and none ends with opening punctuation
// (「『（《 ...). A word or a run that cannot be broken wider than the line goes on one line by
// itself; newlines in the text stay. The result has '\n' between its lines.
std::string breakLines(const std::string& text, float width,
                       const std::function<float(const std::string&)>& measure);

}  // namespace perch
