#include "app/Relayout.h"

#include "app/AppDelegate.h"
#include "app/GameScene.h"
#include "app/HomeForm.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/Widget.h"
#include "forms/UIManager.h"
#include "menu/NavMenuForm.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "util/ScreenMetrics.h"

namespace {

perch::Size pending;

}  // namespace

namespace Relayout {

void windowResized(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        return;  // minimised: nothing to lay out for
    }
    perch::Stage& stage = perch::Stage::current();
    const perch::Size frame(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    stage.setFrameSize(frame);
    const perch::Size design = designSizeFor(frame.width, frame.height);
    if (design == stage.getWinSize()) {
        // The same shape at another size: nothing to lay out, but pixels per point change.
        pending = perch::Size();
        setScreenMetrics(design, frame);
        return;
    }
    pending = design;
    onFrame();
}

void layOutAgain() {
    pending = perch::Stage::current().getWinSize();
    onFrame();
}

perch::Size pendingDesignSize() {
    return pending;
}

bool canRelayoutNow() {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    if (scene == nullptr || (scene->getName() != "home" && scene->getName() != "game")) {
        return false;
    }
    for (int i = 0; i < WINDOW_ID_COUNT; ++i) {
        const auto id = static_cast<WINDOW_ID>(i);
        if (isDialogWindow(id) && UIManager::getInstance()->findForm(id) != nullptr) {
            return false;
        }
    }
    // A rewarded video plays over the screen that asked for it and rewards that screen's menu;
    // a released start button is on its way to a game. Both would go with the old screen.
    if (SupSDK::getInstance()->desktop().getPlayingVideo()) {
        return false;
    }
    if (auto* game = dynamic_cast<GameScene*>(scene)) {
        // A diamond on its way to the counter flies with the menu it is going to.
        const NavMenuForm* menu = game->getNavForm();
        return menu == nullptr || menu->getDiamondStreak() == nullptr ||
               !menu->getDiamondStreak()->isVisible();
    }
    const auto* home =
        dynamic_cast<const HomeForm*>(UIManager::getInstance()->findForm(WINDOW_ID_HOME));
    return home == nullptr || !home->isStarting();
}

void onFrame() {
    if (pending.width <= 0 || !canRelayoutNow()) {
        return;
    }
    perch::Stage& stage = perch::Stage::current();
    const perch::Size design = pending;
    setScreenMetrics(design, stage.getFrameSize());
    stage.setDesignResolution(design);
    pending = perch::Size();
    if (auto* game = dynamic_cast<GameScene*>(stage.getRunningScene())) {
        game->relayout();
        return;
    }
    if (auto home = HomeForm::scene()) {
        stage.replaceScene(home);
    } else {
        perch::log("resize: the home screen could not be built again");
    }
}

}  // namespace Relayout
