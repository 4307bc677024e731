#pragma once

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
    // The setters called inside `writes` reach the disk together or not at all, so a reward's
    // flag is never stored without its diamonds (or the other way round).
    virtual void saveTogether(const std::function<void()>& writes);

private:
    friend class sup::Singleton<SaveManage, perch::Object>;
    SaveManage() = default;
};
