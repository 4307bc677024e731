#pragma once

namespace perch {
class SdlEventPump;
}
class Console;

// The app's life on the console: `lifecycle background|foreground|device-reset|low-memory`
// pushes the SDL events a phone's activity would and runs them through the event pump at once;
// the `app` field of `state` tells whether the app is in the foreground and how many textures
// the render device holds.
void registerLifecycleAutomation(Console& console, perch::SdlEventPump& pump);
