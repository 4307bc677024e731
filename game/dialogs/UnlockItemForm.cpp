#include "dialogs/UnlockItemForm.h"

#include <cstdio>

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "config/MessageList.h"
#include "engine/core/Log.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "forms/AlertDialog.h"
#include "menu/NavMenuForm.h"
#include "meta/DiamondBalance.h"
#include "meta/Permission.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

UnlockItemForm::UnlockItemForm() : Form(WINDOW_ID_UNLOCK_ITEM) {}

std::shared_ptr<UnlockItemForm> UnlockItemForm::createUnlockDialog(int itemID, Callback func) {
    auto dialog = initialised(std::make_shared<UnlockItemForm>());
    if (!dialog) {
        return nullptr;
    }
    dialog->setItemID(itemID);
    dialog->setFunc(std::move(func));
    return dialog;
}

void UnlockItemForm::onEnter() {
    Form::onEnter();
    buildInterface();
}

void UnlockItemForm::buildInterface() {
    // Entering again (after a removal without cleanup) builds a fresh screen in place of the
    // old one rather than stacking a second layout.
    if (rootWidget) {
        removeChild(rootWidget.get(), true);
        rootWidget.reset();
    }
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("unlock dialog: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);
    perch::Node* root = rootWidget.get();

    perch::Widget* center = tools().getWidget(root, kContent);
    if (center != nullptr) {
        center->setContentSize(winSize);
        tools().autoLayoutNode(center, 5, 0);
    }
    tools().refreshPositionByScreen(center, "Panel_Content", false);

    MessageList* messages = MessageList::getInstance();
    tools().setWidgetText(tools().getWidget(center, "Txt_Yes"),
                          messages->getMessageTextByID(AlertDialog::kMsgYes));
    tools().setWidgetText(tools().getWidget(center, "Txt_No"),
                          messages->getMessageTextByID(AlertDialog::kMsgNo));

    if (perch::Widget* yes = tools().getWidget(root, "Btn_Yes")) {
        yes->addClickEventListener([this](perch::Widget* w) { onClickedYesCallBack(w); });
        yes->setTouchEnabled(true);
    }
    if (perch::Widget* no = tools().getWidget(root, "Btn_No")) {
        no->addClickEventListener([this](perch::Widget* w) { onClickedNoCallBack(w); });
        no->setTouchEnabled(true);
    }

    showFormAction(root, kBackground, kContent);
    refresh(nullptr);
}

void UnlockItemForm::refresh(perch::Object* /*sender*/) {
    item = ItemList::getInstance()->getDecoItemById(itemID);
    if (item == nullptr) {
        // The layout's own price text stays.
        return;
    }
    char price[16];
    std::snprintf(price, sizeof price, "%d", item->getFNumber());
    tools().setWidgetText(tools().getWidget(rootWidget.get(), "Txt_Number"), price);
    // The card covers the shop's own picture of the bird, so it shows which bird is for sale.
    if (auto* icon =
            dynamic_cast<perch::ImageView*>(tools().getWidget(rootWidget.get(), "Img_Icon"))) {
        icon->loadTexture(item->getFIcon());
    }
}

void UnlockItemForm::onClickedYesCallBack(perch::Widget* /*sender*/) {
    answer(true);
}

void UnlockItemForm::onClickedNoCallBack(perch::Widget* /*sender*/) {
    answer(false);
}

void UnlockItemForm::answer(bool yes) {
    if (answered) {
        return;
    }
    answered = true;
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
    std::weak_ptr<UnlockItemForm> self = selfAs<UnlockItemForm>();
    closeFormAction(rootWidget.get(), kBackground, kContent, [self, yes](perch::Node*) {
        auto dialog = self.lock();
        if (!dialog) {
            return;
        }
        if (yes) {
            dialog->buy();
        }
        if (dialog->func) {
            // A copy: the callback may replace it or drop the dialog's last owner.
            Callback done = dialog->func;
            done();
        }
    });
}

void UnlockItemForm::buy() {
    if (item == nullptr) {
        return;
    }
    auto* menu = dynamic_cast<NavMenuForm*>(getParent());
    SaveManage* save = SaveManage::getInstance();
    if (Permission::getInstance()->getDecoItemPermission(itemID) == Permission::PERMISSION_USABLE) {
        // Already the player's (bought through another dialog meanwhile): nothing to pay.
        perch::log("unlock dialog: bird %d is already usable; nothing paid", itemID);
        return;
    }
    const int balance = DiamondBalance::get();
    const int price = item->getFNumber();
    if (price < 0 || item->getFUnlockKey().empty()) {
        // Nothing to unlock, or a price that would pay the player: no diamonds change hands.
        perch::log("unlock dialog: bird %d cannot be bought (price %d, unlock key \"%s\")", itemID,
                   price, item->getFUnlockKey().c_str());
        return;
    }
    if (balance < price) {
        if (menu != nullptr) {
            menu->showAlertDialog(kMsgTooFewDiamonds, true, {});
        }
        return;
    }
    // Payment and bird in one durable step: a kill at any moment keeps both or neither.
    save->saveTogether([this, price] {
        DiamondBalance::credit(-price);
        Permission::getInstance()->unlockDecoItemPermission(itemID);
    });
    if (menu != nullptr) {
        // The counter shows what is left at once, not at the next redraw.
        menu->refresh(nullptr);
        menu->showBuySuccess(item->getFIcon(), 1.0f, {}, 0);
    } else {
        perch::log("unlock dialog: bird %d unlocked outside a navigation menu", itemID);
    }
}

void UnlockItemForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    // Closed without an answer: a press during the pop-out must not give one.
    answered = true;
    closeFormAction(rootWidget.get(), kBackground, kContent);
}
