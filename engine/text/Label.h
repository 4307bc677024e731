#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace perch {

class Texture;

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

// UTF-8 text in a TTF font. Its content size is the rendered text, or the area when one is set
// (text then wraps inside it and is aligned within it). A font that cannot be loaded leaves an
// empty label and one log line. The text is rendered to a texture once per change of text or
// style, never per frame, and labels of equal text and style share it (kept a while in the
// texture cache); the node's colour and opacity tint that texture when drawn.
class Label : public Node {
public:
    // Sizes beyond these are clamped (one log line): no screen shows a bigger glyph, and the
    // font library would take gigabytes or crash on much bigger ones.
    static constexpr float kMaxFontSize = 512;
    static constexpr int kMaxOutlineWidth = 64;

    static std::shared_ptr<Label> create(const std::string& text, const std::string& fontFile,
                                         float fontSize);
    Label();
    ~Label() override;
    bool init() override { return true; }

    void setString(const std::string& utf8);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void enableOutline(const Color4B& c, int width);
    void disableOutline();
    bool hasOutline() const { return outlineWidth_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineWidth() const { return outlineWidth_; }
    void setAlignment(TextHAlign h, TextVAlign v);
    TextHAlign getHAlign() const { return hAlign_; }
    TextVAlign getVAlign() const { return vAlign_; }
    // Zero = size to the text.
    void setDimensions(const Size& area);
    const Size& getDimensions() const { return area_; }

    // The rendered text (null when empty or the font is missing) and where it sits in node
    // space, inside the content rectangle.
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    const Rect& getTextRect() const { return textRect_; }
    // How many times this label has rendered its text (not counting pictures it found already
    // rendered); for tests of the caching.
    int getRenderCount() const { return renderCount_; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    void markDirty();
    void rebuild();
    void placeText(const Size& textSize);
    std::string renderKey(int points) const;

    std::string text_;
    std::string fontFile_;
    float fontSize_ = 24;
    Color4B textColor_{255, 255, 255, 255};
    Color4B outlineColor_{0, 0, 0, 255};
    int outlineWidth_ = 0;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    Size area_;
    bool dirty_ = true;
    bool building_ = false;
    // Each kind of clamped value is reported once per label.
    bool reportedSize_ = false;
    bool reportedOutline_ = false;
    std::shared_ptr<Texture> texture_;
    Rect textRect_;
    int renderCount_ = 0;
};

// Text drawn from a strip image of equal cells (digits and a few signs): the cell of a
// character c is (c - firstChar), counted left to right, then row by row. Characters without a
// cell leave their place empty. The content size is always length x item size.
class AtlasLabel : public Node {
public:
    static std::shared_ptr<AtlasLabel> create(const std::string& text,
                                              const std::string& stripImage, int itemWidth,
                                              int itemHeight, char firstChar);
    AtlasLabel();
    bool init() override { return true; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& getStripImage() const { return image_; }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    char getFirstChar() const { return firstChar_; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    std::string text_;
    std::string image_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    char firstChar_ = '0';
    std::shared_ptr<Texture> texture_;
};

}  // namespace perch
