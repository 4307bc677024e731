#pragma once

#include <memory>
#include <string>

#include "engine/text/Label.h"
#include "engine/ui/Widget.h"

namespace perch {

// A text widget over a Label. By default it takes the size of its text; with a size from the
// layout (ignoreContentAdaptWithSize(false)) that size is the area the text wraps and aligns in.
class Text : public Widget {
public:
    static std::shared_ptr<Text> create();
    static std::shared_ptr<Text> create(const std::string& text, const std::string& fontFile,
                                        float fontSize);
    Text();
    bool init() override { return true; }
    bool init(const std::string& text, const std::string& fontFile, float fontSize);

    void setString(const std::string& utf8);
    const std::string& getString() const { return label_->getString(); }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return label_->getFontFile(); }
    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return label_->getTextColor(); }
    void enableOutline(const Color4B& color, int width);
    void disableOutline();
    bool hasOutline() const { return label_->hasOutline(); }
    const Color4B& getOutlineColor() const { return label_->getOutlineColor(); }
    int getOutlineWidth() const { return label_->getOutlineWidth(); }
    void setTextHorizontalAlignment(TextHAlign align);
    TextHAlign getTextHorizontalAlignment() const { return label_->getHAlign(); }
    void setTextVerticalAlignment(TextVAlign align);
    TextVAlign getTextVerticalAlignment() const { return label_->getVAlign(); }
    // The area the text wraps in; same as setContentSize plus ignoreContentAdaptWithSize(false).
    void setTextAreaSize(const Size& area);
    Label* getLabel() const { return label_.get(); }

    void ignoreContentAdaptWithSize(bool ignore) override;
    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    Size naturalSize() const override;
    void onSizeChanged() override;

private:
    void textChanged();

    std::shared_ptr<Label> label_;
};

}  // namespace perch
