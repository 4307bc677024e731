#pragma once

#include <memory>

#include "forms/Form.h"

namespace perch {
class Scene;
class Widget;
}  // namespace perch

// The logo screen shown at launch: the studio logo on white with its jingle, and 2 s later the
// home screen. The back key does nothing here.
class LoadingForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_Logo.csb";
    static constexpr float kLogoSeconds = 2.0f;

    LoadingForm();

    // A scene named "logo" holding the logo screen; null when it cannot be built.
    static std::shared_ptr<perch::Scene> scene();
    static std::shared_ptr<LoadingForm> create();

    bool init() override;

    perch::Widget* getRootWidget() const { return rootWidget.get(); }

private:
    std::shared_ptr<perch::Widget> rootWidget;
};
