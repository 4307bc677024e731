#include "app/GameScene.h"

#include "engine/core/Log.h"
#include "menu/NavMenuForm.h"
#include "play/PlayForm.h"
#include "sound/SoundManage.h"

std::shared_ptr<GameScene> GameScene::scene() {
    auto scene = std::make_shared<GameScene>();
    return scene->init() ? scene : nullptr;
}

bool GameScene::init() {
    if (!perch::Scene::init()) {
        return false;
    }
    setName("game");
    addChild(perch::ColorLayer::create({120, 230, 240, 255}), -1);
    navForm = NavMenuForm::create();
    if (navForm) {
        navForm->setPreScenseType(SCENE_GAME);
        // Above the play screen, so its dialogs are drawn over the board.
        addChild(navForm, 10);
    }
    showWinForm(WINDOW_ID_PLAY);
    // A game scene without its board is no game: the caller stays where it is. The play screen
    // has said why.
    return currentFormNode != nullptr;
}

void GameScene::dropCurrentFormNode() {
    if (currentFormNode) {
        currentFormNode->removeFromParent(true);
        currentFormNode.reset();
    }
}

void GameScene::showWinForm(WINDOW_ID id) {
    currentForm = id;
    finishLoading();
}

void GameScene::finishLoading() {
    if (navForm) {
        navForm->setVisible(true);
    }
    dropCurrentFormNode();
    if (currentForm != WINDOW_ID_PLAY) {
        return;
    }
    currentFormNode = PlayForm::create();
    if (navForm) {
        navForm->showGameMenu();
    }
    if (currentFormNode) {
        // Only with a board to play: a scene that failed to build leaves the player at home.
        SoundManage::getInstance()->playMusic(RES_SOUND_ID_GAME_MUSIC);
        addChild(currentFormNode, 1);
    }
}
