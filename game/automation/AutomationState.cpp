/*
 * Holds the one shared state, built on the first get() call.
 */
#include "automation/AutomationState.h"

AutomationState& AutomationState::get() {
    static AutomationState state;
    return state;
}
