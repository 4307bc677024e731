/*
 * Builds a widget tree from layout XML. load() finds and reads the file, and loadFromString()
 * parses it, checks the root, version and nesting depth, and then hands the top element to
 * Builder. For each element, Builder looks up its kind in one table shared by all loads, lets that
 * kind read its own attributes, applies the common ones, reports what is left over and then builds
 * and attaches the children. The depth check has to come before the build, because the build
 * recurses once per level. Problems inside the tree cost one attribute or one subtree, while
 * problems with the document as a whole give a null result.
 */
#include "engine/ui/LayoutReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ParticleView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"

namespace perch {
namespace {

// The newest layout version this reader knows, and also the version assumed when the root does not
// name one.
constexpr int kFormatVersion = 1;

// Used for both Panel and ListView elements, so an attribute added here becomes known on both.
void readPanel(Panel& p, LayoutAttributes& a) {
    // Giving a colour also turns the solid background on. bgOpacity alone does not select a
    // background type here.
    if (auto c = a.color3("bgColor")) {
        p.setBackgroundColorType(Panel::BackgroundType::Solid);
        p.setBackgroundColor(*c);
    }
    if (auto o = a.byte("bgOpacity")) {
        p.setBackgroundColorOpacity(*o);
    }
    if (auto img = a.text("bgImage")) {
        p.setBackgroundImage(*img);
    }
    if (auto fit = a.choice<Panel::ImageFit>(
            "bgFit", {{"stretch", Panel::ImageFit::Stretch}, {"cover", Panel::ImageFit::Cover}})) {
        p.setBackgroundImageFit(*fit);
    }
    if (auto clip = a.flag("clip")) {
        p.setClippingEnabled(*clip);
    }
}

// The table is a local static filled on first use, so registerElement() finds the built-in kinds
// in place even when it is called during static initialization of another source file. The
// language synchronizes that first fill only; later registrations and lookups take no lock, so
// they must not run at the same time on different threads.
std::map<std::string, LayoutReader::ElementKind>& kinds() {
    static std::map<std::string, LayoutReader::ElementKind> table = [] {
        std::map<std::string, LayoutReader::ElementKind> t;
        // The first function creates the widget and reads its own attributes; the second attaches
        // a child. A null second function means that children go through addChild().
        t["Widget"] = {[](LayoutAttributes&) { return Widget::create(); }, nullptr};
        t["Particle"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                             auto w = ParticleView::create();
                             if (auto file = a.text("file")) {
                                 w->setParticleFile(*file);
                             }
                             return w;
                         },
                         nullptr};
        t["Panel"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                          auto p = Panel::create();
                          readPanel(*p, a);
                          return p;
                      },
                      nullptr};
        t["Image"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                          auto w = ImageView::create();
                          // The result of loadTexture() is not used, so an image that cannot be
                          // loaded still leaves an ImageView in the tree, with its name, size and
                          // children.
                          if (auto img = a.text("image")) {
                              w->loadTexture(*img);
                          }
                          return w;
                      },
                      nullptr};
        t["Button"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                           auto b = Button::create();
                           if (auto v = a.text("normal")) {
                               b->loadTextureNormal(*v);
                           }
                           if (auto v = a.text("pressed")) {
                               b->loadTexturePressed(*v);
                           }
                           if (auto v = a.text("disabled")) {
                               b->loadTextureDisabled(*v);
                           }
                           // Button makes its title label when a title property is first set, so
                           // an element without any title attribute gets no label.
                           if (auto v = a.text("titleFont")) {
                               b->setTitleFontName(*v);
                           }
                           if (auto v = a.number("titleSize")) {
                               b->setTitleFontSize(*v);
                           }
                           if (auto v = a.color3("titleColor")) {
                               b->setTitleColor(*v);
                           }
                           if (auto v = a.text("title")) {
                               b->setTitleText(*v);
                           }
                           return b;
                       },
                       nullptr};
        t["Text"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                         auto w = Text::create();
                         if (auto v = a.text("font")) {
                             w->setFontName(*v);
                         }
                         if (auto v = a.number("fontSize")) {
                             w->setFontSize(*v);
                         }
                         if (auto v = a.color4("textColor")) {
                             w->setTextColor(*v);
                         }
                         // The colour is read even when there is no outlineWidth, so that it
                         // counts as known and is not reported as unused. The outline itself needs
                         // a width above 0 and is opaque black when no colour is given.
                         auto outline = a.color4("outlineColor");
                         if (auto width = a.integer("outlineWidth"); width && *width > 0) {
                             w->enableOutline(outline.value_or(Color4B{0, 0, 0, 255}), *width);
                         }
                         auto h = a.choice<TextHAlign>("hAlign", {{"left", TextHAlign::Left},
                                                                  {"center", TextHAlign::Center},
                                                                  {"right", TextHAlign::Right}});
                         if (h) {
                             w->setTextHorizontalAlignment(*h);
                         }
                         auto v = a.choice<TextVAlign>("vAlign", {{"top", TextVAlign::Top},
                                                                  {"center", TextVAlign::Center},
                                                                  {"bottom", TextVAlign::Bottom}});
                         if (v) {
                             w->setTextVerticalAlignment(*v);
                         }
                         if (auto s = a.text("text")) {
                             w->setString(*s);
                         }
                         return w;
                     },
                     nullptr};
        t["TextAtlas"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                              auto w = TextAtlas::create();
                              // setProperty() takes all the values in one call, so every missing
                              // attribute needs a stand-by value here: empty text and image, 0 by
                              // 0 items and '0' as the first character.
                              const std::string image = a.text("image").value_or("");
                              const int iw = a.integer("itemWidth").value_or(0);
                              const int ih = a.integer("itemHeight").value_or(0);
                              char first = '0';
                              if (auto s = a.text("startChar")) {
                                  // size() counts bytes, and pugixml hands over UTF-8, so a single
                                  // character outside ASCII is several bytes long and is refused.
                                  // The default '0' then stays in force.
                                  if (s->size() == 1) {
                                      first = (*s)[0];
                                  } else {
                                      log("layout %s: <TextAtlas> startChar=\"%s\" is not one "
                                          "character; ignored",
                                          a.where().c_str(), s->c_str());
                                  }
                              }
                              w->setProperty(a.text("text").value_or(""), image, iw, ih, first);
                              return w;
                          },
                          nullptr};
        t["LoadingBar"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                               auto w = LoadingBar::create();
                               if (auto v = a.text("image")) {
                                   w->loadTexture(*v);
                               }
                               if (auto v = a.number("percent")) {
                                   w->setPercent(*v);
                               }
                               auto d = a.choice<LoadingBar::Direction>(
                                   "direction", {{"left", LoadingBar::Direction::Left},
                                                 {"right", LoadingBar::Direction::Right}});
                               if (d) {
                                   w->setDirection(*d);
                               }
                               return w;
                           },
                           nullptr};
        t["ListView"] = {[](LayoutAttributes& a) -> std::shared_ptr<Widget> {
                             auto w = ListView::create();
                             // A ListView element accepts the Panel attributes as well as its own.
                             readPanel(*w, a);
                             auto d = a.choice<ListView::Direction>(
                                 "direction", {{"vertical", ListView::Direction::Vertical},
                                               {"horizontal", ListView::Direction::Horizontal}});
                             if (d) {
                                 w->setDirection(*d);
                             }
                             // Words for both directions map to the same three values, and the
                             // direction is not compared with them: "top" and "left" both mean
                             // Start, whether the list is vertical or horizontal.
                             auto g = a.choice<ListView::Gravity>(
                                 "gravity", {{"left", ListView::Gravity::Start},
                                             {"top", ListView::Gravity::Start},
                                             {"center", ListView::Gravity::Center},
                                             {"right", ListView::Gravity::End},
                                             {"bottom", ListView::Gravity::End}});
                             if (g) {
                                 w->setGravity(*g);
                             }
                             if (auto m = a.number("itemMargin")) {
                                 w->setItemsMargin(*m);
                             }
                             if (auto s = a.flag("scrollBar")) {
                                 w->setScrollBarEnabled(*s);
                             }
                             if (auto f = a.flag("edgeFade")) {
                                 w->setEdgeFade(*f);
                             }
                             return w;
                         },
                         [](Widget& parent, const std::shared_ptr<Widget>& child) {
                             // Builder passes the widget that this same entry's build function
                             // made, which is a ListView, and the static_cast relies on that.
                             // Children become list items here instead of going through
                             // addChild().
                             static_cast<ListView&>(parent).pushBackCustomItem(child);
                         }};
        return t;
    }();
    return table;
}

// Attributes every widget element may carry.
void readCommon(Widget& w, LayoutAttributes& a) {
    // Each attribute is asked for on every element, which is what makes it known to
    // reportUnused(). One that is absent or malformed leaves the widget's current value alone.
    // This runs after the kind's own function, so a setter called here has the last word over that
    // function.
    if (auto v = a.text("name")) {
        w.setName(*v);
    }
    if (auto v = a.integer("tag")) {
        w.setTag(*v);
    }
    if (auto v = a.integer("zOrder")) {
        w.setLocalZOrder(*v);
    }
    if (auto v = a.flag("visible")) {
        w.setVisible(*v);
    }
    if (auto v = a.byte("opacity")) {
        w.setOpacity(*v);
    }
    if (auto v = a.color3("color")) {
        w.setColor(*v);
    }
    if (auto v = a.vec2("anchor")) {
        w.setAnchorPoint(*v);
    }
    if (auto v = a.scale("scale")) {
        w.setScaleX(v->x);
        w.setScaleY(v->y);
    }
    if (auto v = a.number("rotation")) {
        w.setRotation(*v);
    }
    if (auto v = a.flag("touchEnabled")) {
        w.setTouchEnabled(*v);
    }
    if (auto v = a.flag("swallowTouches")) {
        w.setSwallowTouches(*v);
    }
    if (auto v = a.flag("enabled")) {
        w.setEnabled(*v);
    }

    // Size: a size from the layout is used unless ignoreSize says the widget keeps its own.
    const auto size = a.size("size");
    // All four size attributes are read before any is applied, because the size type and the
    // ignore flag depend on which of the others are present.
    const auto sizePercent = a.vec2("percentSize");
    const auto sizeType = a.choice<Widget::SizeType>(
        "sizeType",
        {{"absolute", Widget::SizeType::Absolute}, {"percent", Widget::SizeType::Percent}});
    const auto ignore = a.flag("ignoreSize");
    if (size) {
        w.setContentSize(*size);
    }
    if (sizePercent) {
        w.setSizePercent(*sizePercent);
    }
    // An explicit sizeType wins. Without one, percentSize="0.5,0.5" alone switches the widget to
    // Percent, but together with size="100,50" both values are stored and the type is left as it
    // was.
    if (sizeType) {
        w.setSizeType(*sizeType);
    } else if (sizePercent && !size) {
        w.setSizeType(Widget::SizeType::Percent);
    }
    // An explicit ignoreSize wins here too. Otherwise any given size turns the natural size off;
    // without this an ImageView, which ignores given sizes by default, would keep the size of its
    // image.
    if (ignore) {
        w.ignoreContentAdaptWithSize(*ignore);
    } else if (size || sizePercent) {
        w.ignoreContentAdaptWithSize(false);
    }

    // Position follows the same rule as size: positionType decides if given, percentPosition alone
    // selects Percent, and with both positions present the type is left unchanged.
    const auto position = a.vec2("position");
    const auto positionPercent = a.vec2("percentPosition");
    const auto positionType = a.choice<Widget::PositionType>(
        "positionType",
        {{"absolute", Widget::PositionType::Absolute}, {"percent", Widget::PositionType::Percent}});
    if (position) {
        w.setPosition(*position);
    }
    if (positionPercent) {
        w.setPositionPercent(*positionPercent);
    }
    if (positionType) {
        w.setPositionType(*positionType);
    } else if (positionPercent && !position) {
        w.setPositionType(Widget::PositionType::Percent);
    }
}

// Carries what the whole recursive build of one document shares: the source name and the newline
// offsets, both used for log lines.
class Builder {
public:
    // The text must be the same one the document was parsed from, since node offsets are looked up
    // against these newlines. Collecting them once lets where() use a binary search instead of
    // counting from the start for each element.
    Builder(const std::string& source, const std::string& text) : source_(source) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                newlines_.push_back(static_cast<ptrdiff_t>(i));
            }
        }
    }

    std::string where(const pugi::xml_node& node) const {
        const ptrdiff_t offset = node.offset_debug();
        const auto line =
            std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin() + 1;
        return source_ + ":" + std::to_string(line);
    }

    // Returns null for an unknown element or one whose kind makes no widget; its children are then
    // not visited, so the whole subtree is left out. The caller goes on with the next sibling.
    std::shared_ptr<Widget> build(const pugi::xml_node& node) {
        auto& table = kinds();
        auto it = table.find(node.name());
        if (it == table.end()) {
            log("layout %s: unknown element <%s>; skipped with its children", where(node).c_str(),
                node.name());
            return nullptr;
        }
        std::vector<std::pair<std::string, std::string>> attrs;
        for (const auto& attr : node.attributes()) {
            attrs.emplace_back(attr.name(), attr.value());
        }
        LayoutAttributes a(node.name(), where(node), std::move(attrs));
        // A kind registered without a build function is handled like one that returned null.
        std::shared_ptr<Widget> w = it->second.build ? it->second.build(a) : nullptr;
        if (!w) {
            log("layout %s: <%s> could not be built; skipped", a.where().c_str(), node.name());
            return nullptr;
        }
        // The report has to follow both the kind's own reading and readCommon(). Any earlier and
        // it would list attributes such as name or size as unknown.
        readCommon(*w, a);
        a.reportUnused();
        const auto adopt = it->second.adopt;
        for (const auto& child : node.children()) {
            // Text and other non-element nodes between the tags are passed over without a log
            // line.
            if (child.type() != pugi::node_element) {
                continue;
            }
            // The child's own subtree is complete before the child is attached. A null child has
            // already been logged, so it is dropped here and its siblings are still built.
            auto cw = build(child);
            if (!cw) {
                continue;
            }
            if (adopt) {
                adopt(*w, cw);
            } else {
                w->addChild(cw);
            }
        }
        return w;
    }

private:
    std::string source_;
    std::vector<ptrdiff_t> newlines_;
};

// The first element nested more than `limit` levels below `top`, found without recursion so a
// hostile file cannot exhaust the stack here either; null when there is none.
pugi::xml_node tooDeep(const pugi::xml_node& top, int limit) {
    // depth counts the open elements from just below top down to n. With limit 2 and A holding B
    // holding C, A makes it 1, B 2 and C 3, so C is returned.
    int depth = 0;
    pugi::xml_node n = top.first_child();
    while (n && n != top) {
        if (n.type() == pugi::node_element) {
            ++depth;
            if (depth > limit) {
                return n;
            }
            // Going down leaves depth raised, because the element is still open. An element
            // without children is closed at once by the decrement below.
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            --depth;
        }
        // Climbs until a node has a next sibling or top is reached, lowering depth for each
        // element left behind. top was never counted, so it must not be subtracted, and reaching
        // it ends the outer loop.
        while (n != top && !n.next_sibling()) {
            n = n.parent();
            if (n != top && n.type() == pugi::node_element) {
                --depth;
            }
        }
        if (n != top) {
            n = n.next_sibling();
        }
    }
    return {};
}

}  // namespace

// Registering a name again replaces its entry, built-in ones included, and takes effect for
// elements built from then on.
void LayoutReader::registerElement(const std::string& element, ElementKind kind) {
    kinds()[element] = std::move(kind);
}

// Log lines carry the path as the caller gave it, not the resolved one.
std::shared_ptr<Widget> LayoutReader::load(const std::string& path) {
    const std::string full = FileUtils::instance().fullPathFor(path);
    if (full.empty()) {
        log("layout %s: file not found", path.c_str());
        return nullptr;
    }
    // The flag tells a failed read from an empty file, since both could yield an empty string. An
    // empty file goes on to the parser.
    bool ok = false;
    const std::string text = FileUtils::readFile(full, &ok);
    if (!ok) {
        log("layout %s: file unreadable", path.c_str());
        return nullptr;
    }
    return loadFromString(text, path);
}

std::shared_ptr<Widget> LayoutReader::loadFromString(const std::string& xml,
                                                     const std::string& source) {
    pugi::xml_document doc;
    // load_buffer() parses a copy of its own, so xml stays unchanged for the newline offsets and
    // the line count below.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    Builder builder(source, xml);
    if (!parsed) {
        const auto line =
            std::count(xml.begin(), xml.begin() + std::min<ptrdiff_t>(parsed.offset, xml.size()),
                       '\n') +
            1;
        log("layout %s:%d: not well-formed XML (%s)", source.c_str(), static_cast<int>(line),
            parsed.description());
        return nullptr;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "layout") {
        log("layout %s: the root element must be <layout>, not <%s>", source.c_str(), root.name());
        return nullptr;
    }
    // A missing version reads as the current one. A newer version only logs a line and reading
    // goes on, because elements and attributes that are not known are skipped one by one during
    // the build.
    const int version = root.attribute("version").as_int(kFormatVersion);
    if (version > kFormatVersion) {
        log("layout %s: format version %d is newer than %d; reading what is known", source.c_str(),
            version, kFormatVersion);
    }
    for (const auto& attr : root.attributes()) {
        if (std::string(attr.name()) != "version") {
            log("layout %s: unknown attribute %s on <layout>; ignored", builder.where(root).c_str(),
                attr.name());
        }
    }
    // The root itself is not counted, so the top widget is level 1. This must stay ahead of
    // builder.build(), whose recursion depth is bounded only by this check.
    if (const pugi::xml_node deep = tooDeep(root, kMaxDepth)) {
        log("layout %s: widgets nested deeper than %d levels; the file is refused",
            builder.where(deep).c_str(), kMaxDepth);
        return nullptr;
    }
    std::shared_ptr<Widget> top;
    bool skipped = false;
    for (const auto& child : root.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        // Only the first widget that gets built is kept, and later elements are logged without
        // being built. If the first element fails, top is still null and the next one gets its
        // turn.
        if (top) {
            log("layout %s: more than one top widget; <%s> skipped", builder.where(child).c_str(),
                child.name());
            continue;
        }
        top = builder.build(child);
        skipped = skipped || !top;  // the builder has said why
    }
    if (!top) {
        // Said only when no element was tried, so a skipped top element does not also lead to a
        // misleading line about a file without widgets.
        if (!skipped) {
            log("layout %s: no widget in the file", source.c_str());
        }
        return nullptr;
    }
    // Each widget got its percent size and position before it was attached to a parent, so the
    // layout is refreshed once the whole tree stands.
    top->refreshLayout();
    return top;
}

}  // namespace perch
