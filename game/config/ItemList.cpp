#include "config/ItemList.h"

#include <set>
#include <string>

#include "config/ConfigDataCenter.h"
#include "config/JsonRecord.h"
#include "config/MessageList.h"
#include "save/SaveManage.h"
#include "util/GTools.h"

namespace {

ItemList* g_itemList = nullptr;

template <typename T>
std::vector<T*> pointersOf(const std::vector<std::unique_ptr<T>>& records) {
    // The vector is the caller's own, but the pointers lead to the live records, so a setter
    // called through one changes what other callers see.
    std::vector<T*> list;
    list.reserve(records.size());
    for (const auto& record : records) {
        list.push_back(record.get());
    }
    return list;
}

template <typename T>
T* firstWithId(const std::vector<std::unique_ptr<T>>& records, int id) {
    // A linear search in file order; when two records share an id, the earlier one wins.
    for (const auto& record : records) {
        if (record->getID() == id) {
            return record.get();
        }
    }
    return nullptr;
}

// Inside the window (low, high] an entry always answers; above it only when uncontrolled.
bool answersScore(const Barrier& barrier, int score) {
    const std::vector<int>& range = barrier.getRange();
    if (range.size() < 2) {
        return false;
    }
    // With a range of 10,20 a score of 10 is refused, 11 to 20 are answered, and 21 is answered
    // only when IsControl is 0. Numbers after the second are ignored.
    const int low = range[0];
    const int high = range[1];
    if (low >= score) {
        return false;
    }
    if (high >= score) {
        return true;
    }
    return barrier.getIsControl() == 0;
}

}  // namespace

ItemList* ItemList::getInstance() {
    if (g_itemList == nullptr) {
        // Assigned before build runs, so a nested call during loading would get this same, partly
        // filled catalogue instead of starting another.
        g_itemList = new ItemList();
        g_itemList->build(nullptr);
    }
    return g_itemList;
}

std::shared_ptr<ItemList> ItemList::create(const MessageList* messages) {
    auto list = std::make_shared<ItemList>();
    list->build(messages);
    return list;
}

void ItemList::build(const MessageList* messages) {
    ConfigDataCenter* config = ConfigDataCenter::getInstance();
    JsonRecord::forEachElement(config->barrier(), ConfigDataCenter::kBarrierFile,
                               [this](JsonRecord& record) {
                                   barriers_.push_back(Barrier::fromJson(record));
                                   return barriers_.back()->getID();
                               });
    JsonRecord::forEachElement(config->signitem(), ConfigDataCenter::kSignItemFile,
                               [this](JsonRecord& record) {
                                   signItems_.push_back(SignItem::fromJson(record));
                                   return signItems_.back()->getID();
                               });
    // A bird's flag shares the store with the game's own values and with the other birds.
    std::set<std::string> takenKeys = {kLoginDayKey, kLoginTimeKey};
    for (int id = 0; id <= PS_SAVE_ID_MAX; ++id) {
        takenKeys.insert(SaveMapping::getSaveKey(static_cast<SAVE_ID>(id)));
    }
    JsonRecord::forEachElement(
        config->decoitem(), ConfigDataCenter::kDecoItemFile,
        [this, messages, &takenKeys](JsonRecord& record) {
            // Names are fixed in the language of this moment.
            const MessageList& texts =
                messages != nullptr ? *messages : *MessageList::getInstance();
            auto item = DecoItem::fromJson(record, texts, takenKeys);
            if (!item) {
                return record.getPosition() * -1 - (1 << 20);  // refused: no id of its own
            }
            takenKeys.insert(item->getFUnlockKey());
            decoItems_.push_back(std::move(item));
            return decoItems_.back()->getID();
        });
    JsonRecord::forEachElement(config->moregameitem(), ConfigDataCenter::kMoreGameItemFile,
                               [this](JsonRecord& record) {
                                   moreGameItems_.push_back(MoreGameItem::fromJson(record));
                                   return moreGameItems_.back()->getID();
                               });
}

std::vector<Barrier*> ItemList::getBarrierList() const {
    return pointersOf(barriers_);
}

Barrier* ItemList::getBarrierByScore(int score) const {
    // File order decides between overlapping entries. An uncontrolled 0,100 placed first also
    // answers 500, hiding a later 400,600 entry.
    for (const auto& barrier : barriers_) {
        if (answersScore(*barrier, score)) {
            return barrier.get();
        }
    }
    return nullptr;
}

std::vector<SignItem*> ItemList::getLoginRewardList() const {
    return pointersOf(signItems_);
}

SignItem* ItemList::getLoginRewardByDay(int day) const {
    return firstWithId(signItems_, day);
}

bool ItemList::isLoginRewardAvailable() const {
    // Both times in 64 bits, so the rule still holds after January 2038.
    const int64_t now = GTools::getInstance()->currentMachineTime();
    const int64_t last = getLastLoginTime();
    if (last >= now) {
        // The clock was set back, or a reward was taken this very second. A claim more than a
        // wait ahead counts from now, so a clock once set far ahead cannot lock the ladder.
        if (last - now > kLoginWait) {
            SaveManage::getInstance()->saveSignIn(getLoginDay(), now);
        }
        return false;
    }
    // Compared without a difference that a saved time far in the past would overflow.
    return last <= now - kLoginWait && getLoginDay() < kLoginDays;
}

int ItemList::getLoginDay() const {
    return SaveManage::getInstance()->getSignInDay();
}

int64_t ItemList::getLastLoginTime() const {
    return SaveManage::getInstance()->getSignInTime();
}

void ItemList::saveLastLoginTime(int day, int64_t time) const {
    SaveManage::getInstance()->saveSignIn(day, time);
}

std::vector<DecoItem*> ItemList::getDecoItemList() const {
    return pointersOf(decoItems_);
}

DecoItem* ItemList::getDecoItemById(int id) const {
    // Null when no bird has the id, so a caller looking up a saved choice must be ready for that.
    return firstWithId(decoItems_, id);
}

std::vector<MoreGameItem*> ItemList::getMoreGameItemList() const {
    return pointersOf(moreGameItems_);
}

MoreGameItem* ItemList::getMoreGameItemById(int id) const {
    // Scans the table on each call and gives null for an unknown id.
    return firstWithId(moreGameItems_, id);
}
