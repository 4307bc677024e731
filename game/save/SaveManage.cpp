/*
 * Turns calls made with a SAVE_ID or a plain string key into reads and writes of the engine's
 * settings store. Calls by id first ask valueKey for the key; when it comes back empty, a getter
 * returns its default and a setter does nothing. Setters by id, the sign-in and the unlock flags
 * flush at once, while the setKey calls leave that to a later flush. Times read by id or for the
 * sign-in pass through timeFromStore on the way out.
 */
#include "save/SaveManage.h"

#include <utility>

#include "engine/platform/SettingsStore.h"

// The enum value is the index, so the strings must stand in the order of SAVE_ID:
// SAVE_ID_INT_DIAMOND is 2 and finds the third one. A new id needs its string at the matching
// place.
const char* const em_save_mapping[PS_SAVE_ID_MAX + 1] = {
    "SAVE_ID_BOOL_IS_SOUND_ON", "SAVE_ID_BOOL_IS_FIRST_INSTALL", "SAVE_ID_INT_DIAMOND",
    "SAVE_ID_INT_MOST_SCORE",   "SAVE_ID_INT_LAST_GET_GIFT",     "SAVE_ID_INT_FIGHT_BIRD",
    "SAVE_ID_BOOL_HAD_SHARE",   "SAVE_ID_BOOL_HAD_RATE",         "SAVE_ID_BOOL_FIRST_ENTER_GAME",
    "PS_SAVE_ID_MAX",
};

std::string SaveMapping::getSaveKey(SAVE_ID id) {
    // Checked so a stray id can never read past the table or write under a junk key.
    const int index = static_cast<int>(id);
    // PS_SAVE_ID_MAX passes this check because the table has an entry for it too; valueKey is what
    // keeps values from being stored under that entry.
    if (index < 0 || index > PS_SAVE_ID_MAX) {
        return {};
    }
    return em_save_mapping[index];
}

namespace {

// The key of an id that may hold a value; empty for the end marker and anything outside.
std::string valueKey(SAVE_ID id) {
    return id == PS_SAVE_ID_MAX ? std::string() : SaveMapping::getSaveKey(id);
}

perch::SettingsStore& store() {
    return perch::SettingsStore::instance();
}

}  // namespace

int SaveManage::getIntSave(SAVE_ID id, int def) {
    const std::string key = valueKey(id);
    return key.empty() ? def : store().getInt(key, def);
}

void SaveManage::setIntSave(SAVE_ID id, int value) {
    const std::string key = valueKey(id);
    if (!key.empty()) {
        store().setInt(key, value);
        store().flush();
    }
}

float SaveManage::getFloatSave(SAVE_ID id, float def) {
    const std::string key = valueKey(id);
    return key.empty() ? def : store().getFloat(key, def);
}

void SaveManage::setFloatSave(SAVE_ID id, float value) {
    const std::string key = valueKey(id);
    if (!key.empty()) {
        store().setFloat(key, value);
        store().flush();
    }
}

bool SaveManage::getBoolSave(SAVE_ID id, bool def) {
    const std::string key = valueKey(id);
    return key.empty() ? def : store().getBool(key, def);
}

void SaveManage::setBoolSave(SAVE_ID id, bool value) {
    const std::string key = valueKey(id);
    if (!key.empty()) {
        store().setBool(key, value);
        store().flush();
    }
}

int64_t SaveManage::getTimeSave(SAVE_ID id) {
    const std::string key = valueKey(id);
    // The correction is made on reading only; the stored number is not rewritten.
    return key.empty() ? 0 : timeFromStore(store().getInt64(key, 0));
}

void SaveManage::setTimeSave(SAVE_ID id, int64_t seconds) {
    const std::string key = valueKey(id);
    if (!key.empty()) {
        store().setInt64(key, seconds);
        store().flush();
    }
}

int64_t SaveManage::timeFromStore(int64_t stored) {
    constexpr int64_t kWrap = int64_t{1} << 32;
    // Adding 2^32 undoes the wrap: a stored -2147483648 becomes 2147483648, one second after the
    // largest signed 32-bit time. Zero and above, and anything below -4294967296, come back
    // unchanged.
    return stored < 0 && stored >= -kWrap ? stored + kWrap : stored;
}

void SaveManage::saveTogether(const std::function<void()>& writes) {
    // Setters by id flush by themselves, so keeping the group whole rests on the store's
    // transaction.
    store().transaction(writes);
}

int SaveManage::getSignInDay() {
    return store().getInt(kSignInDayKey, 0);
}

int64_t SaveManage::getSignInTime() {
    return timeFromStore(store().getInt64(kSignInTimeKey, 0));
}

void SaveManage::saveSignIn(int day, int64_t time) {
    store().setInt(kSignInDayKey, day);
    store().setInt64(kSignInTimeKey, time);
    // One flush after both writes covers the day and its time.
    store().flush();
}

bool SaveManage::isUnlocked(const std::string& unlockKey) {
    return store().getBool(unlockKey, false);
}

void SaveManage::unlock(const std::string& unlockKey) {
    store().setBool(unlockKey, true);
    store().flush();
}

bool SaveManage::hasKey(const std::string& key) {
    return store().hasKey(key);
}

int SaveManage::getKeyInt(const std::string& key, int def) {
    return store().getInt(key, def);
}

void SaveManage::setKeyInt(const std::string& key, int value) {
    store().setInt(key, value);
}

// Returned exactly as stored: a time kept under such a key does not get the wrap handling of
// getTimeSave.
int64_t SaveManage::getKeyInt64(const std::string& key, int64_t def) {
    return store().getInt64(key, def);
}

void SaveManage::setKeyInt64(const std::string& key, int64_t value) {
    store().setInt64(key, value);
}

bool SaveManage::getKeyBool(const std::string& key, bool def) {
    return store().getBool(key, def);
}

void SaveManage::setKeyBool(const std::string& key, bool value) {
    store().setBool(key, value);
}

void SaveManage::flush() {
    store().flush();
}

void SaveManage::close() {
    store().close();
}

void SaveManage::setCommitHook(std::function<void()> hook) {
    store().setCommitHook(std::move(hook));
}
