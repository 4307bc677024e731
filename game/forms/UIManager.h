#pragma once

#include <array>
#include <vector>

#include "engine/core/Object.h"
#include "forms/WindowId.h"
#include "util/Singleton.h"

class Form;

// The registry of live forms, one slot per window id. It does not own them: a form registers
// itself when it is built and empties its slot when it is destroyed, so a slot never names a
// form that is gone. With two forms of one id the later one holds the slot, and destroying
// either empties it.
class UIManager : public sup::Singleton<UIManager, perch::Object> {
public:
    // Ignored for WINDOW_ID_NONE; an id outside the registry is refused with a log line.
    virtual void createForm(WINDOW_ID id, Form* form);
    // Null for WINDOW_ID_NONE, an id outside the registry, or an empty slot.
    virtual Form* findForm(WINDOW_ID id) const;
    virtual void releaseForm(WINDOW_ID id);
    // Empties the slot only while it still holds this form: a form that dies after a newer
    // one of the same id took its slot (the old scene goes after the new one is built) must not
    // unregister the live one.
    virtual void releaseForm(WINDOW_ID id, const Form* form);

    // Window ids of the forms drawn in the running scene, topmost first (drawing order
    // reversed); hidden forms and forms inside hidden nodes are left out. For the automation
    // console.
    static std::vector<int> formsInRunningScene();

private:
    friend class sup::Singleton<UIManager, perch::Object>;
    UIManager() = default;

    static bool inRange(WINDOW_ID id, const char* operation);

    std::array<Form*, WINDOW_ID_COUNT> forms_{};
};
