#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class Label;
class Texture;

// A touchable image with an optional title. Pressed, it shows its pressed image, or without one
// shrinks its image and title slightly; disabled, it shows its disabled image if it has one. A
// grey look comes from the tint (setColor), which reaches the title and every child. Its own size
// is the normal image's.
class Button : public Widget {
public:
    static std::shared_ptr<Button> create();
    // Null when the normal image cannot be loaded; the other two may be empty.
    static std::shared_ptr<Button> create(const std::string& normal,
                                          const std::string& pressed = "",
                                          const std::string& disabled = "");
    Button();
    bool init() override { return true; }
    bool init(const std::string& normal, const std::string& pressed, const std::string& disabled);

    // Each returns false (image unchanged) when the image cannot be loaded; empty removes it.
    bool loadTextureNormal(const std::string& path);
    bool loadTexturePressed(const std::string& path);
    bool loadTextureDisabled(const std::string& path);
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled);
    const std::string& getNormalImage() const { return normal_.path; }
    const std::string& getPressedImage() const { return pressed_.path; }
    const std::string& getDisabledImage() const { return disabled_.path; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontName(const std::string& fontFile);
    const std::string& getTitleFontName() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    // Null until a title property is first set.
    Label* getTitleLabel() const { return title_.get(); }

    // How much a press without a pressed image shrinks the button's look.
    static constexpr float kPressedScale = 0.95f;

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    Size naturalSize() const override;
    void onSizeChanged() override;
    void onHighlightChanged() override;

private:
    struct Image {
        std::string path;
        std::shared_ptr<Texture> texture;
    };
    static bool load(Image& image, const std::string& path);
    Label& title();
    void updateTitleScale();

    Image normal_;
    Image pressed_;
    Image disabled_;
    std::shared_ptr<Label> title_;
};

}  // namespace perch
