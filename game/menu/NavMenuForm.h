#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "forms/AlertDialog.h"
#include "forms/Form.h"
#include "rules/Rewards.h"

class SignItem;

namespace perch {
class TextAtlas;
class Text;
class Widget;
}  // namespace perch

// The scene a navigation menu belongs to.
enum Scene_Enum : int {
    SCENE_HOME = 0,
    SCENE_GAME = 1,
};

// The overlay over the home and game screens: the diamond balance, the menu buttons, and every
// dialog of the meta-game. It opens the dialogs as its own children (main dialogs at z-order 3,
// popups at 15, its own layout at 10), switches its buttons to match what is on screen, closes
// the main dialogs with its back button, and is the one place diamonds are credited with a
// visible effect.
class NavMenuForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_NavMenu.csb";
    static constexpr const char* kDiamondIcon = "imgs/common/ui_diamond.png";
    static constexpr const char* kGiftVideoKey = "Video_Gift_Key";
    // "Leave the game?" of the message table.
    static constexpr int kMsgExit = 18;
    // What the gift button says when its wait is over and no video is ready.
    static constexpr int kMsgNoVideo = 2;
    static constexpr int kLayoutZ = 10;
    static constexpr int kMainDialogZ = 3;
    static constexpr int kPopupZ = 15;
    // Height of the row of sign-in, gift and shop buttons, in design points.
    static constexpr float kButtonRowY = 100.0f;
    static constexpr float kButtonReenable = 0.5f;
    static constexpr int kGiftDiamonds = rules::kGiftDiamonds;
    static constexpr int64_t kGiftWait = rules::kGiftWait;
    static constexpr const char* kGiftTimer = "updateGiftTime";
    // A sign-in reward of this kind is a bird, owned once its unlock key is set.
    static constexpr int kSignRewardUnlock = 1;

    // Which button set the menu applied last. Nothing reads it but the automation console:
    // the menu itself keeps no mode.
    enum class Mode { Home, Dialog, Game };

    using GameCallback = std::function<void()>;
    // Told which button closed an alert.
    using AlertCallback = AlertDialog::Callback;
    // Told by a purchase-confirmation popup that its button was pressed.
    using PopupCallback = std::function<void(perch::Object*)>;
    // Told the sign-in reward the player claimed.
    using SignCallback = std::function<void(SignItem*)>;

    NavMenuForm();
    ~NavMenuForm() override;

    // Null when the menu cannot initialise.
    static std::shared_ptr<NavMenuForm> create();

    // The form base, then the layout and the buttons, then the balance.
    bool init() override;
    // Shows the current balance each time the menu enters the running scene.
    void onEnter() override;
    // The timed gift's video: its diamonds fly in 0.1 s later. Other keys are not ours.
    void finishVideoWatch(const std::string& key) override;
    // The balance, and on the home screen whether a sign-in reward waits.
    void refresh(perch::Object* sender) override;

    virtual Scene_Enum getPreScenseType() const { return preScenseType; }
    virtual void setPreScenseType(Scene_Enum type) { preScenseType = type; }

    // --- button sets -----------------------------------------------------------------------
    virtual void showHomeMenu();
    virtual void showGameMenu();
    // Only Back for the shop, settings, gift and sign-in; nothing for any other main dialog;
    // no change at all while no main dialog is open.
    virtual void showDialogMenu();

    // --- dialogs ---------------------------------------------------------------------------
    // Replaces the open main dialog with the shop, settings or gift dialog; any other id only
    // closes the open one.
    virtual void showDialog(WINDOW_ID id);
    virtual void showLoginRewardForm();
    // The end of a game: the game-over dialog with the score and the play screen's answers.
    virtual void showGameOver(int score, GameCallback again, GameCallback resume);
    // Sender: the help button, or null when the home screen opens help by itself.
    virtual void showHelpDialog(perch::Widget* sender);
    virtual void showAlertDialog(int msgID, bool okMode, AlertCallback callback);
    virtual void showUnlockDialog(int itemId, GameCallback callback);
    virtual void showBuySuccess(const std::string& icon, float scale, PopupCallback callback,
                                int count);
    // "Leave the game?" with Yes and No; Yes ends the application.
    virtual void showExitDialog(perch::Object* sender);

    // --- diamonds --------------------------------------------------------------------------
    // Credits at once and shows the new balance; below 1 nothing happens. Cancels what the
    // menu has pending.
    virtual void showAddDiamonds(int amount);
    // Credits at once; a diamond flies from the start point (world coordinates) to the
    // counter, then the amount shows as "+N" and the counter catches up, 1.5 s in all.
    virtual void showAddDiamondsAnimation(const perch::Vec2& start, int amount);
    // The flight alone, of diamonds already credited: the counter leaves them out until they
    // land.
    void flyDiamonds(const perch::Vec2& start, int amount);
    // A boxed amount from "ENotify_Player_Reward", already credited by its sender: a
    // confirmation popup celebrates it 0.1 s later, and the counter shows it once the player
    // dismisses the popup.
    virtual void onAddDiamonds(perch::Object* amount);

    // --- buttons ---------------------------------------------------------------------------
    virtual void onClickedSetCallBack(perch::Widget* sender);
    // Closes the open shop, settings, gift or sign-in dialog and restores the scene's buttons.
    // Sender: the back button, or null for "ENotify_Dialog_Back".
    virtual void onClickedBackCallBack(perch::Widget* sender);
    virtual void onClickSignRewardCallBack(perch::Widget* sender);
    virtual void onClickGiftRewardCallBack(perch::Widget* sender);
    virtual void onClickShopCallBack(perch::Widget* sender);
    virtual void onClickMoreGameCallBack(perch::Widget* sender);
    // The gift countdown, every second.
    virtual void updateGiftTime(float dt);

    // --- state -----------------------------------------------------------------------------
    // The open main dialog, or null. Never a dialog that has left the menu.
    Form* getCurrentDialog() const;
    // The open purchase confirmation, or null.
    Form* getSuccessPopup() const;
    Mode getMode() const { return mode_; }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    perch::Widget* getContentPanel() const { return contentPanel; }
    // What "Txt_Diamond" shows.
    std::string getDiamondText() const;
    perch::Widget* getDiamondStreak() const { return diamondStreak; }
    perch::TextAtlas* getDiamondAddText() const { return diamondAddText; }
    // What the gift countdown shows; empty while it is hidden.
    std::string getGiftText() const;
    // The gift's ready look is shown and the button takes taps.
    bool isGiftReady() const;
    // The sign-in button carries the mark of a waiting reward.
    bool isPotShown() const;

protected:
    // The dialogs that arrive with later screens. Each returns the dialog initialised and not
    // yet added, or null (with one log line) while that screen does not exist.
    virtual std::shared_ptr<Form> newMainDialog(WINDOW_ID id);
    virtual std::shared_ptr<Form> newSignRewardDialog(SubWindowCallback onSigned,
                                                      SignCallback onClaim);
    virtual std::shared_ptr<Form> newGameOverDialog(int score, GameCallback again,
                                                    GameCallback resume);
    virtual std::shared_ptr<Form> newHelpDialog(std::function<void()> onClosed);
    virtual std::shared_ptr<Form> newUnlockDialog(int itemId, GameCallback callback);
    virtual std::shared_ptr<Form> newBuySuccess(const std::string& icon, float scale,
                                                PopupCallback callback, int count);

private:
    // Every dialog and popup opens the same way: remembered in `slot` if one is given, added at
    // z-order `z`, then the buttons follow. Null (nothing changes) when the factory gave none.
    Form* openDialog(std::shared_ptr<Form> dialog, int z, std::weak_ptr<Form>* slot = nullptr);
    void buildInterface();
    // Places a panel of the menu at its percent position of the window; null when absent.
    perch::Widget* placePanel(const std::string& name);
    void setPanelShown(const std::string& name, bool shown);
    void addDiamonds(int amount);
    void closeSuccessPopup();
    // Seconds until the next gift, 0 to kGiftWait * 2; 0 once the wait is over. A saved time
    // more than a wait ahead of the clock is saved anew as now.
    int64_t giftTimeLeft() const;
    void scheduleGiftTime();
    perch::Widget* giftPanel() const;
    // Ready: the lit gift, touchable. Waiting: the dark gift with the text, not touchable.
    void setGiftLook(bool ready, const std::string& text);
    std::weak_ptr<NavMenuForm> weakMenu();

    Scene_Enum preScenseType = SCENE_HOME;
    std::shared_ptr<perch::Widget> rootWidget;
    perch::Widget* contentPanel = nullptr;
    // Not owned: the scene graph owns the dialogs, and a dialog may leave by itself.
    std::weak_ptr<Form> currentDialog;
    std::weak_ptr<Form> successPopup;
    perch::Widget* touchBlocker = nullptr;
    perch::Widget* moreGamePanel = nullptr;
    perch::Text* giftTimeText = nullptr;
    perch::Widget* diamondStreak = nullptr;
    perch::TextAtlas* diamondAddText = nullptr;
    int inFlight_ = 0;  // credited diamonds still flying to the counter
    Mode mode_ = Mode::Home;
};
