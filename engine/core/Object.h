#pragma once

#include <memory>

namespace perch {

// Base of every engine object the game shares: nodes, actions, managers and the objects
// carried by notifications. Ownership is std::shared_ptr; weak references are std::weak_ptr.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
};

// Creates T and runs its init(); null when initialisation fails.
template <typename T, typename... Args>
std::shared_ptr<T> createInit(Args&&... args) {
    auto obj = std::make_shared<T>();
    if (!obj->init(std::forward<Args>(args)...)) {
        return nullptr;
    }
    return obj;
}

// A boxed integer, for notifications that carry a number.
class Integer : public Object {
public:
    explicit Integer(int v) : value_(v) {}
    static std::shared_ptr<Integer> create(int v) { return std::make_shared<Integer>(v); }
    int getValue() const { return value_; }

private:
    int value_;
};

}  // namespace perch
