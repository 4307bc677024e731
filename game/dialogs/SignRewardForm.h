#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Form.h"

class SignItem;

namespace perch {
class Widget;
}

// The daily sign-in: seven day cards, the ones already collected marked, the one that can be
// collected now lit up, and one button to collect it. The reward itself goes to the opener's
// sign callback (the navigation menu credits it and shows the confirmation); the dialog stays
// open after a claim, and the menu's back button closes it.
class SignRewardForm : public Form {
public:
    using Callback = std::function<void()>;
    using SignCallback = std::function<void(SignItem*)>;

    static constexpr const char* kLayout = "ui/UI_SignReward.csb";
    // "Today!" on the card that can be collected now; the button's caption.
    static constexpr int kMsgToday = 1;
    static constexpr int kMsgCollect = 9;
    // What the grey button says once today's reward is taken.
    static constexpr int kMsgTomorrow = 407;

    SignRewardForm();
    ~SignRewardForm() override;

    // Null when the dialog cannot be set up.
    static std::shared_ptr<SignRewardForm> create();

    // The form base, then the layout, the day cards and the fade-in.
    bool init() override;
    // Redraws the cards and the button from the saved sign-in state ("ENotify_Refresh" too).
    void refresh(perch::Object* sender) override;
    // Fades out and leaves.
    void closeForm(perch::Object* sender) override;

    virtual const Callback& getCallback() const { return callback; }
    virtual void setCallback(Callback cb) { callback = std::move(cb); }
    virtual const SignCallback& getSignCallback() const { return signCallback; }
    virtual void setSignCallback(SignCallback cb) { signCallback = std::move(cb); }

    // The button: saves the claimed day and the time, redraws, then hands the reward on.
    virtual void onClickSignCallBack(perch::Widget* sender);

    // --- what the dialog shows -------------------------------------------------------------
    // The day the button collects; 0 until a redraw finds one.
    int getClaimDay() const { return claimDay; }
    perch::Widget* getSignButton() const { return signButton; }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    // The day cards, in day order; each one's tag is its day number.
    const std::vector<perch::Widget*>& getDayPanels() const { return dayPanels; }

private:
    void buildInterface();
    perch::Widget* widget(const std::string& name) const;
    void drawDay(perch::Widget* panel, int day, int lastTaken, bool available);
    void drawButton(bool available);

    std::shared_ptr<perch::Widget> rootWidget;
    perch::Widget* signButton = nullptr;
    std::vector<perch::Widget*> dayPanels;
    int claimDay = 0;
    // Nothing in the game sets it; kept for an opener that wants one.
    Callback callback;
    SignCallback signCallback;
};
