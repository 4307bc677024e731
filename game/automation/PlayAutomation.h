#pragma once

class Console;
class PlayForm;

// The play screen's console command `cell C R` and its `play` field of `state`.
void registerPlayAutomation(Console& console);

// The play screen of the running scene, or null.
PlayForm* runningPlayForm();
