/*
 * Works out what a sign-in reward pays in diamonds, without crediting or unlocking anything.
 * Ownership is read afresh on each call. Unlocking the bird before asking therefore turns a 0 into
 * the bird's worth.
 */
#include "meta/DayReward.h"

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "config/SignItem.h"
#include "meta/Permission.h"
#include "save/SaveManage.h"

namespace {

const DecoItem* birdWithKey(const std::string& key) {
    for (const DecoItem* bird : ItemList::getInstance()->getDecoItemList()) {
        if (bird->getFUnlockKey() == key) {
            return bird;
        }
    }
    return nullptr;
}

}  // namespace

namespace DayReward {

bool isOwnedBird(const SignItem& reward) {
    if (reward.getFType() != kBirdType || reward.getFUnlockKey().empty()) {
        return false;
    }
    if (const DecoItem* bird = birdWithKey(reward.getFUnlockKey())) {
        return Permission::getInstance()->getDecoItemPermission(bird->getID()) ==
               Permission::PERMISSION_USABLE;
    }
    // A key that matches no catalogue bird still counts as owned once its flag is saved.
    return SaveManage::getInstance()->isUnlocked(reward.getFUnlockKey());
}

int diamonds(const SignItem& reward) {
    if (reward.getFType() == 0) {
        return reward.getFNumber();
    }
    if (!isOwnedBird(reward)) {
        return 0;
    }
    if (reward.getFNumber() > 0) {
        return reward.getFNumber();
    }
    // With a reward number of 0 and a bird priced at 300, the result is 300.
    const DecoItem* bird = birdWithKey(reward.getFUnlockKey());
    return bird != nullptr ? bird->getFNumber() : 0;
}

}  // namespace DayReward
