/*
 * Adds two fields to the console's state output: the settings dialog found in the running scene,
 * or null when there is none, and an array of the links taken from the desktop bridge.
 */
#include "automation/SettingsAutomation.h"

#include <string>

#include "automation/Console.h"
#include "automation/SceneSearch.h"
#include "dialogs/SettingForm.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "sound/SoundManage.h"

namespace {

void writeSettings(JsonWriter& w, const SettingForm& form) {
    w.StartObject();
    // Read from the sound manager, while `soundButton` is read from the dialog, so the output can
    // show the two disagreeing.
    w.Key("soundOn");
    w.Bool(SoundManage::getInstance()->isSoundOn());
    w.Key("soundButton");
    if (form.isSoundOnButtonShown() && !form.isSoundOffButtonShown()) {
        w.String("on");
    } else if (form.isSoundOffButtonShown() && !form.isSoundOnButtonShown()) {
        w.String("off");
    } else {
        // Both or neither: a broken dialog, which is worth seeing as such.
        w.Null();
    }
    w.Key("rateMark");
    w.Bool(form.isRateMarkShown());
    w.Key("shareMark");
    w.Bool(form.isShareMarkShown());
    w.EndObject();
}

}  // namespace

SettingForm* runningSettingForm() {
    return firstInRunningScene<SettingForm>();
}

void registerSettingsAutomation(Console& console) {
    console.addStateField("settings", [](JsonWriter& w) {
        if (const SettingForm* form = runningSettingForm()) {
            writeSettings(w, *form);
        } else {
            w.Null();
        }
    });
    console.addStateField("opened", [](JsonWriter& w) {
        w.StartArray();
        for (const std::string& link : SupSDK::getInstance()->desktop().takeRequestedLinks()) {
            // The length is passed along, so a link holding a zero character is written whole
            // instead of ending there.
            w.String(link.c_str(), static_cast<rapidjson::SizeType>(link.size()));
        }
        w.EndArray();
    });
}
