#include "automation/SavedKeys.h"

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/core/NumberParser.h"
#include "save/SaveManage.h"

namespace {

// Keys of the store that are neither a SAVE_ID nor a bird's unlock flag.
const std::vector<SavedKey>& otherKeys() {
    // The daily sign-in: the day last collected and when.
    static const std::vector<SavedKey> keys = {
        {ItemList::kLoginDayKey, false, 0},
        {ItemList::kLoginTimeKey, false, 0},
    };
    return keys;
}

// Every saved value, a SAVE_ID's too, is read and written by its key through the game's one
// door to the store (SaveManage does no more than that for its ids).
SaveManage& store() {
    return *SaveManage::getInstance();
}

// Times in seconds since the epoch, kept in 64 bits.
bool isTimeKey(const std::string& key) {
    return key == SaveMapping::getSaveKey(SAVE_ID_INT_LAST_GET_GIFT) ||
           key == ItemList::kLoginTimeKey;
}

}  // namespace

std::vector<SavedKey> savedKeys() {
    std::vector<SavedKey> keys;
    for (int i = 0; i < PS_SAVE_ID_MAX; ++i) {
        const auto id = static_cast<SAVE_ID>(i);
        SavedKey k;
        k.key = SaveMapping::getSaveKey(id);
        k.isBool = k.key.rfind("SAVE_ID_BOOL_", 0) == 0;
        // The sound is on until the player switches it off.
        k.fallback = id == SAVE_ID_BOOL_IS_SOUND_ON ? 1 : 0;
        keys.push_back(k);
    }
    for (const SavedKey& k : otherKeys()) {
        keys.push_back(k);
    }
    for (const DecoItem* item : ItemList::getInstance()->getDecoItemList()) {
        if (!item->getFUnlockKey().empty()) {
            keys.push_back({item->getFUnlockKey(), true, 0});
        }
    }
    return keys;
}

void writeSavedState(JsonWriter& w) {
    w.StartObject();
    for (const SavedKey& k : savedKeys()) {
        w.Key(k.key.c_str());
        if (k.isBool) {
            w.Bool(store().getKeyBool(k.key, k.fallback != 0));
        } else if (isTimeKey(k.key)) {
            // The time the game reads, in full (it outgrows 32 bits in 2038): a value a 32-bit
            // build stored after the wrap shows as the time it meant, not as a negative number.
            w.Int64(SaveManage::timeFromStore(store().getKeyInt64(k.key, k.fallback)));
        } else {
            w.Int64(store().getKeyInt64(k.key, k.fallback));
        }
    }
    w.EndObject();
}

std::string writeSavedValue(const std::string& key, const std::string& value) {
    for (const SavedKey& k : savedKeys()) {
        if (k.key != key) {
            continue;
        }
        if (k.isBool) {
            if (value != "true" && value != "false") {
                return key + " takes true or false, not '" + value + "'";
            }
            store().setKeyBool(key, value == "true");
        } else if (isTimeKey(key)) {
            long long seconds = 0;
            if (!perch::parseWholeNumber(value, seconds)) {
                return key + " takes a whole number of seconds, not '" + value + "'";
            }
            // Seconds since the epoch: a negative one would be read as a time past 2106.
            if (seconds < 0) {
                return key + " takes seconds since the epoch (0 or more), not '" + value + "'";
            }
            store().setKeyInt64(key, seconds);
        } else {
            int number = 0;
            if (!perch::parseWholeNumber(value, number)) {
                return key + " takes a whole number, not '" + value + "'";
            }
            store().setKeyInt(key, number);
        }
        // As the game's own saves do: anything an earlier write could not store goes too.
        store().flush();
        return "";
    }
    return "no saved key '" + key + "' (see state.saved)";
}
