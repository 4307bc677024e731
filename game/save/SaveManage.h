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

// The game's one accessor for its saved values. It holds no state: every call goes straight to
// the engine's settings store, and every setter has the value on disk before it returns.
// An id outside the table reads as the default and writes nothing.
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

private:
    friend class sup::Singleton<SaveManage, perch::Object>;
    SaveManage() = default;
};
