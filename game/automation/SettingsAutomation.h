#pragma once

class Console;
class SettingForm;

// The settings dialog in the running scene, or null.
SettingForm* runningSettingForm();

// `state` fields of the settings dialog (`settings`) and of the links the platform was asked
// to open (`opened`).
void registerSettingsAutomation(Console& console);
