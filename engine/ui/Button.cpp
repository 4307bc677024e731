/*
 * Draws a button from up to three images, for the normal, pressed and disabled states, with an
 * optional text caption held as an internal child. The load methods fill the images, and draw
 * picks one from the enabled and highlighted state, falling back to the normal image. Without a
 * pressed image, the press is shown by shrinking the normal image and the caption by the same
 * factor. The caption's scale is stored on the label, so it has to be refreshed whenever the
 * highlight or the pressed image changes.
 */
#include "engine/ui/Button.h"

#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"

namespace perch {

std::shared_ptr<Button> Button::create() {
    return createInit<Button>();
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    return createInit<Button>(normal, pressed, disabled);
}

Button::Button() {
    setAnchorPoint({0.5f, 0.5f});
    setTouchEnabled(true);
    ignoreContentAdaptWithSize(true);
}

// Made on first use, so buttons without a caption never ask for a font.
Label& Button::title() {
    // The label must be stored in title_ before the two calls below, since both do nothing while
    // it is null. They give a caption made late, even in mid-press, the right position and scale.
    if (!title_) {
        title_ = std::make_shared<Label>();
        addInternalChild(title_, 1);
        onSizeChanged();
        updateTitleScale();
    }
    return *title_;
}

bool Button::init(const std::string& normal, const std::string& pressed,
                  const std::string& disabled) {
    // Only the normal image decides success: a pressed or disabled image that fails to load is
    // ignored, and draw does without it. An empty normal path counts as success.
    if (!loadTextureNormal(normal)) {
        return false;
    }
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
    return true;
}

// An empty path clears the image and succeeds. When the lookup fails, the image keeps its earlier
// path and texture, so the two stay in step.
bool Button::load(Image& image, const std::string& path) {
    if (path.empty()) {
        image = Image{};
        return true;
    }
    auto tex = TextureCache::instance().get(path);
    if (!tex) {
        return false;
    }
    image.path = path;
    image.texture = std::move(tex);
    return true;
}

bool Button::loadTextureNormal(const std::string& path) {
    const bool ok = load(normal_, path);
    naturalSizeChanged();
    return ok;
}

bool Button::loadTexturePressed(const std::string& path) {
    const bool ok = load(pressed_, path);
    // Gaining or losing a pressed image switches the caption's shrink off or on, even while the
    // button is held.
    updateTitleScale();
    return ok;
}

bool Button::loadTextureDisabled(const std::string& path) {
    return load(disabled_, path);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

Size Button::naturalSize() const {
    if (!normal_.texture) {
        return {};
    }
    return {static_cast<float>(normal_.texture->width()),
            static_cast<float>(normal_.texture->height())};
}

namespace {
// Outlives every call, so the getters can return a reference to it when there is no caption.
const std::string kNoText;
}

void Button::setTitleText(const std::string& text) {
    title().setString(text);
}
const std::string& Button::getTitleText() const {
    return title_ ? title_->getString() : kNoText;
}
void Button::setTitleFontName(const std::string& fontFile) {
    title().setFontFile(fontFile);
}
const std::string& Button::getTitleFontName() const {
    return title_ ? title_->getFontFile() : kNoText;
}
void Button::setTitleFontSize(float size) {
    title().setFontSize(size);
}
float Button::getTitleFontSize() const {
    return title_ ? title_->getFontSize() : 24.0f;
}

void Button::setTitleColor(const Color3B& c) {
    // Color3B has no alpha, so the caption's current alpha is carried over.
    title().setTextColor({c.r, c.g, c.b, title().getTextColor().a});
}

Color3B Button::getTitleColor() const {
    if (!title_) {
        return Color3B::white();
    }
    const Color4B& c = title_->getTextColor();
    return {c.r, c.g, c.b};
}

void Button::onSizeChanged() {
    if (title_) {
        const Size& s = getContentSize();
        title_->setPosition(s.width * 0.5f, s.height * 0.5f);
    }
}

void Button::onHighlightChanged() {
    updateTitleScale();
}

void Button::updateTitleScale() {
    if (title_) {
        title_->setScale(isHighlighted() && !pressed_.texture ? kPressedScale : 1.0f);
    }
}

void Button::draw(Renderer& renderer, const DrawState& state) {
    const Texture* tex = normal_.texture.get();
    DrawState look = state;
    const Size& s = getContentSize();
    if (!isEnabled()) {
        if (disabled_.texture) {
            tex = disabled_.texture.get();
        }
    } else if (isHighlighted()) {
        if (pressed_.texture) {
            tex = pressed_.texture.get();
        } else {
            // Shrink about the centre, leaving the node's own scale to the game's actions.
            const float k = kPressedScale;
            // The offset keeps the centre fixed: with k = 0.5 and a width of 100 it is 25, so the
            // edges 0 and 100 land on 25 and 75 while 50 stays at 50.
            Affine shrink{k, 0, 0, k, s.width * 0.5f * (1 - k), s.height * 0.5f * (1 - k)};
            look.transform = state.transform * shrink;
        }
    }
    // Reached with null when neither the normal image nor the one for the current state is set.
    if (tex == nullptr) {
        return;
    }
    renderer.drawQuad(tex, look, Rect(0, 0, s.width, s.height), Rect(0, 0, 1, 1));
}

std::shared_ptr<Widget> Button::createCloneInstance() const {
    return Button::create();
}

void Button::copyProperties(const Widget& source) {
    if (const auto* src = dynamic_cast<const Button*>(&source)) {
        normal_ = src->normal_;
        pressed_ = src->pressed_;
        disabled_ = src->disabled_;
        if (src->title_) {
            const Label& t = *src->title_;
            // Creates this button's caption if needed; a source without one never gets here, so
            // none is made for it.
            Label& mine = title();
            mine.setString(t.getString());
            mine.setFontFile(t.getFontFile());
            mine.setFontSize(t.getFontSize());
            mine.setTextColor(t.getTextColor());
            if (t.hasOutline()) {
                mine.enableOutline(t.getOutlineColor(), t.getOutlineWidth());
            }
            mine.setAlignment(t.getHAlign(), t.getVAlign());
            mine.setDimensions(t.getDimensions());
        }
    }
    Widget::copyProperties(source);
    // A caption that already existed still has the scale chosen for the old pressed image.
    updateTitleScale();
}

}  // namespace perch
