/*
 * Runs the settings popup: the sound switch, and the rate and share buttons that each earn
 * diamonds once. init builds the interface, connects the buttons and shows the state held by
 * SoundManage and SaveManage. A press on rate or share opens the platform page and schedules
 * grantReward, which checks and sets the saved flag. The diamond marks are redrawn from those
 * flags by refresh, called directly or through the ENotify_Refresh notification.
 */
#include "dialogs/SettingForm.h"

#include <climits>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "meta/DiamondBalance.h"
#include "platform/SupSDK.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

namespace {

// A widget that was not found counts as not shown, so the queries at the end of the class answer
// false for it.
bool shown(const perch::Widget* w) {
    return w != nullptr && w->isVisible();
}

}  // namespace

// The observer captures a bare this, so the destructor has to remove it; otherwise a later
// notification would call into a destroyed form.
SettingForm::SettingForm() : Form(WINDOW_ID_SETTING) {
    perch::NotificationCenter::instance().addObserver(
        this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
}

SettingForm::~SettingForm() {
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Refresh);
}

std::shared_ptr<SettingForm> SettingForm::create() {
    return initialised(std::make_shared<SettingForm>());
}

bool SettingForm::init() {
    if (!Form::init()) {
        return false;
    }
    buildInterface();
    return true;
}

perch::Widget* SettingForm::widget(const std::string& name) const {
    return tools().getWidget(rootWidget.get(), name);
}

// Both reward panels name their mark Img_Diamond, so the panel is found first and the search
// starts there. Searching from the root could not tell the two apart.
perch::Widget* SettingForm::mark(const char* panel) const {
    return tools().getWidget(widget(panel), "Img_Diamond");
}

void SettingForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("settings: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);

    perch::Widget* center = layOutDialogFrame(rootWidget.get(), kContent);
    tools().refreshPositionByParent(center, "Img_Dialog", false);
    for (const char* name : {"Img_Info", "Img_Name"}) {
        if (perch::Widget* image = widget(name)) {
            image->ignoreContentAdaptWithSize(true);
        }
    }

    // Connects a button to a member function and skips one the layout lacks. The inner lambda
    // copies the handler, so it stays valid after this method returns.
    auto answer = [this](perch::Widget* w, void (SettingForm::*handler)(perch::Widget*)) {
        if (w != nullptr) {
            w->addClickEventListener(
                [this, handler](perch::Widget* sender) { (this->*handler)(sender); });
        }
    };
    answer(widget("Btn_SoundOn"), &SettingForm::onClickedSoundOnCallBack);
    answer(widget("Btn_SoundOff"), &SettingForm::onClickedSoundOffCallBack);
    // Without this the two sound buttons would keep the visibility the layout gave them until the
    // first press.
    showSoundButtons();
    answer(tools().getWidget(widget("Panel_Rate"), "Btn_Rate"),
           &SettingForm::onClickedRateCallBack);
    answer(tools().getWidget(widget("Panel_Share"), "Btn_Share"),
           &SettingForm::onClickedShareCallBack);

    showFormAction2(rootWidget.get(), kBackground, kContent);
    // Sets the marks for the first time; refresh ignores its argument, so null will do.
    refresh(nullptr);
}

// A mark means the reward can still be earned: it shows while the flag is false or was never
// saved, and hides once it is true.
void SettingForm::refresh(perch::Object* /*sender*/) {
    SaveManage* save = SaveManage::getInstance();
    if (perch::Widget* w = mark("Panel_Share")) {
        w->setVisible(!save->getBoolSave(SAVE_ID_BOOL_HAD_SHARE, false));
    }
    if (perch::Widget* w = mark("Panel_Rate")) {
        w->setVisible(!save->getBoolSave(SAVE_ID_BOOL_HAD_RATE, false));
    }
}

void SettingForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    closeFormAction2(rootWidget.get(), kBackground, kContent);
}

// Exactly one of the pair is made visible, read back from the manager so that the buttons follow
// its actual state.
void SettingForm::showSoundButtons() {
    const bool on = SoundManage::getInstance()->isSoundOn();
    if (perch::Widget* w = widget("Btn_SoundOn")) {
        w->setVisible(on);
    }
    if (perch::Widget* w = widget("Btn_SoundOff")) {
        w->setVisible(!on);
    }
}

// The sound manager stores the switch and stops or restarts the music itself.
void SettingForm::onClickedSoundOnCallBack(perch::Widget* /*sender*/) {
    // Btn_SoundOn is the button seen while sound is on, so pressing it turns sound off;
    // Btn_SoundOff does the reverse.
    SoundManage::getInstance()->setSoundOn(false);
    showSoundButtons();
}

void SettingForm::onClickedSoundOffCallBack(perch::Widget* /*sender*/) {
    SoundManage::getInstance()->setSoundOn(true);
    showSoundButtons();
}

void SettingForm::onClickedRateCallBack(perch::Widget* sender) {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
    delayEnableWidget(sender, kButtonRest);
    // Whatever the player does on the page (or if it cannot open), the first press earns it.
    SupSDK::getInstance()->showRate();
    // The reward waits for kRewardDelay instead of an answer from the page. Later presses schedule
    // this too, but grantReward then finds the flag set and does nothing.
    delayExecute(this, kRewardDelay, [this] { grantReward(SAVE_ID_BOOL_HAD_RATE); });
}

void SettingForm::onClickedShareCallBack(perch::Widget* sender) {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
    delayEnableWidget(sender, kButtonRest);
    SupSDK* sdk = SupSDK::getInstance();
    // The platform attaches its own capture; the path is only asked for.
    sdk->getCaptureImgPath();
    sdk->showShareToEmail("");
    delayExecute(this, kRewardDelay, [this] { grantReward(SAVE_ID_BOOL_HAD_SHARE); });
}

// Pays one reward per flag. Rate and share pass different flags, so a player can earn each of them
// once.
void SettingForm::grantReward(SAVE_ID flag) {
    SaveManage* save = SaveManage::getInstance();
    // Checked when the delay ends, not at the press: of two presses waiting together, the first
    // pays and the second stops here.
    if (save->getBoolSave(flag, false)) {
        return;
    }
    // Flag and diamonds in one durable step: a kill at any moment keeps both or neither, so
    // the reward is never lost and never given twice.
    save->saveTogether([save, flag] {
        DiamondBalance::credit(kRewardDiamonds);
        save->setBoolSave(flag, true);
    });
    // The local holds the number alive during the post, which is given only a plain pointer.
    const auto amount = perch::Integer::create(kRewardDiamonds);
    perch::NotificationCenter::instance().postNotification(ENotify_Player_Reward, amount.get());
    // The notification above is not the one this form observes, so the earned mark is hidden by a
    // direct call.
    refresh(nullptr);
}

bool SettingForm::isSoundOnButtonShown() const {
    return shown(widget("Btn_SoundOn"));
}

bool SettingForm::isSoundOffButtonShown() const {
    return shown(widget("Btn_SoundOff"));
}

bool SettingForm::isRateMarkShown() const {
    return shown(mark("Panel_Rate"));
}

bool SettingForm::isShareMarkShown() const {
    return shown(mark("Panel_Share"));
}
