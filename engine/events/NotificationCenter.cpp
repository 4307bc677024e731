/*
 * Calls the callbacks registered for a name, directly and before the post returns. Removal only
 * marks an observation; the entry leaves the list when no post is running, so posts can nest and
 * callbacks can add or remove observers.
 */
#include "engine/events/NotificationCenter.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"

namespace perch {

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* target, const std::string& name, Callback cb) {
    if (!cb) {
        log("addObserver: empty callback for '%s' ignored", name.c_str());
        return;
    }
    // The same target observing the same name twice is one observation.
    for (const auto& o : observers_) {
        // Skipping marked entries lets a target remove itself and register again within one post.
        if (!o->removed && o->target == target && o->name == name) {
            return;
        }
    }
    // The target is only compared, never followed. Its owner has to remove it before going away,
    // or the callback stays registered.
    observers_.push_back(std::make_shared<Observer>(Observer{target, name, std::move(cb)}));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    for (auto& o : observers_) {
        if (o->target == target && o->name == name) {
            o->removed = true;
        }
    }
    prune();
}

int NotificationCenter::removeAllObservers(const void* target) {
    int n = 0;
    for (auto& o : observers_) {
        if (!o->removed && o->target == target) {
            o->removed = true;
            ++n;
        }
    }
    prune();
    return n;
}

void NotificationCenter::postNotification(const std::string& name, Object* object) {
    // An observer may replace the scene its own object belongs to.
    Stage::CallbackScope scope;
    ++posting_;
    // Observers added by a callback are not in this copy and first hear the next post.
    auto snapshot = observers_;
    for (auto& o : snapshot) {
        if (!o->removed && o->name == name) {
            auto cb = o->callback;
            cb(object);
        }
    }
    --posting_;
    prune();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(),
                      [&](const auto& o) { return !o->removed && o->name == name; }));
}

void NotificationCenter::clear() {
    for (auto& o : observers_) {
        o->removed = true;
    }
    prune();
}

void NotificationCenter::prune() {
    // When a nested post ends the count is still above zero, and the outermost one cleans up.
    if (posting_ == 0) {
        std::erase_if(observers_, [](const auto& o) { return o->removed; });
    }
}

}  // namespace perch
