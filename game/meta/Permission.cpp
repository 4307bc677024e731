/*
 * Turns a bird's lock type and saved unlock flag into a permission code, and sets that flag on
 * unlocking. Both paths first look the id up in the same catalogue, then reach SaveManage through
 * the bird's key. No answer is cached, so an unlock shows in the next query.
 */
#include "meta/Permission.h"

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/core/Log.h"
#include "platform/PlatformQueries.h"
#include "save/SaveManage.h"

namespace {

Permission* g_permission = nullptr;

// The flag is stored under the key string itself; absent means locked.
bool isUnlocked(const DecoItem& item) {
    return SaveManage::getInstance()->isUnlocked(item.getFUnlockKey());
}

}  // namespace

Permission* Permission::getInstance() {
    if (g_permission == nullptr) {
        g_permission = new Permission();
    }
    return g_permission;
}

const ItemList& Permission::items() const {
    // Resolved at each call, so constructing a checker with null does not touch the catalogue.
    return items_ != nullptr ? *items_ : *ItemList::getInstance();
}

int Permission::getDecoItemPermission(int id) const {
    const DecoItem* item = items().getDecoItemById(id);
    // Tested before the lock type, so even a type 0 bird is locked when it has no key.
    if (item == nullptr || item->getFUnlockKey().empty()) {
        return PERMISSION_LOCKED;
    }
    switch (item->getFLockType()) {
        case 0:
        case 3:
            return PERMISSION_USABLE;
        case 1: {
            // The flag comes before the network check, so an unlocked bird stays usable offline.
            if (isUnlocked(*item)) {
                return PERMISSION_USABLE;
            }
            const PlatformQueries& platform = PlatformQueries::get();
            if (!platform.networkAvailable()) {
                return PERMISSION_LOCKED;
            }
            return platform.hasVideo() ? PERMISSION_LOCKED_VIDEO : PERMISSION_LOCKED;
        }
        case 2:
            return isUnlocked(*item) ? PERMISSION_USABLE : PERMISSION_LOCKED;
        default:
            // A bird of lock type 7, for example, gives 0 once unlocked and 3 before.
            return isUnlocked(*item) ? PERMISSION_USABLE : PERMISSION_LOCKED_OTHER;
    }
}

void Permission::unlockDecoItemPermission(int id) {
    const DecoItem* item = items().getDecoItemById(id);
    if (item == nullptr) {
        return;
    }
    if (item->getFUnlockKey().empty()) {
        // Such a bird can never be usable; an empty key would only litter the store.
        perch::log("permission: bird %d has no unlock key; nothing unlocked", id);
        return;
    }
    SaveManage::getInstance()->unlock(item->getFUnlockKey());
}
