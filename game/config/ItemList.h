#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "config/Barrier.h"
#include "config/DecoItem.h"
#include "config/MoreGameItem.h"
#include "config/SignItem.h"
#include "engine/core/Object.h"
#include "rules/Rewards.h"
#include "save/SaveManage.h"

class MessageList;

// The barrier, sign-in, bird and more-game tables, each in file order. Lists are handed out
// as copies of pointers; the records belong to the catalogue.
class ItemList : public perch::Object {
public:
    // The game's catalogue: built on the first call, kept until the process ends.
    static ItemList* getInstance();
    // A catalogue built from the configuration files as they are now, apart from the game's.
    // Bird names come from `messages`, or from the game's message catalogue when null.
    static std::shared_ptr<ItemList> create(const MessageList* messages = nullptr);

    ItemList() = default;

    std::vector<Barrier*> getBarrierList() const;
    // The first entry in file order that answers the total score, or null.
    Barrier* getBarrierByScore(int score) const;

    // --- the daily sign-in -----------------------------------------------------------------
    // Saved through SaveManage: the day of the last reward collected and when.
    static constexpr const char* kLoginDayKey = SaveManage::kSignInDayKey;
    static constexpr const char* kLoginTimeKey = SaveManage::kSignInTimeKey;
    static constexpr int kLoginDays = rules::kSignInDays;
    static constexpr int64_t kLoginWait = rules::kSignInWait;

    std::vector<SignItem*> getLoginRewardList() const;
    // The first reward whose id is the day, or null.
    SignItem* getLoginRewardByDay(int day) const;
    // A day since the last reward (never while the clock stands before it) and fewer than seven
    // taken. The first is there at once.
    bool isLoginRewardAvailable() const;
    int getLoginDay() const;
    // When the last reward was collected; 0 before the first.
    int64_t getLastLoginTime() const;
    // Notes the day collected, then the time, and flushes the store.
    void saveLastLoginTime(int day, int64_t time) const;

    std::vector<DecoItem*> getDecoItemList() const;
    DecoItem* getDecoItemById(int id) const;

    std::vector<MoreGameItem*> getMoreGameItemList() const;
    MoreGameItem* getMoreGameItemById(int id) const;

private:
    void build(const MessageList* messages);

    std::vector<std::unique_ptr<Barrier>> barriers_;
    std::vector<std::unique_ptr<SignItem>> signItems_;
    std::vector<std::unique_ptr<DecoItem>> decoItems_;
    std::vector<std::unique_ptr<MoreGameItem>> moreGameItems_;
};
