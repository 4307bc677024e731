#pragma once

class Console;
class NavMenuForm;

// The `nav` field of the console's `state`: the running scene's navigation menu.
void registerNavAutomation(Console& console);

// The navigation menu of the running scene, or null.
NavMenuForm* runningNavMenu();
