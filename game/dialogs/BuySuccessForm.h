#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/Form.h"

namespace perch {
class ImageView;
class Panel;
class Text;
class Widget;
enum class TouchEventType;
}  // namespace perch

// Celebrates what the player has just received: the item's picture on a dimmed screen with a
// turning halo and a burst of particles, and, for a count of 1 or more, a rising "+N". A tap
// anywhere closes it, telling the callback once.
class BuySuccessForm : public Form {
public:
    // Told the dialog when the player taps to close it.
    using Callback = std::function<void(perch::Object*)>;

    static constexpr const char* kLayout = "ui/UI_SuccessDialog.csb";
    static constexpr const char* kHalo = "imgs/common/ui_common_15.png";
    static constexpr const char* kParticle = "particle/particle_4.plist";
    static constexpr const char* kFont = "fonts/font_1.ttf";
    static constexpr float kCountFontSize = 50.0f;
    static constexpr float kCountRise = 200.0f;
    static constexpr float kCountRiseTime = 1.5f;
    static constexpr float kHaloTurnTime = 2.0f;
    static constexpr int kDimOpacity = 150;

    BuySuccessForm();

    // Null when the dialog cannot initialise.
    static std::shared_ptr<BuySuccessForm> create(const std::string& icon, float scale,
                                                  Callback callback, int number);

    using Form::init;
    // The form's initialisation, then the screen.
    virtual bool init(const std::string& icon, float scale, Callback callback, int number);
    // Fades out in 0.2 s and leaves.
    void closeForm(perch::Object* sender) override;

    virtual int getNumber() const { return number; }
    virtual void setNumber(int n) { number = n; }

    const std::string& getIcon() const { return icon; }
    float getIconScale() const { return scale; }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    // The dim panel that takes every touch.
    perch::Panel* getDimPanel() const { return dimPanel; }
    perch::ImageView* getHalo() const { return halo; }
    perch::ImageView* getIconImage() const { return iconImage; }
    // The rising count while it is on screen, else null.
    perch::Text* getCountText() const;

private:
    void buildInterface();
    void onTouch(perch::TouchEventType type);

    std::string icon;
    float scale = 1.0f;
    Callback callback;
    int number = 0;
    std::shared_ptr<perch::Widget> rootWidget;
    perch::Panel* dimPanel = nullptr;
    perch::ImageView* halo = nullptr;
    perch::ImageView* iconImage = nullptr;
    std::weak_ptr<perch::Text> countText;
    // Set by the first closing tap: taps during the fade-out do not tell the callback again.
    bool dismissed = false;
};
