/*
 * Replays a phone's app-lifecycle events on the console. A step name becomes a list of SDL event
 * types, these go into SDL's own queue in order, and the pump is run once before the command
 * returns, so the next command already sees the effect. The state field then reads the result back
 * from the lifecycle object and the renderer.
 */
#include "automation/LifecycleAutomation.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "automation/Console.h"
#include "engine/core/Renderer.h"
#include "engine/core/Stage.h"
#include "engine/runtime/AppLifecycle.h"
#include "engine/runtime/SdlEventPump.h"

namespace {

// What SDL sends on a phone for each step, in its order.
std::vector<Uint32> eventsFor(const std::string& step) {
    if (step == "background") {
        return {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND};
    }
    if (step == "foreground") {
        return {SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND};
    }
    if (step == "device-reset") {
        return {SDL_RENDER_DEVICE_RESET};
    }
    if (step == "low-memory") {
        return {SDL_APP_LOWMEMORY};
    }
    // An unknown step gives an empty list, which the command answers with its usage line, just as
    // it does a wrong number of arguments.
    return {};
}

}  // namespace

void registerLifecycleAutomation(Console& console, perch::SdlEventPump& pump) {
    console.addCommand("lifecycle", [&pump](const std::vector<std::string>& a) -> std::string {
        const std::vector<Uint32> events = a.size() == 1 ? eventsFor(a[0]) : std::vector<Uint32>{};
        if (events.empty()) {
            return "usage: lifecycle background|foreground|device-reset|low-memory";
        }
        for (Uint32 type : events) {
            SDL_Event e{};
            e.type = type;
            // SDL_PushEvent gives a negative number only on failure; 0 means an event filter
            // dropped the event, and the loop goes on.
            if (SDL_PushEvent(&e) < 0) {
                return std::string("cannot queue the event: ") + SDL_GetError();
            }
        }
        if (!pump.pump()) {
            perch::Stage::current().end();
        }
        return "";
    });
    console.addStateField("app", [](JsonWriter& w) {
        const perch::Renderer* renderer = perch::Stage::current().getRenderer();
        w.StartObject();
        w.Key("foreground");
        w.Bool(perch::AppLifecycle::instance().isForeground());
        w.Key("textures");
        w.Uint64(renderer != nullptr ? renderer->textureCount() : 0);
        w.EndObject();
    });
}
