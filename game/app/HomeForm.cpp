#include "app/HomeForm.h"

#include <cstdio>
#include <string>

#include "app/GameScene.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/TextAtlas.h"
#include "menu/NavMenuForm.h"
#include "meta/Player.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/Scenery.h"

HomeForm::HomeForm() : Form(WINDOW_ID_HOME) {
    Player::getInstance()->reset();
}

std::shared_ptr<perch::Scene> HomeForm::scene() {
    auto scene = perch::Scene::create();
    auto form = create();
    if (!scene || !form) {
        return nullptr;
    }
    scene->setName("home");
    scene->addChild(form, 0);
    return scene;
}

std::shared_ptr<HomeForm> HomeForm::create() {
    return initialised(std::make_shared<HomeForm>());
}

bool HomeForm::init() {
    if (!Form::init()) {
        return false;
    }
    delayExecute(this, kMusicDelay,
                 [] { SoundManage::getInstance()->playMusic(RES_SOUND_ID_HOME_MUSIC); });
    addChild(perch::ColorLayer::create({89, 212, 255, 255}), -1);
    buildLayout();

    navForm = NavMenuForm::create();
    if (navForm) {
        addChild(navForm, 2);
        navForm->showHomeMenu();
    }

    if (SaveManage::getInstance()->getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false)) {
        // Help opens by itself once per installation, as if its button had been pressed. The
        // help clears the flag when it opens, so a player who starts a game within this second,
        // or opens the help first, is not shown it twice and never misses it.
        delayExecute(this, kFirstHelpDelay, [this] {
            if (navForm &&
                SaveManage::getInstance()->getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false)) {
                navForm->showHelpDialog(nullptr);
            }
        });
    }
    return true;
}

void HomeForm::buildLayout() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("home screen: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget, 1);
    GTools* tools = GTools::getInstance();
    perch::Widget* root = rootWidget.get();

    if (perch::Widget* bg = tools->getWidget(root, "Img_Bg")) {
        const perch::Size s = bg->getContentSize();
        if (s.width > 0 && s.height > 0) {
            bg->setScaleX(winSize.width / s.width);
            bg->setScaleY(winSize.height / s.height);
        }
    }
    perch::Widget* content = tools->getWidget(root, "Panel_Content");
    if (content != nullptr) {
        content->setContentSize(winSize);
        tools->refreshPositionByScreen(root, "Panel_Content", false);
        tools->refreshPositionByParent(content, "Panel_Logo", false);
        tools->refreshPositionByParent(content, "Panel_Score", false);
        tools->refreshPositionByParent(content, "Panel_Start", false);
    }
    // The ground is drawn 960 wide; a wider window gets mirrored copies beside it, so the
    // bottom buttons always stand on grass.
    if (perch::Widget* ground = tools->getWidget(root, "Img_Ground")) {
        ground->setPosition(winSize.width * 0.5f, 0);
        extendSideways(ground, winSize.width);
    }
    if (perch::Widget* logo = tools->getWidget(root, "Img_Logo")) {
        logo->ignoreContentAdaptWithSize(true);
    }

    if (perch::Widget* start = tools->getWidget(root, "Panel_Start")) {
        RepeatButtonAction(start);
        start->addTouchEventListener([this](perch::Widget* sender, perch::TouchEventType type) {
            onStartTouched(sender, type);
        });
        start->setTouchEnabled(true);
    }

    if (perch::Widget* caption = tools->getWidget(root, "Img_Score")) {
        caption->ignoreContentAdaptWithSize(true);
    }
    const int best = SaveManage::getInstance()->getIntSave(SAVE_ID_INT_MOST_SCORE, 0);
    if (auto* text = dynamic_cast<perch::TextAtlas*>(tools->getWidget(root, "Txt_Score"))) {
        text->setString(best >= 1 ? std::to_string(best) : "0");
    }
    if (best < 1) {
        tools->setWidgetEnabled(root, "Panel_Score", false);
    }
}

void HomeForm::onStartTouched(perch::Widget* /*sender*/, perch::TouchEventType type) {
    switch (type) {
        case perch::TouchEventType::Began:
            SoundManage::getInstance()->playSound(RES_SOUND_ID_CLICK, false, false);
            break;
        case perch::TouchEventType::Ended:
            // On the form, not the button, so the button stays touchable meanwhile; a second
            // release schedules a second change that dies with this scene.
            starting_ = true;
            blockTaps(true);
            delayExecute(this, kStartDelay, [this] {
                // Without a game scene the player stays here; its cause has been logged.
                if (auto game = GameScene::scene()) {
                    perch::Stage::current().replaceScene(game);
                } else {
                    starting_ = false;
                    blockTaps(false);
                }
            });
            break;
        case perch::TouchEventType::Moved:
        case perch::TouchEventType::Canceled:
            break;
    }
}

void HomeForm::blockTaps(bool block) {
    if (!block) {
        if (tapBlocker_) {
            tapBlocker_->removeFromParent();
            tapBlocker_.reset();
        }
        return;
    }
    if (tapBlocker_) {
        return;
    }
    // Over the menu and its dialogs: whatever they would start now (a gift's video, a dialog)
    // would go with this scene half a second later.
    tapBlocker_ = perch::Node::create();
    addChild(tapBlocker_, kTapBlockerZ);
    auto listener = perch::TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](perch::Touch&, perch::Event&) { return true; };
    perch::Stage::current().events().addListener(listener, tapBlocker_.get());
}
