#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "save/SaveId.h"
#include "util/Singleton.h"

// The key string of every SAVE_ID, indexed by id; the end marker has one too.
extern const char* const em_save_mapping[PS_SAVE_ID_MAX + 1];

class SaveMapping {
public:
    // The key the id is stored under; empty for an id outside the table.
    static std::string getSaveKey(SAVE_ID id);
};

// The game's one door to its saved values: no other room of the game reaches the engine's
// settings store. It holds no state: every call goes straight to the store, and every setter of
// an id has the value on disk before it returns. An id outside the table reads as the default
// and writes nothing.
class SaveManage : public sup::Singleton<SaveManage, perch::Object> {
public:
    virtual int getIntSave(SAVE_ID id, int def);
    virtual void setIntSave(SAVE_ID id, int value);
    virtual float getFloatSave(SAVE_ID id, float def);
    virtual void setFloatSave(SAVE_ID id, float value);
    virtual bool getBoolSave(SAVE_ID id, bool def);
    virtual void setBoolSave(SAVE_ID id, bool value);
    // A time in whole seconds since the epoch under an int id, kept in full past 2038 (see
    // timeFromStore); 0 when absent.
    virtual int64_t getTimeSave(SAVE_ID id);
    virtual void setTimeSave(SAVE_ID id, int64_t seconds);

    // The time a stored integer means. Times written before 2038 are stored as they are; a
    // negative value is what a build that kept times in 32 bits wrote after the wrap of
    // January 2038, and its unsigned 32 bits are the time it meant.
    static int64_t timeFromStore(int64_t stored);

    // The setters called inside `writes` reach the disk together or not at all, so a reward's
    // flag is never stored without its diamonds (or the other way round).
    virtual void saveTogether(const std::function<void()>& writes);

    // --- the daily sign-in ---------------------------------------------------------------------
    // The day of the last reward collected (0 before the first, then 1 to 7) and when it was
    // collected, in seconds since the epoch (0 before), each under a key of its own.
    static constexpr const char* kSignInDayKey = "Enum_SaveID_LoginDay";
    static constexpr const char* kSignInTimeKey = "Enum_SaveID_LoginDateTime";
    int getSignInDay();
    int64_t getSignInTime();
    // The day, then the time, then both to disk.
    void saveSignIn(int day, int64_t time);

    // --- the birds' unlock flags -----------------------------------------------------------------
    // Stored under the unlock key itself; absent means locked.
    bool isUnlocked(const std::string& unlockKey);
    // Set and on disk before it returns.
    void unlock(const std::string& unlockKey);

    // --- any other key ---------------------------------------------------------------------------
    // Values that are no SAVE_ID (the window's place, the console's `save`): straight to the
    // store, and a write reaches the disk at the next flush (or with the rest of saveTogether).
    bool hasKey(const std::string& key);
    int getKeyInt(const std::string& key, int def);
    void setKeyInt(const std::string& key, int value);
    int64_t getKeyInt64(const std::string& key, int64_t def);
    void setKeyInt64(const std::string& key, int64_t value);
    bool getKeyBool(const std::string& key, bool def);
    void setKeyBool(const std::string& key, bool value);

    // Everything written so far to disk, with whatever an earlier write could not store.
    void flush();
    // The program's end: nothing is written after it.
    void close();
    // Called after each commit reaches the disk (the browser copies its storage then).
    void setCommitHook(std::function<void()> hook);

private:
    friend class sup::Singleton<SaveManage, perch::Object>;
    SaveManage() = default;
};
