#pragma once

#include <rapidjson/document.h>

#include "util/Singleton.h"

// One accessor per configuration file, each opening its fixed path through the JsonReader
// cache. Null when the file could not be read.
class ConfigDataCenter : public sup::Singleton<ConfigDataCenter, sup::SingletonBase> {
public:
    static constexpr const char* kSoundFile = "config/Sound.json";
    static constexpr const char* kMessageFile = "config/Message.json";
    static constexpr const char* kBarrierFile = "config/Barrier.json";
    static constexpr const char* kSignItemFile = "config/SignItem.json";
    static constexpr const char* kDecoItemFile = "config/DecoItem.json";
    static constexpr const char* kMoreGameItemFile = "config/MoreGameItem.json";

    // Drops every cached document.
    ~ConfigDataCenter();

    const rapidjson::Document* sound();
    const rapidjson::Document* message();
    const rapidjson::Document* barrier();
    const rapidjson::Document* signitem();
    const rapidjson::Document* decoitem();
    const rapidjson::Document* moregameitem();

    void purgeSound();
    void purgeMessage();
    void purgeBarrier();
    void purgeSignItem();
    void purgeDecoItem();
    void purgeMoreGameItem();

private:
    friend class sup::Singleton<ConfigDataCenter, sup::SingletonBase>;
    ConfigDataCenter() = default;
};
