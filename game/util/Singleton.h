#pragma once

namespace sup {

// Base for managers that need no engine object behind them.
class SingletonBase {};

// One instance per process: created with `new T` on first use and never destroyed.
template <typename T, typename Base = SingletonBase>
class Singleton : public Base {
public:
    static T* getInstance() {
        if (sm_pInst == nullptr) {
            sm_pInst = new T;
        }
        return sm_pInst;
    }

protected:
    Singleton() = default;

private:
    static inline T* sm_pInst = nullptr;
};

}  // namespace sup
