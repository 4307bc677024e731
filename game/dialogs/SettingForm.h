#pragma once

#include <memory>

#include "forms/Form.h"
#include "save/SaveId.h"

namespace perch {
class Widget;
}

// The settings dialog of the navigation menu: the sound switch, and a one-time gift of
// diamonds for the first rating and for the first share of the game. It has no close button:
// the menu's back button closes it.
class SettingForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_SettingDialog.csb";
    static constexpr int kRewardDiamonds = 10;
    // The platform's page opens at once; the reward follows this much later.
    static constexpr float kRewardDelay = 0.5f;
    static constexpr float kButtonRest = 0.5f;

    SettingForm();
    ~SettingForm() override;

    // Null when the dialog cannot initialise; ready to be added to the menu.
    static std::shared_ptr<SettingForm> create();

    // The form base, then the layout, its buttons and the fade-in.
    bool init() override;
    // Shows which rewards still wait.
    void refresh(perch::Object* sender) override;
    // Fades out and leaves; a reward still waiting for its delay is lost with the dialog.
    void closeForm(perch::Object* sender) override;

    virtual void onClickedSoundOnCallBack(perch::Widget* sender);
    virtual void onClickedSoundOffCallBack(perch::Widget* sender);
    virtual void onClickedRateCallBack(perch::Widget* sender);
    virtual void onClickedShareCallBack(perch::Widget* sender);

    // --- what the dialog shows -------------------------------------------------------------
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    // Which of the two sound buttons shows: true for "Btn_SoundOn" (the sound is on).
    bool isSoundOnButtonShown() const;
    bool isSoundOffButtonShown() const;
    // Whether the diamond mark of "Panel_Rate" / "Panel_Share" shows (a reward waits).
    bool isRateMarkShown() const;
    bool isShareMarkShown() const;

private:
    void buildInterface();
    perch::Widget* widget(const std::string& name) const;
    perch::Widget* mark(const char* panel) const;
    void showSoundButtons();
    // The reward of the flag, if it has not been given: flag and diamonds stored in one step,
    // then the menu is told so that it celebrates.
    void grantReward(SAVE_ID flag);

    std::shared_ptr<perch::Widget> rootWidget;
};
