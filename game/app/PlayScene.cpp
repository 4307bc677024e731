/*
 * Assembles the game scene from a backdrop and the play form, returning null and dropping the
 * half-built scene when either the scene or the form is missing.
 */
#include "app/PlayScene.h"

#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "play/PlayForm.h"

std::shared_ptr<perch::Scene> PlayScene::scene() {
    auto scene = perch::Scene::create();
    if (!scene) {
        return nullptr;
    }
    scene->setName("game");
    scene->addChild(perch::ColorLayer::create({120, 230, 240, 255}), -1);
    auto play = PlayForm::create();
    if (!play) {
        perch::log("play scene: the play screen could not be built");
        return nullptr;
    }
    scene->addChild(play, 1);
    return scene;
}
