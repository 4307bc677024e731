#pragma once

#include <functional>
#include <memory>

#include "forms/Form.h"

namespace perch {
class Widget;
}

// The alert dialog's buttons; each button carries its value as its tag.
enum class EButtonType : int {
    No = 0,
    Yes = 1,
    Ok = 2,
};

// The game's message box: one configured message with an OK button, or with Yes and No. The
// pressed button is reported to the callback at the end of the close animation, once.
class AlertDialog : public Form {
public:
    using Callback = std::function<void(EButtonType)>;

    static constexpr const char* kLayout = "ui/UI_TipDialog.csb";
    // Captions of the buttons in the message table.
    static constexpr int kMsgOk = 6;
    static constexpr int kMsgYes = 7;
    static constexpr int kMsgNo = 8;

    AlertDialog();

    // Null when the dialog cannot initialise. The caller adds it to a parent; the interface is
    // built when it enters the running scene.
    static std::shared_ptr<AlertDialog> createDialog(int msgID, bool isOkMode, Callback callback);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    // Closes with the animation and without telling the callback.
    void closeForm(perch::Object* sender) override;

    virtual int getMsgID() const { return msgID; }
    virtual void setMsgID(int id) { msgID = id; }
    virtual int getIsOkMode() const { return isOkMode; }
    virtual void setIsOkMode(int okMode) { isOkMode = okMode != 0 ? 1 : 0; }
    virtual Callback getCallback() const { return callback; }
    virtual void setCallback(Callback cb) { callback = std::move(cb); }

    perch::Widget* getRootWidget() const { return rootWidget.get(); }

private:
    void buildInterface();
    void onButtonClicked(perch::Widget* sender);

    int msgID = 0;
    int isOkMode = 0;
    Callback callback;
    std::shared_ptr<perch::Widget> rootWidget;
};
