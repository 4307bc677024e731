#include "app/LayoutViewer.h"

#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "util/GTools.h"

std::shared_ptr<perch::Scene> LayoutViewer::scene(const std::string& layoutPath) {
    auto root = perch::LayoutReader::load(layoutPath);
    if (!root) {
        return nullptr;
    }
    auto scene = perch::Scene::create();
    scene->setName("other");
    // A neutral backdrop, so transparent parts of the layout read as such.
    scene->addChild(perch::ColorLayer::create({40, 44, 52, 255}), -1);
    scene->addChild(root, 1);
    // Screens and dialogs stretch their full-screen panels to the window.
    GTools* tools = GTools::getInstance();
    for (const char* name : {"Panel_Bg", "Panel_Game", "Panel_Content"}) {
        tools->refreshPositionByScreen(root.get(), name, true);
    }
    root->refreshLayout();
    return scene;
}
