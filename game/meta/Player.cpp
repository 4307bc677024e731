#include "meta/Player.h"

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "save/SaveManage.h"

namespace {
Player* g_player = nullptr;

// Lock type 1 birds follow the platform's video state while locked, so a locked one is not kept
// as the choice; one the player has paid for is theirs like any other.
constexpr int kVideoLockType = 1;
constexpr int kFreeLockType = 0;
}  // namespace

Player* Player::getInstance() {
    if (g_player == nullptr) {
        g_player = new Player();
    }
    return g_player;
}

const ItemList& Player::items() const {
    return items_ != nullptr ? *items_ : *ItemList::getInstance();
}

void Player::reset() {
    hasContinued = false;

    SaveManage* saves = SaveManage::getInstance();
    const int chosen = saves->getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0);
    if (chosen >= 1) {
        const DecoItem* item = items().getDecoItemById(chosen);
        if (item == nullptr || item->getFLockType() != kVideoLockType ||
            saves->isUnlocked(item->getFUnlockKey())) {
            return;  // the choice stands
        }
    }
    for (const DecoItem* item : items().getDecoItemList()) {
        if (item->getFLockType() == kFreeLockType) {
            saves->setIntSave(SAVE_ID_INT_FIGHT_BIRD, item->getID());
            return;
        }
    }
}
