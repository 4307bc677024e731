#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/LayoutAttributes.h"
#include "engine/ui/Widget.h"

namespace perch {

// Builds widget trees from layout files: readable XML, one element per widget (the format is
// described in docs/layout-format.md). A file that is missing, is not well-formed XML or holds no
// widget gives null and one log line; an unknown element or attribute, or a value that does not
// parse, gives one log line and is skipped.
class LayoutReader {
public:
    // Widgets nested deeper than this (the top widget is level 1) make the file refused: no
    // screen needs a fraction of it, and every walk of the tree would recurse that deep.
    static constexpr int kMaxDepth = 64;

    // The path is a resource path, resolved through FileUtils.
    static std::shared_ptr<Widget> load(const std::string& path);
    // `source` names the text in log lines.
    static std::shared_ptr<Widget> loadFromString(const std::string& xml,
                                                  const std::string& source);

    // A widget kind: `build` makes the widget from its element's own attributes (the common
    // ones are read afterwards by the reader); `adopt`, when set, takes the widgets of the child
    // elements in place of addChild (a list takes them as items).
    struct ElementKind {
        std::function<std::shared_ptr<Widget>(LayoutAttributes&)> build;
        std::function<void(Widget& parent, const std::shared_ptr<Widget>& child)> adopt;
    };
    // Adds or replaces the kind read from elements of that name.
    static void registerElement(const std::string& element, ElementKind kind);
};

}  // namespace perch
