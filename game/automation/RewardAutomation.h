#pragma once

class Console;

// The console's view of the daily sign-in and the wall clock: the `clock` and `signin` fields of
// `state`.
void registerRewardAutomation(Console& console);
