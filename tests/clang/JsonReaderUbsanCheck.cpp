// Parses hostile and ordinary texts through JsonReader under clang's UndefinedBehaviorSanitizer,
// built to stop at the first report: the exit status is 0 only when every text got its expected
// verdict and nothing undefined happened on the way.
#include <cstdio>
#include <string>

#include "config/JsonReader.h"

int main() {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"[1] [2]", false},
        {"{\"a\": 1} {\"b\": 2}", false},
        {"1 2", false},
        {"\"a\" \"b\"", false},
        {"[1]", true},
        {"\"x\"", true},
        {"{\"a\": [1, \"x\\u00e9\", {\"b\": null}], \"c\": -0.5e3, \"d\": true}", true},
        {"[1,", false},
        {"[\"\xff\"]", false},
        {std::string(40, '[') + std::string(40, ']'), false},
        {"", false},
    };
    int wrong = 0;
    for (const Case& c : cases) {
        std::string why;
        const bool accepted = JsonReader::parse(c.text, &why) != nullptr;
        if (accepted != c.accepted) {
            std::printf("%s: expected %s, got %s (%s)\n", c.text.c_str(),
                        c.accepted ? "accepted" : "refused", accepted ? "accepted" : "refused",
                        why.c_str());
            ++wrong;
        }
    }
    return wrong == 0 ? 0 : 1;
}
