/*
 * Reads and adjusts one saved integer through SaveManage, keeping no copy here.
 */
#include "meta/DiamondBalance.h"

#include <climits>
#include <cstdint>

#include "save/SaveManage.h"

namespace DiamondBalance {

int get() {
    return SaveManage::getInstance()->getIntSave(SAVE_ID_INT_DIAMOND, 0);
}

int credit(int amount) {
    // Summed in 64 bits, so INT_MAX + 1 is clamped to INT_MAX instead of overflowing.
    int64_t balance = static_cast<int64_t>(get()) + amount;
    balance = balance > INT_MAX ? INT_MAX : (balance < INT_MIN ? INT_MIN : balance);
    SaveManage::getInstance()->setIntSave(SAVE_ID_INT_DIAMOND, static_cast<int>(balance));
    return static_cast<int>(balance);
}

}  // namespace DiamondBalance
