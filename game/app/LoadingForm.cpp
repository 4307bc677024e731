/*
 * Shows the logo screen and then leaves it for the home screen. scene() wraps the form from
 * create() in a scene, and init() lays it out, starts the sound and sets the timer whose callback
 * replaces the running scene. A layout that does not load leaves a blank white screen, but the
 * timer is set all the same.
 */
#include "app/LoadingForm.h"

#include "app/HomeForm.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

LoadingForm::LoadingForm() : Form(WINDOW_ID_LOADING) {}

std::shared_ptr<perch::Scene> LoadingForm::scene() {
    auto scene = perch::Scene::create();
    auto form = create();
    if (!scene || !form) {
        return nullptr;
    }
    scene->setName("logo");
    scene->addChild(form, 0);
    return scene;
}

std::shared_ptr<LoadingForm> LoadingForm::create() {
    return initialised(std::make_shared<LoadingForm>());
}

bool LoadingForm::init() {
    if (!Form::init()) {
        return false;
    }
    GTools* tools = GTools::getInstance();
    addChild(perch::ColorLayer::create({255, 255, 255, 255}));
    rootWidget = perch::LayoutReader::load(kLayout);
    if (rootWidget) {
        addChild(rootWidget, 1);
        tools->refreshPositionByScreen(rootWidget.get(), "Panel_Bg", true);
        if (perch::Widget* logo = tools->getWidget(rootWidget.get(), "Img_Logo")) {
            logo->ignoreContentAdaptWithSize(true);
            logo->setPosition(winSize.width * 0.5f, winSize.height * 0.6f);
        }
    } else {
        // The white screen still leads on to the game.
        perch::log("logo screen: %s could not be loaded", kLayout);
    }
    SoundManage::getInstance()->playSound(RES_SOUND_ID_LOGO, false, false);
    // The callback captures nothing, so it relies on no member of this form. It stops the logo
    // sound before the home scene is built.
    delayExecute(this, kLogoSeconds, [] {
        SoundManage::getInstance()->stopSound();
        if (auto home = HomeForm::scene()) {
            perch::Stage::current().replaceScene(home);
        } else {
            // The logo scene stays up, as nothing here tries again.
            perch::log("logo screen: the home screen could not be built");
        }
    });
    return true;
}
