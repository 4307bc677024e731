/*
 * Owns the window the game draws into and keeps the stage's renderer pointer in step with it: set
 * when a view arrives, cleared before that view is destroyed.
 */
#include "engine/platform/Application.h"

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/platform/Window.h"

namespace perch {

Application& Application::instance() {
    static Application app;
    return app;
}

void Application::setView(std::unique_ptr<Window> view) {
    releaseView();
    view_ = std::move(view);
    if (view_) {
        Stage::current().setRenderer(&view_->renderer());
    }
}

Window* Application::createView(const std::string& title) {
    if (!factory_) {
        log("no way to create a view here");
        return nullptr;
    }
    // If the factory gives null, the old view is still released and null is returned.
    setView(factory_(title));
    return view_.get();
}

void Application::releaseView() {
    if (view_) {
        Stage::current().setRenderer(nullptr);
        view_.reset();
    }
}

}  // namespace perch
