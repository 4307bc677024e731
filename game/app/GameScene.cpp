#include "app/GameScene.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "menu/NavMenuForm.h"
#include "play/PlayEffects.h"
#include "play/PlayForm.h"
#include "play/RaisedCopy.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

std::shared_ptr<GameScene> GameScene::scene() {
    auto scene = std::make_shared<GameScene>();
    return scene->init() ? scene : nullptr;
}

bool GameScene::init() {
    if (!perch::Scene::init()) {
        return false;
    }
    setName("game");
    auto backdrop = perch::ColorLayer::create({120, 230, 240, 255});
    backdrop_ = backdrop.get();
    addChild(backdrop, -1);
    addMenu();
    showWinForm(WINDOW_ID_PLAY);
    // A game scene without its board is no game: the caller stays where it is. The play screen
    // has said why.
    return currentFormNode != nullptr;
}

void GameScene::addMenu() {
    navForm = NavMenuForm::create();
    if (navForm) {
        navForm->setPreScenseType(SCENE_GAME);
        // Above the play screen, so its dialogs are drawn over the board.
        addChild(navForm, kMenuZ);
    }
}

void GameScene::relayout() {
    const perch::Size win = perch::Stage::current().getWinSize();
    setContentSize(win);
    if (backdrop_ != nullptr) {
        backdrop_->setContentSize(win);
    }
    // The menu keeps nothing of its own in a game (diamonds are credited before they fly), so
    // it is built again for the new shape; the play screen is placed again around its game.
    if (navForm) {
        navForm->removeFromParent(true);
        navForm.reset();
    }
    addMenu();
    if (navForm) {
        navForm->showGameMenu();
    }
    if (auto* play = dynamic_cast<PlayForm*>(currentFormNode.get())) {
        play->relayout();
    }
    dropRaisedBird();
    raiseBird();
    placeCounter();
}

void GameScene::dropRaisedBird() {
    if (raisedBird) {
        raisedBird->removeFromParent(true);
        raisedBird.reset();
    }
}

void GameScene::dropCurrentFormNode() {
    dropRaisedBird();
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
        raiseBird();
        placeCounter();
    }
}

void GameScene::placeCounter() {
    auto* play = dynamic_cast<PlayForm*>(currentFormNode.get());
    if (play == nullptr || !navForm || !play->getCounterPlace()) {
        return;
    }
    // A wide window has the board's HUD beside it; the menu's counter joins it.
    if (perch::Widget* counter = GTools::getInstance()->getWidget(navForm.get(), "Panel_Diamond")) {
        counter->setPosition(*play->getCounterPlace());
    }
}

void GameScene::raiseBird() {
    auto* play = dynamic_cast<PlayForm*>(currentFormNode.get());
    perch::Widget* figure = play != nullptr ? play->getBirdFigure() : nullptr;
    if (figure == nullptr) {
        return;
    }
    // The bird hops up into the HUD rows from the top row: drawn above the menu's counter and
    // the score, with the texts that rise from the board above it, but never over a dialog the
    // menu has opened.
    std::vector<std::shared_ptr<perch::Node>> raised{
        std::static_pointer_cast<perch::Node>(figure->shared_from_this())};
    if (PlayEffects* effects = play->getEffects(); effects && effects->getOverNode()) {
        raised.push_back(
            std::static_pointer_cast<perch::Node>(effects->getOverNode()->shared_from_this()));
    }
    std::weak_ptr<NavMenuForm> menu = navForm;
    raisedBird = RaisedCopy::create(std::move(raised), [menu] {
        auto nav = menu.lock();
        if (!nav) {
            return true;
        }
        for (const auto& child : nav->getChildren()) {
            if (child->isVisible() && dynamic_cast<const Form*>(child.get()) != nullptr) {
                return false;
            }
        }
        return true;
    });
    addChild(raisedBird, kRaisedBirdZ);
}

void GameScene::visit(perch::Renderer& renderer, const perch::DrawState& parent) {
    // The raised nodes leave their own place only while the frame is drawn.
    if (raisedBird) {
        raisedBird->hideOriginals();
    }
    perch::Scene::visit(renderer, parent);
    if (raisedBird) {
        raisedBird->restoreOriginals();
    }
}
