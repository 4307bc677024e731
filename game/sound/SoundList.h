#pragma once

#include <memory>
#include <vector>

#include "config/Sound.h"
#include "engine/core/Object.h"

// Every row of Sound.json, in file order. Lists are handed out as copies of pointers; the
// records belong to the table.
class SoundList : public perch::Object {
public:
    // The game's table: read on the first call, kept until the process ends.
    static SoundList* getInstance();
    // A table read from the configuration as it is now, apart from the game's.
    static std::shared_ptr<SoundList> create();

    SoundList() = default;

    // The first row in file order with the id, or null.
    virtual Sound* getSoundByID(int id) const;
    // The rows of one scene group, in file order; a new list on every call.
    virtual std::vector<Sound*> getSoundListByScene(int scene) const;
    virtual std::vector<Sound*> getAllSounds() const;

private:
    void build();

    std::vector<std::unique_ptr<Sound>> sounds_;
};
