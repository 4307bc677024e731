/*
 * Loads the sound rows from the configuration into owned records and answers lookups by scanning
 * them in order. The pointers it returns stay valid only as long as the table that gave them.
 */
#include "sound/SoundList.h"

#include "config/ConfigDataCenter.h"
#include "config/JsonRecord.h"

namespace {
SoundList* g_soundList = nullptr;
}

SoundList* SoundList::getInstance() {
    if (g_soundList == nullptr) {
        g_soundList = new SoundList();
        g_soundList->build();
    }
    return g_soundList;
}

std::shared_ptr<SoundList> SoundList::create() {
    auto list = std::make_shared<SoundList>();
    list->build();
    return list;
}

void SoundList::build() {
    JsonRecord::forEachElement(ConfigDataCenter::getInstance()->sound(),
                               ConfigDataCenter::kSoundFile, [this](JsonRecord& record) {
                                   // The vector takes ownership of the new record here, so its id
                                   // has to be read back through sounds_.back().
                                   sounds_.push_back(Sound::fromJson(record));
                                   return sounds_.back()->SoundID;
                               });
}

// If two rows share an id, the later one is never returned here but still appears in the lists.
Sound* SoundList::getSoundByID(int id) const {
    for (const auto& sound : sounds_) {
        if (sound->SoundID == id) {
            return sound.get();
        }
    }
    return nullptr;
}

std::vector<Sound*> SoundList::getSoundListByScene(int scene) const {
    std::vector<Sound*> list;
    for (const auto& sound : sounds_) {
        if (sound->SceneID == scene) {
            list.push_back(sound.get());
        }
    }
    return list;
}

std::vector<Sound*> SoundList::getAllSounds() const {
    std::vector<Sound*> list;
    list.reserve(sounds_.size());
    for (const auto& sound : sounds_) {
        list.push_back(sound.get());
    }
    return list;
}
