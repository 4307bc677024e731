/*
 * Describes the running scene's navigation menu for the console's state. The menu is looked up
 * afresh each time state is asked for, so nothing is kept across a scene change, and a scene
 * without a menu gives null in place of the object.
 */
#include "automation/NavAutomation.h"

#include <string>

#include "automation/Console.h"
#include "automation/SceneSearch.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/Widget.h"
#include "menu/NavMenuForm.h"

namespace {

const char* modeName(NavMenuForm::Mode mode) {
    switch (mode) {
        case NavMenuForm::Mode::Home:
            return "home";
        case NavMenuForm::Mode::Dialog:
            return "dialog";
        case NavMenuForm::Mode::Game:
            return "game";
    }
    // Reached only by a value outside the three modes; it keeps the function from ending without a
    // result.
    return "home";
}

void writeMenu(JsonWriter& w, const NavMenuForm& menu) {
    w.StartObject();
    w.Key("mode");
    w.String(modeName(menu.getMode()));
    w.Key("diamondText");
    w.String(menu.getDiamondText().c_str());
    w.Key("visible");
    w.StartArray();
    if (perch::Widget* content = menu.getContentPanel()) {
        for (const auto& child : content->getChildren()) {
            const std::string& name = child->getName();
            // rfind from position 0 tests the start of the name only. Just direct children of the
            // content panel are looked at, and a child counts by its own visible flag.
            if (name.rfind("Panel_", 0) == 0 && child->isVisible()) {
                w.String(name.c_str());
            }
        }
    }
    w.EndArray();
    w.Key("currentDialog");
    if (const Form* dialog = menu.getCurrentDialog()) {
        w.Int(dialog->getWindowID());
    } else {
        w.Null();
    }
    w.Key("giftText");
    w.String(menu.getGiftText().c_str());
    w.Key("giftReady");
    w.Bool(menu.isGiftReady());
    w.Key("pot");
    w.Bool(menu.isPotShown());
    w.EndObject();
}

}  // namespace

NavMenuForm* runningNavMenu() {
    return firstInRunningScene<NavMenuForm>();
}

void registerNavAutomation(Console& console) {
    console.addStateField("nav", [](JsonWriter& w) {
        if (const NavMenuForm* menu = runningNavMenu()) {
            writeMenu(w, *menu);
        } else {
            w.Null();
        }
    });
}
