// Placeholder until text rendering lands: keeps the properties, measures nothing, draws nothing.
#include "engine/text/Label.h"

#include "engine/render/Texture.h"

namespace perch {

std::shared_ptr<Label> Label::create(const std::string& text, const std::string& fontFile,
                                     float fontSize) {
    auto l = std::make_shared<Label>();
    l->fontFile_ = fontFile;
    l->fontSize_ = fontSize;
    l->setString(text);
    return l;
}

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }
Label::~Label() = default;

void Label::setString(const std::string& utf8) {
    text_ = utf8;
    markDirty();
}
void Label::setFontFile(const std::string& f) {
    fontFile_ = f;
    markDirty();
}
void Label::setFontSize(float s) {
    fontSize_ = s;
    markDirty();
}
void Label::setTextColor(const Color4B& c) { textColor_ = c; }
void Label::enableOutline(const Color4B& c, int width) {
    outlineColor_ = c;
    outlineWidth_ = width;
    markDirty();
}
void Label::disableOutline() {
    outlineWidth_ = 0;
    markDirty();
}
void Label::setAlignment(TextHAlign h, TextVAlign v) {
    hAlign_ = h;
    vAlign_ = v;
}
void Label::setDimensions(const Size& area) {
    area_ = area;
    markDirty();
}
void Label::markDirty() { dirty_ = true; }
void Label::rebuild() { dirty_ = false; }
void Label::draw(Renderer&, const DrawState&) {}

std::shared_ptr<AtlasLabel> AtlasLabel::create(const std::string& text, const std::string& stripImage,
                                               int itemWidth, int itemHeight, char firstChar) {
    auto l = std::make_shared<AtlasLabel>();
    l->image_ = stripImage;
    l->itemWidth_ = itemWidth;
    l->itemHeight_ = itemHeight;
    l->firstChar_ = firstChar;
    l->texture_ = TextureCache::instance().get(stripImage);
    l->setString(text);
    return l;
}

AtlasLabel::AtlasLabel() { setAnchorPoint({0.5f, 0.5f}); }

void AtlasLabel::setString(const std::string& text) {
    text_ = text;
    setContentSize({static_cast<float>(itemWidth_ * static_cast<int>(text_.size())),
                    static_cast<float>(itemHeight_)});
}

void AtlasLabel::draw(Renderer&, const DrawState&) {}

}  // namespace perch
