#pragma once

#include <memory>

#include "engine/ui/Widget.h"
#include "forms/Form.h"

class NavMenuForm;

namespace perch {
class Scene;
}

// The home screen: the title, the best score, the pulsing start button and the navigation menu
// in its home mode. Releasing the start button leads to a new game 0.5 s later; the back key
// asks whether to leave the game.
class HomeForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_Home.csb";
    static constexpr float kMusicDelay = 1.5f;
    static constexpr float kStartDelay = 0.5f;
    static constexpr float kFirstHelpDelay = 1.0f;

    // Resets the player's per-game state.
    HomeForm();

    // A scene named "home" holding the home screen; null when it cannot be built.
    static std::shared_ptr<perch::Scene> scene();
    static std::shared_ptr<HomeForm> create();

    bool init() override;

    // The start button's touch phases.
    virtual void onStartTouched(perch::Widget* sender, perch::TouchEventType type);

    // A released start button is leading to a new game (for the few tenths of a second before
    // the game scene replaces this one). Meanwhile the screen takes no taps.
    bool isStarting() const { return starting_; }

    NavMenuForm* getNavForm() const { return navForm.get(); }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }

private:
    // Above the menu (z 2) and everything it opens.
    static constexpr int kTapBlockerZ = 100;

    void buildLayout();
    // Swallows every touch on the screen while a game is starting.
    void blockTaps(bool block);

    std::shared_ptr<perch::Widget> rootWidget;
    std::shared_ptr<NavMenuForm> navForm;
    bool starting_ = false;
    std::shared_ptr<perch::Node> tapBlocker_;
};
