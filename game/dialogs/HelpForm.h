#pragma once

#include <functional>
#include <memory>

#include "forms/Form.h"

namespace perch {
class Widget;
}

// How to play, as a popup of the navigation menu: illustrated panels on one card, closed by
// its own button. The home screen opens it by itself on the first visit after installation.
class HelpForm : public Form {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayout = "ui/UI_HelpDialog.csb";

    HelpForm();

    // Null when the dialog cannot initialise. The caller adds it to a parent; the interface is
    // built each time it enters the running scene. `func` runs once, after the close button's
    // pop-out.
    static std::shared_ptr<HelpForm> createDialog(Callback func);

    bool init() override;
    // The form's entry, then the interface and the pop-in. Opening counts as the first help
    // having been shown.
    void onEnter() override;
    // Pops out and leaves without calling `func`.
    void closeForm(perch::Object* sender) override;

    virtual const Callback& getFunc() const { return func; }
    virtual void setFunc(Callback callback) { func = std::move(callback); }

    virtual void onClickedCloseCallBack(perch::Widget* sender);

    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    // Whether a close has begun: the dialog leaves at the end of its pop-out.
    bool isClosing() const { return closing_; }

private:
    void buildInterface();

    std::shared_ptr<perch::Widget> rootWidget;
    Callback func;
    bool closing_ = false;
};
