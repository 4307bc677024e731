#include "forms/AlertDialog.h"

#include "config/MessageList.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

namespace {

// The cast also covers a failed lookup: when the name is missing or belongs to something other
// than a text, the caption is left alone.
void setCaption(perch::Node* root, const std::string& name, int msg) {
    if (auto* text = dynamic_cast<perch::Text*>(GTools::getInstance()->getWidget(root, name))) {
        text->setString(MessageList::getInstance()->getMessageTextByID(msg));
    }
}

}  // namespace

AlertDialog::AlertDialog() : Form(WINDOW_ID_ALERT) {}

std::shared_ptr<AlertDialog> AlertDialog::createDialog(int msgID, bool isOkMode,
                                                       Callback callback) {
    // Initialisation comes before the settings because it reads none of them; they are needed only
    // when the interface is built.
    auto dialog = initialised(std::make_shared<AlertDialog>());
    if (!dialog) {
        return nullptr;
    }
    dialog->setMsgID(msgID);
    dialog->setIsOkMode(isOkMode);
    dialog->setCallback(std::move(callback));
    return dialog;
}

bool AlertDialog::init() {
    return Form::init();
}

void AlertDialog::onEnter() {
    Form::onEnter();
    buildInterface();
}

void AlertDialog::onExit() {
    Form::onExit();
}

void AlertDialog::buildInterface() {
    // Entering again (after a removal without cleanup) builds a fresh interface in place of
    // the old one rather than stacking a second layout.
    if (rootWidget) {
        removeChild(rootWidget.get(), true);
        rootWidget.reset();
    }
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        return;
    }
    addChild(rootWidget);

    GTools* tools = GTools::getInstance();
    perch::Node* root = rootWidget.get();
    if (perch::Widget* center = tools->getWidget(root, kContent)) {
        center->setContentSize(winSize);
        tools->autoLayoutNode(center, 5, 0);
    }
    tools->refreshPositionByScreen(root, "Panel_Content", false);
    setCaption(root, "Txt_Content", msgID);

    // One flag drives all three rows below, so Yes and No are shown together or OK is shown alone,
    // never a mixture.
    const bool okMode = isOkMode != 0;
    struct ButtonSetup {
        const char* name;
        EButtonType type;
        bool shown;
    };
    const ButtonSetup buttons[] = {
        {"Btn_Yes", EButtonType::Yes, !okMode},
        {"Btn_No", EButtonType::No, !okMode},
        {"Btn_Ok", EButtonType::Ok, okMode},
    };
    for (const ButtonSetup& b : buttons) {
        perch::Widget* button = tools->getWidget(root, b.name);
        if (button == nullptr) {
            continue;
        }
        button->setVisible(b.shown);
        // onButtonClicked reads this tag back to learn which button was pressed, so it must match
        // EButtonType.
        button->setTag(static_cast<int>(b.type));
        if (b.shown) {
            button->addClickEventListener(
                [this](perch::Widget* sender) { onButtonClicked(sender); });
            button->setTouchEnabled(true);
        }
    }

    setCaption(root, "Txt_Ok", kMsgOk);
    setCaption(root, "Txt_Yes", kMsgYes);
    setCaption(root, "Txt_No", kMsgNo);

    showFormAction(root, kBackground, kContent);
}

void AlertDialog::onButtonClicked(perch::Widget* sender) {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
    // Read now, while the sender is at hand, so the closure carries only a value: tag 1 becomes
    // Yes, for example.
    const auto pressed = static_cast<EButtonType>(sender->getTag());
    // A second click during the animation starts another one on the same panel; the removal at
    // the end of the first stops it, so only the first button is reported.
    std::weak_ptr<AlertDialog> self = selfAs<AlertDialog>();
    closeFormAction(rootWidget.get(), kBackground, kContent, [self, pressed](perch::Node*) {
        auto dialog = self.lock();
        if (dialog && dialog->callback) {
            // A copy, and the dialog held meanwhile: the callback may remove it.
            Callback cb = dialog->callback;
            cb(pressed);
        }
    });
}

// With no callback given, the closing sequence goes straight from the animation to the removal.
void AlertDialog::closeForm(perch::Object* /*sender*/) {
    closeFormAction(rootWidget.get(), kBackground, kContent);
}
