#include "dialogs/SignRewardForm.h"

#include <cstdio>

#include "config/ItemList.h"
#include "config/Message.h"
#include "config/MessageList.h"
#include "config/SignItem.h"
#include "engine/core/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "meta/DayReward.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

namespace {

// The button's look while there is nothing to collect, over its grey image.
const perch::Color3B kGreyTint{190, 190, 190};
const perch::Color3B kNoTint{255, 255, 255};

// An id missing from the message table gives an empty text instead of a null access.
std::string messageText(int id) {
    const Message* message = MessageList::getInstance()->getMessageByID(id);
    return message != nullptr ? message->getMessageText() : std::string();
}

// Takes a Node, not a Widget, because directChild returns the highlight as a plain node.
void setShown(perch::Node* node, bool shown) {
    if (node != nullptr) {
        node->setVisible(shown);
    }
}

// The card's own child of that name; the highlight sits directly on the card.
perch::Node* directChild(perch::Node* parent, const std::string& name) {
    if (parent == nullptr) {
        return nullptr;
    }
    // Looks one level down only and returns the first match; a node of the same name deeper inside
    // the card is not considered. The parent keeps ownership of the result.
    for (const auto& child : parent->getChildren()) {
        if (child->getName() == name) {
            return child.get();
        }
    }
    return nullptr;
}

}  // namespace

SignRewardForm::SignRewardForm() : Form(WINDOW_ID_SIGN_REWARD) {
    // The lambda keeps a bare this, which is why the destructor must unregister before the form's
    // memory goes.
    perch::NotificationCenter::instance().addObserver(
        this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
}

SignRewardForm::~SignRewardForm() {
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Refresh);
}

std::shared_ptr<SignRewardForm> SignRewardForm::create() {
    return initialised(std::make_shared<SignRewardForm>());
}

bool SignRewardForm::init() {
    if (!Form::init()) {
        return false;
    }
    buildInterface();
    return true;
}

perch::Widget* SignRewardForm::widget(const std::string& name) const {
    return tools().getWidget(rootWidget.get(), name);
}

void SignRewardForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("sign-in: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);

    perch::Widget* center = layOutDialogFrame(rootWidget.get(), kContent);
    tools().refreshPositionByScreen(center, "Img_Dialog", false);
    tools().refreshPositionByScreen(center, "Btn_SignIn", false);
    signButton = tools().getWidget(center, "Btn_SignIn");
    if (signButton != nullptr) {
        signButton->addClickEventListener([this](perch::Widget* w) { onClickSignCallBack(w); });
    }

    if (perch::Widget* list = widget("Panel_RewardList")) {
        const int count = static_cast<int>(list->getChildrenCount());
        for (int n = 1; n <= count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Panel_Day%d", n);
            if (perch::Widget* day = tools().getWidget(list, name)) {
                day->setTag(n);
                dayPanels.push_back(day);
            }
        }
    }
    refresh(nullptr);

    showFormAction2(rootWidget.get(), kBackground, kContent);
}

void SignRewardForm::refresh(perch::Object* /*sender*/) {
    ItemList* items = ItemList::getInstance();
    const int lastTaken = items->getLoginDay();
    const bool available = items->isLoginRewardAvailable();
    // Only what this redraw finds can be collected.
    claimDay = 0;
    // With lastTaken 2 and a reward available, days 1 and 2 get the flag and shade, day 3 is lit
    // and becomes claimDay, and later days show only their amount. Without an available reward no
    // card is lit and claimDay stays 0.
    for (perch::Widget* panel : dayPanels) {
        drawDay(panel, panel->getTag(), lastTaken, available);
    }
    drawButton(available);
}

void SignRewardForm::drawDay(perch::Widget* panel, int day, int lastTaken, bool available) {
    const SignItem* reward = ItemList::getInstance()->getLoginRewardByDay(day);
    if (reward == nullptr) {
        // A day with nothing configured keeps the layout's look.
        return;
    }
    // The saved day is not ours to trust: past the ladder's end it is the end.
    const int next = lastTaken >= ItemList::kLoginDays ? ItemList::kLoginDays : lastTaken + 1;
    // A bird the player already has, not yet given: its diamonds instead, and the card says so.
    const bool ownedBird = day > lastTaken && DayReward::isOwnedBird(*reward);
    const int amountShown = ownedBird ? DayReward::diamonds(*reward) : reward->getFNumber();
    perch::Widget* caption = tools().getWidget(panel, "Txt_Day");
    tools().setWidgetText(caption, messageText(reward->getFTitle()));
    if (auto* image = dynamic_cast<perch::ImageView*>(tools().getWidget(panel, "Img_Reward"))) {
        image->setVisible(true);
        image->ignoreContentAdaptWithSize(true);
        image->loadTexture(ownedBird ? DayReward::kOwnedBirdIcon : reward->getFIcon());
    }
    perch::Widget* count = tools().getWidget(panel, "Txt_RewardCount");
    char amount[16];
    std::snprintf(amount, sizeof amount, "%d", amountShown);
    tools().setWidgetText(count, amount);
    setShown(count, false);
    perch::Widget* shade = tools().getWidget(panel, "Img_ItemSd");
    perch::Widget* flag = tools().getWidget(panel, "Img_Flag");
    perch::Node* highlight = directChild(panel, "Particle_1");
    setShown(shade, false);
    setShown(flag, false);
    setShown(highlight, false);

    // Every day taken carries its flag, the seventh too once the ladder is done.
    if (day <= lastTaken) {
        setShown(flag, true);
        setShown(shade, true);
    } else {
        setShown(count, true);
        if (day == next && available) {
            claimDay = next;
            setShown(highlight, true);
            tools().setWidgetText(caption, messageText(kMsgToday));
        }
    }
    if (amountShown < 1) {
        setShown(count, false);
    }
}

void SignRewardForm::drawButton(bool available) {
    if (signButton == nullptr) {
        return;
    }
    signButton->setEnabled(available);
    // Nothing to collect now: the button says when there will be.
    tools().setWidgetText(tools().getWidget(signButton, "Txt_Btn"),
                          messageText(available ? kMsgCollect : kMsgTomorrow));
    // The tint reaches the caption too, so the whole button reads "nothing to collect".
    signButton->setColor(available ? kNoTint : kGreyTint);
}

void SignRewardForm::onClickSignCallBack(perch::Widget* /*sender*/) {
    SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
    ItemList* items = ItemList::getInstance();
    // What the dialog showed when it was drawn may be stale (the clock moved meanwhile): only
    // what is collectable now counts.
    refresh(nullptr);
    SignItem* reward = items->getLoginRewardByDay(claimDay);
    if (reward == nullptr) {
        return;
    }
    // The day, its time and what it gives in one durable step: a kill at any moment keeps all
    // of them or none, so a reward is never marked collected without being given, nor given
    // twice.
    SaveManage::getInstance()->saveTogether([&] {
        items->saveLastLoginTime(claimDay, tools().currentMachineTime());
        refresh(nullptr);
        if (signCallback) {
            signCallback(reward);
        }
    });
    if (subWindowCallback) {
        subWindowCallback(true);
    }
}

void SignRewardForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    closeFormAction2(rootWidget.get(), kBackground, kContent);
}
