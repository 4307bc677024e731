#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace perch {

class Object;

// Observers by target and name. A post walks a snapshot, and an observer removed during the
// post (itself or another) is not called afterwards.
class NotificationCenter {
public:
    using Callback = std::function<void(Object* object)>;

    static NotificationCenter& instance();

    void addObserver(const void* target, const std::string& name, Callback cb);
    void removeObserver(const void* target, const std::string& name);
    // Every observation of the target; returns how many were removed.
    int removeAllObservers(const void* target);
    void postNotification(const std::string& name, Object* object = nullptr);
    size_t observerCount(const std::string& name) const;
    void clear();

private:
    struct Observer {
        const void* target;
        std::string name;
        Callback callback;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
    int posting_ = 0;
    void prune();
};

}  // namespace perch
