#pragma once

#include <functional>
#include <memory>

#include "forms/Form.h"

class DecoItem;

namespace perch {
class Widget;
}

// Asks whether to spend diamonds on a locked bird. Yes pays the price and unlocks it (with the
// purchase confirmation), or, when the diamonds do not cover it, shows the alert that says so;
// no changes nothing. Either answer ends in `func` once, just before the dialog leaves.
class UnlockItemForm : public Form {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayout = "ui/UI_UnlockDialog.csb";
    // "Not enough diamonds" of the message table.
    static constexpr int kMsgTooFewDiamonds = 5;

    UnlockItemForm();

    // Null when the dialog cannot initialise. The screen is built when it enters the running
    // scene; the caller adds it to the navigation menu.
    static std::shared_ptr<UnlockItemForm> createUnlockDialog(int itemID, Callback func);

    // Builds the screen after the form's own entry handling.
    void onEnter() override;
    // Looks the bird up and shows its price.
    void refresh(perch::Object* sender) override;
    // Pops out without an answer: `func` is not called.
    void closeForm(perch::Object* sender) override;

    virtual int getItemID() const { return itemID; }
    virtual void setItemID(int id) { itemID = id; }
    virtual Callback getFunc() const { return func; }
    virtual void setFunc(Callback callback) { func = std::move(callback); }

    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    // The bird looked up when the dialog was drawn, or null.
    DecoItem* getItem() const { return item; }

    virtual void onClickedYesCallBack(perch::Widget* sender);
    virtual void onClickedNoCallBack(perch::Widget* sender);

private:
    void buildInterface();
    // Pops out; at the end of the animation the answer takes effect, then `func`.
    void answer(bool yes);
    // Pays and unlocks, or shows why it cannot.
    void buy();

    int itemID = 0;
    Callback func;
    std::shared_ptr<perch::Widget> rootWidget;
    DecoItem* item = nullptr;
    // Set by the first answer: a second press during the pop-out changes nothing.
    bool answered = false;
};
