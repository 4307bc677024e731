/*
 * Keeps one raw form pointer per window id in a fixed array, and separately lists the forms on
 * screen by walking the running scene. Registering, looking up and releasing all pass the same
 * range check first, so a bad id never indexes the array. The listing reads the node tree rather
 * than the array, so two drawn forms of one id both appear in it.
 */
#include "forms/UIManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "forms/Form.h"

bool UIManager::inRange(WINDOW_ID id, const char* operation) {
    if (id == WINDOW_ID_NONE) {
        return false;
    }
    if (id < 0 || id >= WINDOW_ID_COUNT) {
        perch::log("UIManager::%s: window id %d is outside the registry", operation,
                   static_cast<int>(id));
        return false;
    }
    return true;
}

void UIManager::createForm(WINDOW_ID id, Form* form) {
    if (inRange(id, "createForm")) {
        forms_[static_cast<size_t>(id)] = form;
    }
}

Form* UIManager::findForm(WINDOW_ID id) const {
    return inRange(id, "findForm") ? forms_[static_cast<size_t>(id)] : nullptr;
}

void UIManager::releaseForm(WINDOW_ID id) {
    if (inRange(id, "releaseForm")) {
        forms_[static_cast<size_t>(id)] = nullptr;
    }
}

void UIManager::releaseForm(WINDOW_ID id, const Form* form) {
    // The pointer is only compared, never followed, so a form may pass itself while it is being
    // destroyed.
    if (inRange(id, "releaseForm") && forms_[static_cast<size_t>(id)] == form) {
        forms_[static_cast<size_t>(id)] = nullptr;
    }
}

std::vector<int> UIManager::formsInRunningScene() {
    std::vector<int> ids;
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    if (scene == nullptr) {
        return ids;
    }
    scene->walkDrawOrder([&ids](perch::Node& node) {
        if (const auto* form = dynamic_cast<const Form*>(&node)) {
            ids.push_back(form->getWindowID());
        }
    });
    std::reverse(ids.begin(), ids.end());
    return ids;
}
