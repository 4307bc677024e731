/*
 * Shows the end of a game: the score, a mark for a new best, and the choices to continue, restart
 * or go home. Building the interface loads the layout, hides what is not always wanted and
 * connects panels and buttons to the click handlers; the score is filled in afterwards, which also
 * saves a new best. Each handler hands its action to closeWith, which passes it to the closing
 * animation as its callback. The callbacks therefore have to be set before the player can choose,
 * as createDialog does.
 */
#include "play/GameOverForm.h"

#include <cstdio>
#include <utility>

#include "app/HomeForm.h"
#include "config/MessageList.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "meta/Player.h"
#include "platform/SupSDK.h"
#include "save/SaveManage.h"
#include "util/GTools.h"

namespace {

// A widget the layout does not have counts as not shown, so the queries below need no null checks
// of their own.
bool shown(const perch::Widget* w) {
    return w != nullptr && w->isVisible();
}

}  // namespace

GameOverForm::GameOverForm() : Form(WINDOW_ID_GAME_OVER) {}

std::shared_ptr<GameOverForm> GameOverForm::create() {
    return initialised(std::make_shared<GameOverForm>());
}

// Returns null when the form cannot be initialised. Otherwise the callbacks are in place before
// the score is written, and creating the dialog may already change the saved best score.
std::shared_ptr<GameOverForm> GameOverForm::createDialog(int score, Callback again,
                                                         Callback resume) {
    auto dialog = create();
    if (!dialog) {
        return nullptr;
    }
    dialog->setAgainCallback(std::move(again));
    dialog->setContinueCallback(std::move(resume));
    dialog->updateScore(score);
    return dialog;
}

bool GameOverForm::init() {
    if (!Form::init()) {
        return false;
    }
    buildInterface();
    return true;
}

perch::Widget* GameOverForm::widget(const std::string& name) const {
    return tools().getWidget(rootWidget.get(), name);
}

void GameOverForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("game over: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);

    perch::Widget* center = layOutDialogFrame(rootWidget.get(), kContent);
    tools().refreshPositionByScreen(center, "Panel_Info", true);
    if (perch::Widget* share = tools().getWidget(widget("Panel_Info"), "Btn_Share")) {
        share->setVisible(false);
    }
    // Hidden at first because only updateScore knows whether the score is a new best.
    if (perch::Widget* mark = widget("Img_New")) {
        mark->setVisible(false);
    }

    // The panels answer taps around their buttons as well.
    auto answer = [this](const char* name, void (GameOverForm::*handler)(perch::Widget*)) {
        // Returns the widget so the caller can go on to place it, or null when the layout has none
        // by that name. The listener copies the handler pointer, since it outlives this function,
        // and keeps a plain pointer to the form.
        perch::Widget* w = widget(name);
        if (w != nullptr) {
            w->setTouchEnabled(true);
            w->addClickEventListener(
                [this, handler](perch::Widget* sender) { (this->*handler)(sender); });
        }
        return w;
    };
    if (perch::Widget* resume =
            answer("Panel_Continue", &GameOverForm::onClickedContinueCallBack)) {
        // Once the game has been continued the whole panel stays hidden, so the choice is offered
        // only while hasContinued is false.
        resume->setVisible(!Player::getInstance()->getHasContinued());
        tools().refreshPositionByScreen(center, "Panel_Continue", false);
    }
    answer("Btn_Continue", &GameOverForm::onClickedContinueCallBack);
    if (perch::Widget* icon = widget("Img_VideoIcon")) {
        // Only the icon depends on a video being ready; the continue choice itself works without
        // one.
        icon->setVisible(SupSDK::getInstance()->getHasVideo());
    }
    if (answer("Panel_Restart", &GameOverForm::onClickedRestartCallBack) != nullptr) {
        tools().refreshPositionByScreen(center, "Panel_Restart", false);
    }
    answer("Btn_Restart", &GameOverForm::onClickedRestartCallBack);
    if (answer("Panel_MainMenu", &GameOverForm::onClickedMainMenuCallBack) != nullptr) {
        tools().refreshPositionByScreen(center, "Panel_MainMenu", false);
    }
    answer("Btn_MainMenu", &GameOverForm::onClickedMainMenuCallBack);
    // Each choice says what it does, in the player's language.
    for (const auto& [name, id] :
         {std::pair{"Txt_Continue", kMsgContinue}, std::pair{"Txt_Restart", kMsgRestart},
          std::pair{"Txt_MainMenu", kMsgHome}}) {
        tools().setWidgetText(widget(name), MessageList::getInstance()->getMessageTextByID(id));
    }

    showFormAction2(rootWidget.get(), kBackground, kContent);
}

// Writes the score and settles the best. With 120 saved, a score of 120 returns early, while 121
// shows the mark and is saved. With nothing saved the best counts as 0, so a first score of 0 is
// not a new best. A negative score is kept in score_ but displayed as 0.
void GameOverForm::updateScore(int score) {
    score_ = score;
    // The longest int in decimal, "-2147483648", takes 11 characters and a terminator, so 16 is
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", score < 0 ? 0 : score);
    perch::Widget* label = widget("Txt_Score");
    // The label's type depends on the layout: digits from an atlas or ordinary text. Any other
    // type, or no label, leaves the display alone, yet the best score is still checked.
    if (auto* atlas = dynamic_cast<perch::TextAtlas*>(label)) {
        atlas->setString(text);
    } else if (auto* plain = dynamic_cast<perch::Text*>(label)) {
        plain->setString(text);
    }
    SaveManage* save = SaveManage::getInstance();
    // A tie is no new best.
    if (save->getIntSave(SAVE_ID_INT_MOST_SCORE, 0) >= score) {
        return;
    }
    if (perch::Widget* mark = widget("Img_New")) {
        mark->setVisible(true);
    }
    save->setIntSave(SAVE_ID_INT_MOST_SCORE, score);
}

void GameOverForm::closeWith(perch::Widget* sender, std::function<void()> closed) {
    delayEnableWidget(sender, kButtonRest);
    // The action is moved into the callback, because this function returns before the animation
    // has run.
    closeFormAction2(rootWidget.get(), kBackground, kContent,
                     [closed = std::move(closed)](perch::Node*) { closed(); });
}

void GameOverForm::onClickedContinueCallBack(perch::Widget* sender) {
    if (perch::Widget* icon = widget("Img_VideoIcon")) {
        icon->setVisible(false);
    }
    closeWith(sender, [this] {
        // The game goes on at once; the video is only asked for afterwards and changes nothing.
        if (continueCallback) {
            continueCallback();
        }
        showRewardVideo(kContinueVideoKey);
    });
}

void GameOverForm::onClickedRestartCallBack(perch::Widget* sender) {
    closeWith(sender, [this] {
        if (againCallback) {
            againCallback();
        }
    });
}

void GameOverForm::onClickedMainMenuCallBack(perch::Widget* sender) {
    closeWith(sender, [] {
        // The home screen is built only now, after the closing. If that fails, the current scene
        // stays and the failure is logged.
        if (auto home = HomeForm::scene()) {
            perch::Stage::current().replaceScene(home);
        } else {
            perch::log("game over: the home screen could not be built");
        }
    });
}

void GameOverForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    // No callback is passed here, so closing the form this way triggers neither a restart nor a
    // continue.
    closeFormAction2(rootWidget.get(), kBackground, kContent);
}

bool GameOverForm::isNewBestShown() const {
    return shown(widget("Img_New"));
}

bool GameOverForm::isContinueShown() const {
    return shown(widget("Panel_Continue"));
}

bool GameOverForm::isVideoIconShown() const {
    return shown(widget("Img_VideoIcon"));
}
