/*
 * Builds a static title scene in layers: a plain colour at the back, the background picture over
 * it and the title in front. A missing background leaves the colour showing, and a missing logo is
 * replaced by a text label.
 */
#include "app/FirstScene.h"

#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "engine/text/Label.h"

std::shared_ptr<perch::Scene> FirstScene::scene() {
    auto scene = perch::Scene::create();
    if (!scene) {
        return nullptr;
    }
    scene->setName("other");
    const perch::Size win = perch::Stage::current().getWinSize();
    scene->addChild(perch::ColorLayer::create({89, 212, 255, 255}), -1);
    if (auto bg = perch::Sprite::create("imgs/bg/home_bg.png")) {
        bg->setPosition(win.width / 2, win.height / 2);
        // Each axis is scaled separately to fill the window: a 640 x 960 picture in a 1280 x 960
        // area gets 2 and 1.
        bg->setScaleX(win.width / bg->getContentSize().width);
        bg->setScaleY(win.height / bg->getContentSize().height);
        scene->addChild(bg, 0);
    }
    if (auto logo = perch::Sprite::create("imgs/logo/title_logo.png")) {
        logo->setPosition(win.width / 2, win.height * 0.6f);
        scene->addChild(logo, 1);
    } else if (auto title = perch::Label::create("Bramble", "fonts/font_1.ttf", 96)) {
        title->setTextColor({255, 255, 255, 255});
        title->enableOutline({40, 120, 170, 255}, 4);
        title->setPosition(win.width / 2, win.height * 0.6f);
        scene->addChild(title, 1);
    }
    return scene;
}
