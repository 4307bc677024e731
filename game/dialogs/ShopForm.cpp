/*
 * Builds the bird shop from its layout, lists the catalogue and lets the player buy or play with
 * the selected bird. A row's tag carries its item id; a tap copies that tag into selectedItemID,
 * and freshSelection redraws the frames, lock marks and detail panel from it. Ownership and the
 * bird in use are read again from Permission and SaveManage at each redraw, so nothing is cached
 * here. Buying goes through the parent menu's unlock dialog, while playing saves the bird and
 * replaces the scene after a short delay. initItems has to run before the first freshSelection,
 * since it creates the rows and the initial selection.
 */
#include "dialogs/ShopForm.h"

#include <cstdio>

#include "app/GameScene.h"
#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "menu/NavMenuForm.h"
#include "meta/Permission.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

namespace {

// Accepts null so that callers can pass a lookup result straight in; a widget absent from the
// layout is skipped.
void setShown(perch::Widget* widget, bool shown) {
    if (widget != nullptr) {
        widget->setVisible(shown);
    }
}

// Loads the picture at its own size; a path that names no image keeps what was there.
void showImage(perch::Widget* widget, const std::string& path) {
    if (auto* image = dynamic_cast<perch::ImageView*>(widget)) {
        image->ignoreContentAdaptWithSize(true);
        image->loadTexture(path);
    }
}

void playClick() {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
}

}  // namespace

// The observer captures a raw this, so the destructor has to remove it before the form's memory
// goes.
ShopForm::ShopForm() : Form(WINDOW_ID_SHOP) {
    perch::NotificationCenter::instance().addObserver(
        this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
}

ShopForm::~ShopForm() {
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Refresh);
}

std::shared_ptr<ShopForm> ShopForm::create() {
    return initialised(std::make_shared<ShopForm>());
}

bool ShopForm::init() {
    if (!Form::init()) {
        return false;
    }
    buildInterface();
    return true;
}

void ShopForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    // init still returns true after this return, so the form can exist with rootWidget, itemPage
    // and itemListView all null; methods that walk the list test for that.
    if (!rootWidget) {
        perch::log("shop: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);
    perch::Node* root = rootWidget.get();

    perch::Widget* center = layOutDialogFrame(rootWidget.get(), kContent);

    tools().refreshPositionByParent(center, "Panel_Info", false);
    perch::Widget* info = tools().getWidget(root, "Panel_Info");
    itemPage = tools().getWidget(info, "Panel_ItemPage");
    setShown(itemPage, true);
    // Null both when the name is not found and when the widget is not a ListView. The pointer does
    // not own the list; rootWidget keeps the tree alive.
    itemListView = dynamic_cast<perch::ListView*>(tools().getWidget(itemPage, "ListView_Birds"));
    if (itemListView != nullptr) {
        itemListView->setScrollBarEnabled(false);
    }

    if (perch::Widget* buy = tools().getWidget(itemPage, "Btn_Buy")) {
        buy->addClickEventListener([this](perch::Widget* w) { onClickedBuyCallBack(w); });
    }
    if (perch::Widget* play = tools().getWidget(itemPage, "Btn_Play")) {
        play->addClickEventListener([this](perch::Widget* w) { onClickedPlayCallBack(w); });
    }

    // Rows first, then the drawing that frames one of them, then the fade-in, so the dialog
    // appears already filled.
    initItems();
    freshSelection();
    showFormAction2(root, kBackground, kContent);
}

void ShopForm::initItems() {
    perch::Widget* rowTemplate = tools().getWidget(rootWidget.get(), "Panel_Item");
    if (rowTemplate == nullptr || itemListView == nullptr) {
        perch::log("shop: %s has no row template or no list", kLayout);
        return;
    }
    for (DecoItem* item : ItemList::getInstance()->getDecoItemList()) {
        // Each bird gets its own copy of the template, so pictures, tags and listeners do not mix
        // between rows.
        std::shared_ptr<perch::Widget> row = rowTemplate->clone();
        row->addClickEventListener([this](perch::Widget* w) { onClickedItemCallBack(w); });
        row->setTouchEnabled(true);
        // The tag is the only link from a row back to its bird: taps, redraws, getRowIds and
        // getRow all depend on it.
        row->setTag(item->getID());
        setShown(tools().getWidget(row.get(), "Img_SelBox"), false);
        showImage(tools().getWidget(row.get(), "Img_Icon"), item->getFIcon());
        if (perch::Widget* badge = tools().getWidget(row.get(), "Img_New")) {
            badge->ignoreContentAdaptWithSize(true);
            badge->setVisible(false);
        }
        itemListView->pushBackCustomItem(row);
        // 0 stands for no selection yet, so the first bird wins: with ids 3, 7, 9 the selection
        // becomes 3 and stays there. An empty catalogue leaves it at 0.
        if (selectedItemID == 0) {
            selectedItemID = item->getID();
        }
    }
}

// A lock type of 0 means free, and the permission is then not consulted. Otherwise a permission of
// 0 counts as owned and any other value as locked.
bool ShopForm::isLocked(const DecoItem& item) {
    return item.getFLockType() != 0 &&
           Permission::getInstance()->getDecoItemPermission(item.getID()) != 0;
}

void ShopForm::freshSelection() {
    ItemList* items = ItemList::getInstance();
    if (itemListView != nullptr) {
        for (const auto& row : itemListView->getItems()) {
            setShown(tools().getWidget(row.get(), "Img_SelBox"), row->getTag() == selectedItemID);
            // The list marks the birds still to be bought, so the player need not tap each one.
            const DecoItem* rowItem = items->getDecoItemById(row->getTag());
            setShown(tools().getWidget(row.get(), "Img_Lock"),
                     rowItem != nullptr && isLocked(*rowItem));
        }
    }
    // With an unknown id the rows are already updated, but the detail panel keeps what it showed
    // before.
    DecoItem* item = items->getDecoItemById(selectedItemID);
    if (item == nullptr) {
        return;
    }
    showImage(getDetailWidget("Img_ItemIcon"), item->getFIcon());
    // Enough for any 32-bit int: the longest, -2147483648, takes 11 characters and the terminator.
    char price[16];
    std::snprintf(price, sizeof price, "%d", item->getFNumber());
    tools().setWidgetText(getDetailWidget("Txt_Price"), price);
    tools().setWidgetText(getDetailWidget("Txt_Name"), item->getFName());
    tools().setWidgetText(getDetailWidget("Txt_Desc"), item->getFDesc());
    setShown(getDetailWidget("Img_Hot"), false);

    const bool chosen =
        item->getID() == SaveManage::getInstance()->getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0);
    bool buy = false;
    bool play = false;
    // At most one of buy and play becomes true. A bird with lock type 2 and permission 1 offers
    // Buy; once its permission is 0 it offers Play; once it is also the saved bird it offers
    // neither.
    if (chosen) {
        // The bird in use: nothing to do with it here.
    } else if (item->getFLockType() == 0) {
        play = true;
    } else if (Permission::getInstance()->getDecoItemPermission(item->getID()) != 0) {
        buy = true;
    } else {
        play = true;
    }
    setShown(getDetailWidget("Btn_Buy"), buy);
    setShown(getDetailWidget("Btn_Play"), play);
    setShown(getDetailWidget("Img_Flag"), play);
    setShown(getDetailWidget("Img_Pricebg"), buy);
    // Without it the chosen bird's panel would offer nothing and say nothing.
    setShown(getDetailWidget("Img_Chosen"), chosen);
}

void ShopForm::refresh(perch::Object* /*sender*/) {
    freshSelection();
}

void ShopForm::onClickedItemCallBack(perch::Widget* row) {
    if (row == nullptr || closing_) {
        return;
    }
    playClick();
    selectedItemID = row->getTag();
    freshSelection();
}

void ShopForm::onClickedBuyCallBack(perch::Widget* button) {
    DecoItem* item = ItemList::getInstance()->getDecoItemById(selectedItemID);
    if (item == nullptr || closing_) {
        return;
    }
    playClick();
    delayEnableWidget(button, kButtonRest);
    auto* menu = dynamic_cast<NavMenuForm*>(getParent());
    if (menu == nullptr) {
        perch::log("shop: no navigation menu to open the unlock dialog");
        return;
    }
    const int id = item->getID();
    // Asked again at the tap, because the button reflects the last redraw and the bird may have
    // become owned since.
    if (Permission::getInstance()->getDecoItemPermission(id) != 0) {
        // Redraws whatever the answer: the bird may be owned now.
        std::weak_ptr<ShopForm> self = selfAs<ShopForm>();
        // The dialog may be answered after the shop has gone. The weak pointer then fails to lock
        // and the redraw is skipped, where a captured this would dangle.
        menu->showUnlockDialog(id, [self] {
            if (auto shop = self.lock()) {
                shop->freshSelection();
            }
        });
    } else {
        menu->showAlertDialog(kMsgAlreadyOwned, true, {});
    }
}

void ShopForm::onClickedPlayCallBack(perch::Widget* button) {
    if (closing_) {
        // The shop is fading out: the game it would start dies with it, half begun.
        return;
    }
    playClick();
    delayEnableWidget(button, kButtonRest);
    if (DecoItem* item = ItemList::getInstance()->getDecoItemById(selectedItemID)) {
        // Saved before the delay starts, so the choice is already stored when the game scene is
        // built. An unknown id leaves the saved bird as it was, and the game still starts.
        SaveManage::getInstance()->setIntSave(SAVE_ID_INT_FIGHT_BIRD, item->getID());
    }
    delayExecute(this, kPlayDelay, [] {
        // The scene is built only when the delay ends; if that yields null, the current scene
        // keeps running.
        if (auto game = GameScene::scene()) {
            perch::Stage::current().replaceScene(game);
        } else {
            perch::log("shop: the game scene could not be built");
        }
    });
}

void ShopForm::closeForm(perch::Object* sender) {
    // Set before the fade begins, so taps on rows, Buy or Play during the animation return early.
    closing_ = true;
    Form::closeForm(sender);
    closeFormAction2(rootWidget.get(), kBackground, kContent);
}

std::vector<int> ShopForm::getRowIds() const {
    std::vector<int> ids;
    if (itemListView != nullptr) {
        for (const auto& row : itemListView->getItems()) {
            ids.push_back(row->getTag());
        }
    }
    return ids;
}

// Returns the first match in list order. The list owns the row, so the pointer is good only while
// the row stays in it.
perch::Widget* ShopForm::getRow(int itemID) const {
    if (itemListView == nullptr) {
        return nullptr;
    }
    for (const auto& row : itemListView->getItems()) {
        if (row->getTag() == itemID) {
            return row.get();
        }
    }
    return nullptr;
}

perch::Widget* ShopForm::getDetailWidget(const std::string& name) const {
    return tools().getWidget(itemPage, name);
}
