#include "menu/NavMenuForm.h"

#include <cstdint>
#include <cstdio>

#include "config/ItemList.h"
#include "config/Message.h"
#include "config/MessageList.h"
#include "config/MoreGameItem.h"
#include "config/SignItem.h"
#include "dialogs/BuySuccessForm.h"
#include "dialogs/HelpForm.h"
#include "dialogs/SettingForm.h"
#include "dialogs/ShopForm.h"
#include "dialogs/SignRewardForm.h"
#include "dialogs/UnlockItemForm.h"
#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "meta/DayReward.h"
#include "meta/DiamondBalance.h"
#include "platform/SupSDK.h"
#include "play/GameOverForm.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"
#include "util/ScreenMetrics.h"

using perch::Call;
using perch::Delay;
using perch::FadeIn;
using perch::FadeOut;
using perch::MoveTo;
using perch::Sequence;

namespace {

GTools& tools() {
    return *GTools::getInstance();
}

std::string formatInt(const char* format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

void playClick() {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
}

// The main dialogs that have no close button of their own: the back button is their way out.
bool closedByBackButton(WINDOW_ID id) {
    return id == WINDOW_ID_SHOP || id == WINDOW_ID_SETTING || id == WINDOW_ID_GIFT_REWARD ||
           id == WINDOW_ID_SIGN_REWARD;
}

// The gift's countdown. Under an hour it reads minutes and seconds; a clock set back can make
// the wait longer, and then the hours show too rather than a wait that looks short.
std::string giftCountdownText(int64_t remaining) {
    if (remaining < 3600) {
        return tools().intToTime(static_cast<int>(remaining));
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(remaining / 3600),
                  static_cast<int>(remaining / 60 % 60), static_cast<int>(remaining % 60));
    return buf;
}

std::string messageText(int id) {
    const Message* message = MessageList::getInstance()->getMessageByID(id);
    return message != nullptr ? message->getMessageText() : std::string();
}

}  // namespace

NavMenuForm::NavMenuForm() : Form(WINDOW_ID_NAV_MENU) {
    // The menu never takes the back key: the screen under it or the dialog over it does.
    keyboardEnabled = false;
    auto& centre = perch::NotificationCenter::instance();
    centre.addObserver(this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
    centre.addObserver(this, ENotify_Exit_Game,
                       [this](perch::Object* sender) { showExitDialog(sender); });
    centre.addObserver(this, ENotify_Dialog_Back,
                       [this](perch::Object*) { onClickedBackCallBack(nullptr); });
    centre.addObserver(this, ENotify_Player_Reward,
                       [this](perch::Object* amount) { onAddDiamonds(amount); });
    addVideoListener();
}

NavMenuForm::~NavMenuForm() {
    // The menu installs no input listener of its own (its widgets' listeners go with them).
    auto& centre = perch::NotificationCenter::instance();
    centre.removeObserver(this, ENotify_Refresh);
    centre.removeObserver(this, ENotify_Exit_Game);
    centre.removeObserver(this, ENotify_Dialog_Back);
    centre.removeObserver(this, ENotify_Player_Reward);
    removeVideoListener();
}

std::shared_ptr<NavMenuForm> NavMenuForm::create() {
    return initialised(std::make_shared<NavMenuForm>());
}

std::weak_ptr<NavMenuForm> NavMenuForm::weakMenu() {
    return std::static_pointer_cast<NavMenuForm>(weak_from_this().lock());
}

bool NavMenuForm::init() {
    if (!Form::init()) {
        return false;
    }
    buildInterface();
    return true;
}

perch::Widget* NavMenuForm::placePanel(const std::string& name) {
    tools().refreshPositionByScreen(contentPanel, name, false);
    perch::Widget* panel = tools().getWidget(contentPanel, name);
    // The top row steps down by the safe margin; the bottom row sets its own height.
    if (panel != nullptr && panel->getPositionY() > winSize.height * 0.5f) {
        panel->setPositionY(panel->getPositionY() - hudInset());
    }
    return panel;
}

void NavMenuForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        // The screen under the menu still works; only the menu is missing.
        perch::log("nav menu: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget, kLayoutZ);

    contentPanel = tools().getWidget(rootWidget.get(), "Panel_Content");
    if (contentPanel != nullptr) {
        contentPanel->setContentSize(winSize);
    }
    placePanel("Panel_Diamond");
    diamondAddText =
        dynamic_cast<perch::TextAtlas*>(tools().getWidget(contentPanel, "Txt_Diamond_Add"));
    if (diamondAddText != nullptr) {
        diamondAddText->setVisible(false);
    }
    diamondStreak = tools().getWidget(contentPanel, "Panel_DiamondStreak");
    if (diamondStreak != nullptr) {
        diamondStreak->setVisible(false);
    }

    placePanel("Panel_Set");
    if (perch::Widget* button = tools().getWidget(contentPanel, "Btn_Set")) {
        button->addClickEventListener([this](perch::Widget* w) { onClickedSetCallBack(w); });
    }
    placePanel("Panel_Pause");
    placePanel("Panel_Back");
    if (perch::Widget* button = tools().getWidget(contentPanel, "Btn_Back")) {
        button->addClickEventListener([this](perch::Widget* w) { onClickedBackCallBack(w); });
    }
    placePanel("Panel_Help");
    if (perch::Widget* button = tools().getWidget(contentPanel, "Btn_Help")) {
        button->addClickEventListener([this](perch::Widget* w) { showHelpDialog(w); });
        button->setTouchEnabled(true);
    }

    moreGamePanel = placePanel("Panel_MoreGame");
    if (moreGamePanel != nullptr) {
        moreGamePanel->addClickEventListener(
            [this](perch::Widget* w) { onClickMoreGameCallBack(w); });
        moreGamePanel->setTouchEnabled(false);
        moreGamePanel->setVisible(false);
    }
    if (perch::Widget* sign = placePanel("Panel_Sign")) {
        sign->setPositionY(kButtonRowY + hudInset());
        sign->addClickEventListener([this](perch::Widget* w) { onClickSignRewardCallBack(w); });
        sign->setTouchEnabled(true);
    }
    if (perch::Widget* gift = placePanel("Panel_Gift")) {
        gift->setPositionY(kButtonRowY + hudInset());
        gift->addClickEventListener([this](perch::Widget* w) { onClickGiftRewardCallBack(w); });
        // Dark until the countdown's first tick decides what it shows.
        gift->setTouchEnabled(false);
        hideWidgetItem(gift);
        giftTimeText = dynamic_cast<perch::Text*>(tools().getWidget(gift, "Txt_GiftTime"));
    }
    if (perch::Widget* shop = placePanel("Panel_Shop")) {
        shop->setPositionY(kButtonRowY + hudInset());
        shop->addClickEventListener([this](perch::Widget* w) { onClickShopCallBack(w); });
        shop->setTouchEnabled(true);
    }

    touchBlocker = tools().getWidget(rootWidget.get(), "Panel_TouchEnabled");
    if (touchBlocker != nullptr) {
        touchBlocker->setLocalZOrder(10);
        touchBlocker->setTouchEnabled(true);
        touchBlocker->setVisible(false);
    }

    scheduleGiftTime();
    refresh(nullptr);
}

void NavMenuForm::onEnter() {
    Form::onEnter();
    refresh(nullptr);
}

// --- button sets ---------------------------------------------------------------------------

void NavMenuForm::setPanelShown(const std::string& name, bool shown) {
    tools().setWidgetEnabled(contentPanel, name, shown);
}

void NavMenuForm::showHomeMenu() {
    mode_ = Mode::Home;
    setPanelShown("Panel_Set", true);
    setPanelShown("Panel_Pause", false);
    setPanelShown("Panel_Back", false);
    setPanelShown("Panel_Sign", true);
    setPanelShown("Panel_Gift", true);
    setPanelShown("Panel_Shop", true);
    setPanelShown("Panel_Help", true);
}

void NavMenuForm::showGameMenu() {
    mode_ = Mode::Game;
    for (const char* name : {"Panel_Set", "Panel_Pause", "Panel_Back", "Panel_Sign", "Panel_Gift",
                             "Panel_Shop", "Panel_Help"}) {
        setPanelShown(name, false);
    }
    if (moreGamePanel != nullptr) {
        moreGamePanel->setVisible(false);
    }
}

void NavMenuForm::showDialogMenu() {
    Form* dialog = getCurrentDialog();
    if (dialog == nullptr) {
        // A popup over the bare screen leaves its buttons as they are.
        return;
    }
    mode_ = Mode::Dialog;
    for (const char* name :
         {"Panel_Set", "Panel_Pause", "Panel_Sign", "Panel_Gift", "Panel_Shop", "Panel_Help"}) {
        setPanelShown(name, false);
    }
    setPanelShown("Panel_Back", closedByBackButton(dialog->getWindowID()));
    if (moreGamePanel != nullptr) {
        moreGamePanel->setVisible(false);
    }
}

// --- dialogs -------------------------------------------------------------------------------

Form* NavMenuForm::getCurrentDialog() const {
    auto dialog = currentDialog.lock();
    return dialog && dialog->getParent() == this ? dialog.get() : nullptr;
}

Form* NavMenuForm::getSuccessPopup() const {
    auto popup = successPopup.lock();
    return popup && popup->getParent() == this ? popup.get() : nullptr;
}

void NavMenuForm::showDialog(WINDOW_ID id) {
    if (Form* open = getCurrentDialog()) {
        // Held until the removal is over: the dialog may be released by it.
        auto keep = std::static_pointer_cast<Form>(open->shared_from_this());
        keep->removeFromParent(true);
    }
    currentDialog.reset();
    openDialog(newMainDialog(id), kMainDialogZ, &currentDialog);
}

Form* NavMenuForm::openDialog(std::shared_ptr<Form> dialog, int z, std::weak_ptr<Form>* slot) {
    if (!dialog) {
        // Its factory has said why; the menu stays as it was.
        return nullptr;
    }
    if (slot != nullptr) {
        *slot = dialog;
    }
    addChild(dialog, z);
    showDialogMenu();
    return dialog.get();
}

void NavMenuForm::showLoginRewardForm() {
    std::weak_ptr<NavMenuForm> self = weakMenu();
    auto onSigned = [self](bool done) {
        auto menu = self.lock();
        if (menu && done) {
            menu->hideSubWidgetByName(tools().getWidget(menu->contentPanel, "Panel_Sign"),
                                      "Img_Pot");
        }
    };
    auto onClaim = [self](SignItem* item) {
        auto menu = self.lock();
        if (!menu || item == nullptr) {
            return;
        }
        // A bird the player already has is worth its diamonds instead.
        const bool ownedBird = DayReward::isOwnedBird(*item);
        if (item->getFType() == 0 || ownedBird) {
            menu->showAddDiamonds(DayReward::diamonds(*item));
        } else if (item->getFType() == kSignRewardUnlock && !item->getFUnlockKey().empty()) {
            // A bird: owned from now on, as the popup tells the player.
            SaveManage::getInstance()->unlock(item->getFUnlockKey());
        }
        menu->showBuySuccess(
            ownedBird ? DayReward::kOwnedBirdIcon : item->getFIcon(), 1.0f,
            [self](perch::Object*) {
                if (auto m = self.lock()) {
                    m->closeSuccessPopup();
                }
            },
            ownedBird ? DayReward::diamonds(*item) : item->getFNumber());
    };
    openDialog(newSignRewardDialog(onSigned, onClaim), kMainDialogZ, &currentDialog);
}

void NavMenuForm::showGameOver(int score, GameCallback again, GameCallback resume) {
    if (Form* open = getCurrentDialog();
        open != nullptr && open->getWindowID() == WINDOW_ID_GAME_OVER) {
        // One ended game, one dialog: a second would let the game be continued twice.
        perch::log("nav menu: a game-over dialog is already open (score %d)", score);
        return;
    }
    openDialog(newGameOverDialog(score, std::move(again), std::move(resume)), kMainDialogZ,
               &currentDialog);
}

void NavMenuForm::showHelpDialog(perch::Widget* sender) {
    if (sender != nullptr) {
        delayEnableWidget(sender, kButtonReenable);
    }
    // The help popup closes itself; the menu keeps nothing of it.
    openDialog(newHelpDialog([] {}), kPopupZ);
}

void NavMenuForm::showAlertDialog(int msgID, bool okMode, AlertCallback callback) {
    auto dialog = AlertDialog::createDialog(msgID, okMode,
                                            [callback = std::move(callback)](EButtonType button) {
                                                if (callback) {
                                                    callback(button);
                                                }
                                            });
    if (!dialog) {
        perch::log("nav menu: the alert for message %d could not be built", msgID);
    }
    openDialog(std::move(dialog), kPopupZ);
}

void NavMenuForm::showUnlockDialog(int itemId, GameCallback callback) {
    openDialog(newUnlockDialog(itemId, std::move(callback)), kPopupZ);
}

void NavMenuForm::showBuySuccess(const std::string& icon, float scale, PopupCallback callback,
                                 int count) {
    auto popup = newBuySuccess(icon, scale, std::move(callback), count);
    if (!popup) {
        return;
    }
    // One celebration at a time: a second reward (rate and share pressed together) takes the
    // first one's place rather than stacking over it where the menu could no longer close it.
    closeSuccessPopup();
    openDialog(std::move(popup), kPopupZ, &successPopup);
}

void NavMenuForm::closeSuccessPopup() {
    if (auto popup = successPopup.lock()) {
        popup->closeForm(nullptr);
    }
    successPopup.reset();
}

void NavMenuForm::showExitDialog(perch::Object* /*sender*/) {
    showAlertDialog(kMsgExit, false, [](EButtonType button) {
        if (button == EButtonType::Yes) {
            // The runner then stores the settings, closes audio and the window, and exits.
            perch::Stage::current().end();
        }
    });
}

// --- the dialogs of later screens ----------------------------------------------------------

std::shared_ptr<Form> NavMenuForm::newMainDialog(WINDOW_ID id) {
    if (id == WINDOW_ID_SETTING) {
        return SettingForm::create();
    }
    if (id == WINDOW_ID_SHOP) {
        return ShopForm::create();
    }
    if (id == WINDOW_ID_GIFT_REWARD) {
        perch::log("nav menu: dialog %d is not available yet", static_cast<int>(id));
    }
    return nullptr;
}

std::shared_ptr<Form> NavMenuForm::newSignRewardDialog(SubWindowCallback onSigned,
                                                       SignCallback onClaim) {
    auto dialog = SignRewardForm::create();
    if (!dialog) {
        perch::log("nav menu: the sign-in dialog could not be built");
        return nullptr;
    }
    dialog->setSubWindowCallback(std::move(onSigned));
    dialog->setSignCallback(std::move(onClaim));
    return dialog;
}

std::shared_ptr<Form> NavMenuForm::newGameOverDialog(int score, GameCallback again,
                                                     GameCallback resume) {
    return GameOverForm::createDialog(score, std::move(again), std::move(resume));
}

std::shared_ptr<Form> NavMenuForm::newHelpDialog(std::function<void()> onClosed) {
    return HelpForm::createDialog(std::move(onClosed));
}

std::shared_ptr<Form> NavMenuForm::newUnlockDialog(int itemId, GameCallback callback) {
    return UnlockItemForm::createUnlockDialog(itemId, std::move(callback));
}

std::shared_ptr<Form> NavMenuForm::newBuySuccess(const std::string& icon, float scale,
                                                 PopupCallback callback, int count) {
    return BuySuccessForm::create(icon, scale, std::move(callback), count);
}

// --- buttons -------------------------------------------------------------------------------

void NavMenuForm::onClickedSetCallBack(perch::Widget* sender) {
    playClick();
    showDialog(WINDOW_ID_SETTING);
    delayEnableWidget(sender, kButtonReenable);
}

void NavMenuForm::onClickShopCallBack(perch::Widget* sender) {
    playClick();
    showDialog(WINDOW_ID_SHOP);
    delayEnableWidget(sender, kButtonReenable);
}

void NavMenuForm::onClickSignRewardCallBack(perch::Widget* sender) {
    playClick();
    showLoginRewardForm();
    delayEnableWidget(sender, kButtonReenable);
}

int64_t NavMenuForm::giftTimeLeft() const {
    // In 64 bits, so the wait still ends after January 2038; the saved time is not ours to
    // trust, so nothing here may overflow (the clock never reads before 1970).
    SaveManage* save = SaveManage::getInstance();
    const int64_t now = tools().currentMachineTime();
    const int64_t last = save->getTimeSave(SAVE_ID_INT_LAST_GET_GIFT);
    if (last < now - kGiftWait) {
        return 0;
    }
    if (last > now && last - now > kGiftWait) {
        // More than a wait ahead (a clock set far ahead and back): the wait counts from now.
        save->setTimeSave(SAVE_ID_INT_LAST_GET_GIFT, now);
        return kGiftWait;
    }
    return last - now + kGiftWait;
}

void NavMenuForm::scheduleGiftTime() {
    schedule([this](float dt) { updateGiftTime(dt); }, 1.0f, kGiftTimer);
}

perch::Widget* NavMenuForm::giftPanel() const {
    return tools().getWidget(contentPanel, "Panel_Gift");
}

void NavMenuForm::setGiftLook(bool ready, const std::string& text) {
    perch::Widget* gift = giftPanel();
    if (gift == nullptr) {
        return;
    }
    if (perch::Widget* on = tools().getWidget(gift, "Img_Gift_On")) {
        on->setVisible(ready);
    }
    if (perch::Widget* off = tools().getWidget(gift, "Img_Gift_Off")) {
        off->setVisible(!ready);
    }
    if (giftTimeText != nullptr) {
        giftTimeText->setString(text);
        giftTimeText->setVisible(!ready);
    }
    gift->setTouchEnabled(ready);
}

void NavMenuForm::onClickGiftRewardCallBack(perch::Widget* sender) {
    playClick();
    if (sender != nullptr) {
        delayEnableWidget(sender, kButtonReenable);
    }
    if (giftTimeLeft() > 0) {
        // Touchable again for a moment after a tap, before the countdown's next tick; or lit
        // while the clock went back. Either way the button shows the true wait from now on.
        if (!isScheduled(kGiftTimer)) {
            scheduleGiftTime();
        }
        updateGiftTime(0);
        return;
    }
    if (perch::Widget* gift = giftPanel()) {
        gift->setTouchEnabled(false);
    }
    // The wait restarts now, whether or not the video is watched to the end.
    SaveManage::getInstance()->setTimeSave(SAVE_ID_INT_LAST_GET_GIFT, tools().currentMachineTime());
    scheduleGiftTime();
    showRewardVideo(kGiftVideoKey);
}

void NavMenuForm::onClickMoreGameCallBack(perch::Widget* sender) {
    if (sender == nullptr || sender->getTag() <= 0) {
        return;
    }
    if (MoreGameItem* item = ItemList::getInstance()->getMoreGameItemById(sender->getTag())) {
        SupSDK::getInstance()->showMoreGame(item->getFPackID());
    }
}

void NavMenuForm::onClickedBackCallBack(perch::Widget* sender) {
    if (sender != nullptr) {
        playClick();
        delayEnableWidget(sender, kButtonReenable);
    }
    Form* open = getCurrentDialog();
    if (open == nullptr) {
        return;
    }
    if (closedByBackButton(open->getWindowID())) {
        auto keep = std::static_pointer_cast<Form>(open->shared_from_this());
        keep->closeForm(nullptr);
        currentDialog.reset();
    }
    if (preScenseType == SCENE_GAME) {
        showGameMenu();
    } else {
        showHomeMenu();
    }
}

void NavMenuForm::updateGiftTime(float /*dt*/) {
    const int64_t remaining = giftTimeLeft();
    if (remaining > 0) {
        setGiftLook(false, giftCountdownText(remaining));
        return;
    }
    unschedule(kGiftTimer);
    if (SupSDK::getInstance()->getHasVideo()) {
        setGiftLook(true, "");
    } else {
        // Nothing to show yet: the button stays dark until a menu is built anew.
        setGiftLook(false, messageText(kMsgNoVideo));
    }
}

std::string NavMenuForm::getGiftText() const {
    return giftTimeText != nullptr && giftTimeText->isVisible() ? giftTimeText->getString() : "";
}

bool NavMenuForm::isGiftReady() const {
    perch::Widget* gift = giftPanel();
    perch::Widget* on = tools().getWidget(gift, "Img_Gift_On");
    return gift != nullptr && gift->isTouchEnabled() && on != nullptr && on->isVisible();
}

bool NavMenuForm::isPotShown() const {
    perch::Widget* pot =
        tools().getWidget(tools().getWidget(contentPanel, "Panel_Sign"), "Img_Pot");
    return pot != nullptr && pot->isVisible();
}

// --- diamonds ------------------------------------------------------------------------------

std::string NavMenuForm::getDiamondText() const {
    return tools().getWidgetText(tools().getWidget(contentPanel, "Txt_Diamond"));
}

void NavMenuForm::refresh(perch::Object* /*sender*/) {
    // Diamonds on their way to the counter show when they arrive.
    const int64_t balance = static_cast<int64_t>(DiamondBalance::get()) - inFlight_;
    tools().setWidgetText(tools().getWidget(contentPanel, "Txt_Diamond"),
                          balance >= 1 ? formatInt("%d", static_cast<int>(balance)) : "0");
    if (preScenseType != SCENE_HOME) {
        return;
    }
    perch::Widget* sign = tools().getWidget(contentPanel, "Panel_Sign");
    if (ItemList::getInstance()->isLoginRewardAvailable()) {
        showSubWidgetByName(sign, "Img_Pot");
        hideSubWidgetByName(sign, "Img_SignTag");
    } else {
        showSubWidgetByName(sign, "Img_SignTag");
        hideSubWidgetByName(sign, "Img_Pot");
    }
}

void NavMenuForm::addDiamonds(int amount) {
    DiamondBalance::credit(amount);
}

void NavMenuForm::showAddDiamonds(int amount) {
    if (amount < 1) {
        return;
    }
    stopAllActions();
    inFlight_ = 0;  // a gift's flight that was still to start is cancelled with the rest
    addDiamonds(amount);
    refresh(nullptr);
}

void NavMenuForm::showAddDiamondsAnimation(const perch::Vec2& start, int amount) {
    addDiamonds(amount);
    flyDiamonds(start, amount);
}

void NavMenuForm::flyDiamonds(const perch::Vec2& start, int amount) {
    // A flight still under way is cut short: its diamonds show at once.
    inFlight_ = 0;
    if (diamondAddText != nullptr) {
        diamondAddText->setVisible(false);
        diamondAddText->stopAllActions();
        diamondAddText->setString(formatInt("+%d", amount));
    }
    if (diamondStreak != nullptr) {
        diamondStreak->setVisible(false);
        diamondStreak->stopAllActions();
    }
    if (amount <= 0) {
        return;
    }
    if (diamondStreak == nullptr) {
        // Nothing to fly: the counter catches up at once.
        refresh(nullptr);
        return;
    }
    inFlight_ = amount;
    diamondStreak->setPosition(start);
    diamondStreak->setVisible(true);
    perch::Widget* icon = tools().getWidget(contentPanel, "Img_Diamond");
    perch::Vec2 target = tools().toWorldPoint(icon);
    if (icon != nullptr) {
        target.x += icon->getContentSize().width * 0.5f;
    }
    // Both steps run on the menu's own widgets, so they end with the menu.
    auto showAmount = [this] {
        diamondStreak->setVisible(false);
        diamondStreak->setOpacity(255);
        if (diamondAddText == nullptr) {
            inFlight_ = 0;
            refresh(nullptr);
            return;
        }
        diamondAddText->setOpacity(0);
        diamondAddText->setVisible(true);
        diamondAddText->runAction(Sequence::create(
            {FadeIn::create(0.2f), Delay::create(0.3f), FadeOut::create(0.1f), Call::create([this] {
                 diamondAddText->setVisible(false);
                 inFlight_ = 0;
                 refresh(nullptr);
             })}));
    };
    diamondStreak->runAction(Sequence::create({Delay::create(0.2f), MoveTo::create(0.5f, target),
                                               FadeOut::create(0.2f), Call::create(showAmount)}));
}

void NavMenuForm::onAddDiamonds(perch::Object* amount) {
    auto* boxed = dynamic_cast<perch::Integer*>(amount);
    if (boxed == nullptr || boxed->getValue() <= 0) {
        return;
    }
    const int diamonds = boxed->getValue();
    // The sender has already stored these diamonds together with the reason they were given,
    // so no kill can lose or double them; the popup only celebrates.
    delayExecute(this, 0.1f, [this, diamonds] {
        std::weak_ptr<NavMenuForm> self = weakMenu();
        showBuySuccess(
            kDiamondIcon, 1.0f,
            [self](perch::Object*) {
                if (auto menu = self.lock()) {
                    menu->refresh(nullptr);
                    menu->closeSuccessPopup();
                }
            },
            diamonds);
        if (getSuccessPopup() == nullptr) {
            // Nothing to dismiss: the counter catches up at once.
            refresh(nullptr);
        }
    });
}

void NavMenuForm::finishVideoWatch(const std::string& key) {
    if (key != kGiftVideoKey) {
        return;
    }
    // Credited now, not when the diamond starts to fly: a new home screen (the window took
    // another shape) may take this menu's place meanwhile, and the reward must not go with it.
    addDiamonds(kGiftDiamonds);
    inFlight_ = kGiftDiamonds;
    delayExecute(this, 0.1f, [this] {
        flyDiamonds(tools().toWorldPoint(tools().getWidget(contentPanel, "Panel_Gift")),
                    kGiftDiamonds);
    });
}
