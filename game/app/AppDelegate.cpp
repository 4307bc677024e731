#include "app/AppDelegate.h"

#include <cstdlib>
#include <ctime>

#include "app/LoadingForm.h"
#include "app/SafeArea.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Window.h"
#include "platform/SupSDK.h"
#include "play/PlayEffects.h"
#include "save/SaveManage.h"
#include "util/GTools.h"
#include "util/ScreenMetrics.h"

perch::Size designSizeFor(float w, float h) {
    const float r = w / h;
    // A 1920 x 1080 window has ratio 1.78 and gets about 1707 x 960; a 1080 x 1920 one has 0.5625
    // and gets about 640 x 1138.
    if (r > 2.0f / 3.0f) {
        return {960.0f * r, 960.0f};
    }
    return {640.0f, 640.0f * (h / w)};
}

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    perch::Application::instance().setContextAttributes({8, 8, 8, 8, 24, 8, 0});
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& app = perch::Application::instance();
    perch::Window* view = app.getView();
    if (view == nullptr) {
        view = app.createView("Bramble");
    }
    perch::Stage& stage = perch::Stage::current();
    const perch::Size frame = view != nullptr
                                  ? perch::Size(static_cast<float>(view->frameSize().width),
                                                static_cast<float>(view->frameSize().height))
                                  : stage.getFrameSize();
    stage.setFrameSize(frame);
    stage.setDisplayStats(false);
    // The Java side's ad callbacks reach the game at the start of a frame, on this thread.
    SupSDK::deliverEachFrame();
    SupSDK::setSafeAreaHandler(SafeArea::applyInsets);
    stage.setAnimationInterval(1.0 / 60);

    const perch::Size win = stage.getWinSize();
    const perch::Size design = designSizeFor(win.width, win.height);
    setScreenMetrics(design, frame);
    stage.setDesignResolution(design);

    initGameConfig();

    auto scene = firstScene_ ? firstScene_() : LoadingForm::scene();
    if (scene) {
        stage.runWithScene(scene);
    } else {
        perch::log("launch: the first scene could not be built");
    }
    return true;
}

void AppDelegate::initGameConfig() {
    std::srand(seed_ ? *seed_ : static_cast<unsigned>(GTools::getInstance()->currentMachineTime()));

    auto& files = perch::FileUtils::instance();
    files.addSearchPathFront("res");
    if (GTools::getInstance()->isChineseLanguage()) {
        files.addSearchPathFront("res_cn");
    }

    SaveManage* save = SaveManage::getInstance();
    if (!save->getBoolSave(SAVE_ID_BOOL_IS_FIRST_INSTALL, false)) {
        // In one durable step: a first launch killed half-way must not leave "installed"
        // without the first visit's help and teaching game to come.
        save->saveTogether([save] {
            save->setBoolSave(SAVE_ID_BOOL_IS_FIRST_INSTALL, true);
            save->setIntSave(SAVE_ID_INT_MOST_SCORE, 0);
            save->setIntSave(SAVE_ID_INT_DIAMOND, 0);
            // The gift counts from the install; kept in full so it still holds after 2038.
            save->setTimeSave(SAVE_ID_INT_LAST_GET_GIFT,
                              GTools::getInstance()->currentMachineTime());
            save->setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true);
            // A new player: the first game marks every move the bird may make.
            PlayEffects::setTeachingGame(true);
        });
    }
    SaveManage::getInstance()->flush();
}

void AppDelegate::applicationDidEnterBackground() {
    perch::Stage::current().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    perch::Stage::current().startAnimation();
}
