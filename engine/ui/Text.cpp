/*
 * Forwards text, font, colour and alignment to a Label held as an internal child, and keeps the
 * sizes of the two in step. While the widget ignores the layout's size, the label's measured size
 * flows up through naturalSize(); otherwise the widget's size flows down as the label's
 * dimensions. Setters that can change the measurement end in textChanged(), and onSizeChanged()
 * keeps the label centred either way.
 */
#include "engine/ui/Text.h"

namespace perch {

std::shared_ptr<Text> Text::create() {
    return createInit<Text>();
}

std::shared_ptr<Text> Text::create(const std::string& text, const std::string& fontFile,
                                   float fontSize) {
    return createInit<Text>(text, fontFile, fontSize);
}

Text::Text() : label_(std::make_shared<Label>()) {
    setAnchorPoint({0.5f, 0.5f});
    addInternalChild(label_, 0);
    ignoreContentAdaptWithSize(true);
}

bool Text::init(const std::string& text, const std::string& fontFile, float fontSize) {
    label_->setFontFile(fontFile);
    label_->setFontSize(fontSize);
    setString(text);
    return true;
}

void Text::textChanged() {
    naturalSizeChanged();
}

void Text::setString(const std::string& utf8) {
    label_->setString(utf8);
    textChanged();
}

void Text::setFontName(const std::string& fontFile) {
    label_->setFontFile(fontFile);
    textChanged();
}

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    textChanged();
}

void Text::setTextColor(const Color4B& color) {
    label_->setTextColor(color);
}

void Text::enableOutline(const Color4B& color, int width) {
    label_->enableOutline(color, width);
    textChanged();
}

void Text::disableOutline() {
    label_->disableOutline();
    textChanged();
}

void Text::setTextHorizontalAlignment(TextHAlign align) {
    label_->setAlignment(align, label_->getVAlign());
}

void Text::setTextVerticalAlignment(TextVAlign align) {
    label_->setAlignment(label_->getHAlign(), align);
}

void Text::setTextAreaSize(const Size& area) {
    // Stores the area as the custom size first, because the next call hands getCustomSize() to the
    // label.
    setContentSize(area);
    ignoreContentAdaptWithSize(false);
}

void Text::ignoreContentAdaptWithSize(bool ignore) {
    // The label sizes itself to its text only when it has no area to fill.
    label_->setDimensions(ignore ? Size() : getCustomSize());
    // Must follow setDimensions(): with ignore set, the base class measures the label at once.
    Widget::ignoreContentAdaptWithSize(ignore);
}

void Text::draw(Renderer&, const DrawState&) {
    // The label may measure itself only when it renders; follow it so hit tests and
    // placement use the text's real size from the next frame on.
    if (isIgnoreContentAdaptWithSize() && !(naturalSize() == getContentSize())) {
        naturalSizeChanged();
    }
}

Size Text::naturalSize() const {
    return label_->getContentSize();
}

void Text::onSizeChanged() {
    // A self-sized label gets no dimensions, or it would stay pinned to the size of its current
    // text.
    if (!isIgnoreContentAdaptWithSize()) {
        label_->setDimensions(getContentSize());
    }
    const Size& s = getContentSize();
    label_->setPosition(s.width * 0.5f, s.height * 0.5f);
}

std::shared_ptr<Widget> Text::createCloneInstance() const {
    return Text::create();
}

// The label is filled before the base copy, which ends by applying a size and may read
// naturalSize() from it.
void Text::copyProperties(const Widget& source) {
    if (const auto* src = dynamic_cast<const Text*>(&source)) {
        const Label& t = *src->label_;
        label_->setString(t.getString());
        label_->setFontFile(t.getFontFile());
        label_->setFontSize(t.getFontSize());
        label_->setTextColor(t.getTextColor());
        if (t.hasOutline()) {
            label_->enableOutline(t.getOutlineColor(), t.getOutlineWidth());
        } else {
            label_->disableOutline();
        }
        label_->setAlignment(t.getHAlign(), t.getVAlign());
        // The base copies the ignore flag without calling the override above, so the label's area
        // is copied here.
        label_->setDimensions(t.getDimensions());
    }
    Widget::copyProperties(source);
}

}  // namespace perch
