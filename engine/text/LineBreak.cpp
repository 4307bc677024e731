#include "engine/text/LineBreak.h"

#include <algorithm>
#include <vector>

namespace perch {

namespace {

// One character: where it starts in the text, how many bytes, and its code point.
struct Glyph {
    size_t at;
    size_t size;
    char32_t code;
};

std::vector<Glyph> decode(const std::string& s) {
    std::vector<Glyph> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 1;
        n = std::min(n, s.size() - i);
        char32_t code = n == 1 ? c : c & (0x3F >> (n - 1));
        for (size_t k = 1; k < n; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back({i, n, code});
        i += n;
    }
    return out;
}

bool isCloser(char32_t c) {
    static constexpr char32_t kClosers[] = {
        U'。', U'，', U'、', U'！', U'？', U'；', U'：', U'」', U'』', U'）', U'》', U'〉',
        U'】', U'〕', U'〗', U'］', U'｝', U'”',  U'’',  U'…',  U'·',  U'・', U'ー', U'～',
        U'％', U'．', U'!',  U'?',  U',',  U'.',  U';',  U':',  U')',  U']',  U'}',  U'%',
    };
    return std::find(std::begin(kClosers), std::end(kClosers), c) != std::end(kClosers);
}

bool isOpener(char32_t c) {
    static constexpr char32_t kOpeners[] = {U'「', U'『', U'（', U'《', U'〈', U'【', U'〔', U'〖',
                                            U'［', U'｛', U'“',  U'‘',  U'(',  U'[',  U'{'};
    return std::find(std::begin(kOpeners), std::end(kOpeners), c) != std::end(kOpeners);
}

// Scripts written without spaces: a line may break between two of their characters.
bool isIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// May a line break between a and b (b going to the next line)?
bool breakable(char32_t a, char32_t b) {
    if (b == U' ' || isCloser(b) || isOpener(a)) {
        return false;
    }
    if (a == U' ') {
        return true;
    }
    return isIdeographic(a) || isIdeographic(b);
}

// text[from, to) without the spaces it ends in.
std::string trimmedSlice(const std::string& text, size_t from, size_t to) {
    while (to > from && text[to - 1] == ' ') {
        --to;
    }
    return text.substr(from, to - from);
}

void breakParagraph(const std::string& text, const std::vector<Glyph>& g, float width,
                    const std::function<float(const std::string&)>& measure, std::string& out) {
    size_t start = 0;  // first glyph of the line being filled
    while (start < g.size()) {
        // The longest run from start that fits, then back to its last allowed break.
        size_t end = start + 1;
        size_t fitEnd = start + 1;
        size_t lastBreak = 0;  // glyph index a new line may start at; 0: none found
        for (; end <= g.size(); ++end) {
            const size_t from = g[start].at;
            const size_t to = end < g.size() ? g[end].at : text.size();
            if (end > start + 1 && measure(trimmedSlice(text, from, to)) > width) {
                break;
            }
            fitEnd = end;
            if (end < g.size() && breakable(g[end - 1].code, g[end].code)) {
                lastBreak = end;
            }
        }
        size_t next = g.size();
        if (fitEnd < g.size()) {
            if (lastBreak > start) {
                next = lastBreak;
            } else {
                // Nothing breaks inside what fits: carry on to the first allowed break.
                next = fitEnd;
                while (next < g.size() && !breakable(g[next - 1].code, g[next].code)) {
                    ++next;
                }
            }
        }
        size_t to = next < g.size() ? g[next].at : text.size();
        out += trimmedSlice(text, g[start].at, to);
        // Spaces at a break go with it.
        while (next < g.size() && g[next].code == U' ') {
            ++next;
        }
        if (next < g.size()) {
            out += '\n';
        }
        start = next;
    }
}

}  // namespace

std::string breakLines(const std::string& text, float width,
                       const std::function<float(const std::string&)>& measure) {
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t nl = text.find('\n', from);
        const std::string paragraph =
            text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        breakParagraph(paragraph, decode(paragraph), width, measure, out);
        if (nl == std::string::npos) {
            break;
        }
        out += '\n';
        from = nl + 1;
    }
    return out;
}

}  // namespace perch
