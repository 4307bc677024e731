#include "dialogs/HelpForm.h"

#include "config/MessageList.h"
#include "engine/core/Log.h"
#include "engine/text/Label.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "save/SaveManage.h"
#include "util/GTools.h"

namespace {

#ifndef __ANDROID__
// Message.json: the keyboard and controller line under the picture (a phone has neither).
constexpr int kKeysMessage = 403;
#endif

}  // namespace

HelpForm::HelpForm() : Form(WINDOW_ID_HELP) {}

std::shared_ptr<HelpForm> HelpForm::createDialog(Callback func) {
    auto dialog = initialised(std::make_shared<HelpForm>());
    if (!dialog) {
        return nullptr;
    }
    dialog->setFunc(std::move(func));
    return dialog;
}

bool HelpForm::init() {
    return Form::init();
}

void HelpForm::onEnter() {
    Form::onEnter();
    buildInterface();
    // Seen once, however it was opened: the home screen will not open it by itself again.
    SaveManage* save = SaveManage::getInstance();
    if (save->getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false)) {
        save->setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
    }
}

void HelpForm::buildInterface() {
    // Entering again builds a fresh interface in place of the old one.
    if (rootWidget) {
        removeChild(rootWidget.get(), true);
        rootWidget.reset();
    }
    closing_ = false;
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("help: %s could not be loaded", kLayout);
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
#ifndef __ANDROID__
    if (perch::Widget* card = tools->getWidget(root, "Panel_Content")) {
        const std::string keys = MessageList::getInstance()->getMessageTextByID(kKeysMessage);
        if (auto line =
                keys.empty() ? nullptr : perch::Label::create(keys, "fonts/font_1.ttf", 19)) {
            line->setName("Txt_Keys");
            // Under the card, on the dimmed screen: the picture fills the card.
            line->setTextColor({255, 255, 255, 255});
            line->enableOutline({45, 58, 74, 255}, 3);
            line->setPosition(card->getContentSize().width * 0.5f, -20);
            // No wider than the card's picture, in either language.
            const float wide = line->getContentSize().width;
            const float room = card->getContentSize().width * 0.86f;
            if (wide > room) {
                line->setScale(room / wide);
            }
            card->addChild(line, 5);
        }
    }
#endif
    if (perch::Widget* close = tools->getWidget(root, "Btn_Close")) {
        close->addClickEventListener([this](perch::Widget* w) { onClickedCloseCallBack(w); });
        close->setTouchEnabled(true);
    }
    showFormAction(root, kBackground, kContent);
}

void HelpForm::onClickedCloseCallBack(perch::Widget* /*sender*/) {
    // A second press during the pop-out would restart it and tell `func` twice.
    if (closing_) {
        return;
    }
    closing_ = true;
    closeFormAction(rootWidget.get(), kBackground, kContent, [this](perch::Node*) {
        if (func) {
            func();
        }
    });
}

void HelpForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    if (closing_) {
        return;
    }
    closing_ = true;
    closeFormAction(rootWidget.get(), kBackground, kContent);
}
