/*
 * Shows text through an AtlasLabel held as an internal child and takes its size from that label
 * unless the layout fixes one. Creation with arguments and cloning both go through setProperty(),
 * which swaps the label; setString() keeps the label and only measures again. The getters read
 * from the label, so text, strip and cell values are stored nowhere else in the widget.
 */
#include "engine/ui/TextAtlas.h"

#include "engine/text/Label.h"

namespace perch {

std::shared_ptr<TextAtlas> TextAtlas::create() {
    return createInit<TextAtlas>();
}

std::shared_ptr<TextAtlas> TextAtlas::create(const std::string& text, const std::string& stripImage,
                                             int itemWidth, int itemHeight, char firstChar) {
    return createInit<TextAtlas>(text, stripImage, itemWidth, itemHeight, firstChar);
}

TextAtlas::TextAtlas() : atlas_(std::make_shared<AtlasLabel>()) {
    setAnchorPoint({0.5f, 0.5f});
    addInternalChild(atlas_, 0);
    ignoreContentAdaptWithSize(true);
}

bool TextAtlas::init(const std::string& text, const std::string& stripImage, int itemWidth,
                     int itemHeight, char firstChar) {
    setProperty(text, stripImage, itemWidth, itemHeight, firstChar);
    return true;
}

// The old label is removed while atlas_ still points at it; reassigning first would leave it among
// the children.
void TextAtlas::setProperty(const std::string& text, const std::string& stripImage, int itemWidth,
                            int itemHeight, char firstChar) {
    // The strip is fixed when the atlas label is made, so a new strip means a new label.
    removeInternalChild(atlas_.get());
    if (stripImage.empty()) {
        atlas_ = std::make_shared<AtlasLabel>();
        atlas_->setString(text);
    } else {
        atlas_ = AtlasLabel::create(text, stripImage, itemWidth, itemHeight, firstChar);
    }
    addInternalChild(atlas_, 0);
    naturalSizeChanged();
    // naturalSizeChanged() does nothing when the layout fixes the size, so the new label is
    // centred here: at 120 x 40 it goes to (60, 20).
    onSizeChanged();
}

void TextAtlas::setString(const std::string& text) {
    atlas_->setString(text);
    naturalSizeChanged();
}

const std::string& TextAtlas::getString() const {
    return atlas_->getString();
}
const std::string& TextAtlas::getStripImage() const {
    return atlas_->getStripImage();
}
int TextAtlas::getItemWidth() const {
    return atlas_->getItemWidth();
}
int TextAtlas::getItemHeight() const {
    return atlas_->getItemHeight();
}
char TextAtlas::getFirstChar() const {
    return atlas_->getFirstChar();
}

Size TextAtlas::naturalSize() const {
    return atlas_->getContentSize();
}

void TextAtlas::onSizeChanged() {
    const Size& s = getContentSize();
    atlas_->setPosition(s.width * 0.5f, s.height * 0.5f);
}

std::shared_ptr<Widget> TextAtlas::createCloneInstance() const {
    return TextAtlas::create();
}

void TextAtlas::copyProperties(const Widget& source) {
    if (const auto* src = dynamic_cast<const TextAtlas*>(&source)) {
        setProperty(src->getString(), src->getStripImage(), src->getItemWidth(),
                    src->getItemHeight(), src->getFirstChar());
    }
    // Runs last because it applies the size, which may be read from the label just rebuilt.
    Widget::copyProperties(source);
}

}  // namespace perch
