#include "dialogs/HelpForm.h"

#include "engine/platform/Log.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "save/SaveManage.h"
#include "util/GTools.h"

namespace {

const char* const kBackground = "Panel_Game";
const char* const kContent = "Panel_Center";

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
