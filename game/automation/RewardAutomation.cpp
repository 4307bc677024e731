/*
 * Puts the wall clock and the daily sign-in form into the console's state output. The claim day
 * comes from the form, while the details of each day are read from the widgets on its panel, so
 * they reflect what is displayed. The form is searched for at each write, and the field is null
 * when the running scene has none.
 */
#include "automation/RewardAutomation.h"

#include <cstdlib>
#include <string>

#include "automation/Console.h"
#include "automation/SceneSearch.h"
#include "dialogs/SignRewardForm.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "util/GTools.h"

namespace {

perch::Node* directChild(perch::Node* parent, const std::string& name) {
    for (const auto& child : parent->getChildren()) {
        if (child->getName() == name) {
            return child.get();
        }
    }
    return nullptr;
}

// A missing node counts as not shown, so lookup results can be passed in unchecked.
bool shown(const perch::Node* node) {
    return node != nullptr && node->isVisible();
}

void writeDay(JsonWriter& w, perch::Widget* panel) {
    GTools& tools = *GTools::getInstance();
    perch::Widget* count = tools.getWidget(panel, "Txt_RewardCount");
    const std::string countText = shown(count) ? tools.getWidgetText(count) : "";
    w.StartObject();
    w.Key("flag");
    w.Bool(shown(tools.getWidget(panel, "Img_Flag")));
    w.Key("count");
    if (countText.empty()) {
        w.Null();
    } else {
        // atoi reads leading digits only: "50" gives 50, while "x50" gives 0. The raw text follows
        // in countText, which tells such a 0 from a real one. A hidden or missing count widget
        // gives null and an empty text.
        w.Int(std::atoi(countText.c_str()));
    }
    w.Key("countText");
    w.String(countText.c_str());
    w.Key("highlight");
    w.Bool(shown(directChild(panel, "Particle_1")));
    w.Key("caption");
    w.String(tools.getWidgetText(tools.getWidget(panel, "Txt_Day")).c_str());
    w.EndObject();
}

void writeSignIn(JsonWriter& w, const SignRewardForm& form) {
    w.StartObject();
    w.Key("claimDay");
    w.Int(form.getClaimDay());
    w.Key("button");
    const perch::Widget* button = form.getSignButton();
    w.Bool(button != nullptr && button->isEnabled());
    w.Key("days");
    w.StartArray();
    for (perch::Widget* panel : form.getDayPanels()) {
        writeDay(w, panel);
    }
    w.EndArray();
    w.EndObject();
}

}  // namespace

void registerRewardAutomation(Console& console) {
    console.addStateField(
        "clock", [](JsonWriter& w) { w.Int64(GTools::getInstance()->currentMachineTime()); });
    console.addStateField("signin", [](JsonWriter& w) {
        // A child of the running scene's menu.
        if (const auto* form = firstInRunningScene<SignRewardForm>()) {
            writeSignIn(w, *form);
        } else {
            w.Null();
        }
    });
}
