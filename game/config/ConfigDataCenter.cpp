/*
 * Ties each configuration file's fixed path to the shared JsonReader. An accessor parses its file
 * on first use and returns the cached document afterwards; the matching purge drops it, so the
 * next access reads the file again. Documents belong to the reader's cache, so a pointer obtained
 * here dangles once its file is purged.
 */
#include "config/ConfigDataCenter.h"

#include "config/JsonReader.h"

ConfigDataCenter::~ConfigDataCenter() {
    // Empties the reader's whole cache, including documents opened through JsonReader directly.
    JsonReader::getInstance()->purgeAll();
}

const rapidjson::Document* ConfigDataCenter::sound() {
    // Failures are not cached: after a null, the next call tries the file again.
    return JsonReader::getInstance()->open(kSoundFile);
}
const rapidjson::Document* ConfigDataCenter::message() {
    return JsonReader::getInstance()->open(kMessageFile);
}
const rapidjson::Document* ConfigDataCenter::barrier() {
    return JsonReader::getInstance()->open(kBarrierFile);
}
const rapidjson::Document* ConfigDataCenter::signitem() {
    return JsonReader::getInstance()->open(kSignItemFile);
}
const rapidjson::Document* ConfigDataCenter::decoitem() {
    return JsonReader::getInstance()->open(kDecoItemFile);
}
const rapidjson::Document* ConfigDataCenter::moregameitem() {
    return JsonReader::getInstance()->open(kMoreGameItemFile);
}

void ConfigDataCenter::purgeSound() {
    JsonReader::getInstance()->purge(kSoundFile);
}
void ConfigDataCenter::purgeMessage() {
    JsonReader::getInstance()->purge(kMessageFile);
}
void ConfigDataCenter::purgeBarrier() {
    JsonReader::getInstance()->purge(kBarrierFile);
}
void ConfigDataCenter::purgeSignItem() {
    JsonReader::getInstance()->purge(kSignItemFile);
}
void ConfigDataCenter::purgeDecoItem() {
    JsonReader::getInstance()->purge(kDecoItemFile);
}
void ConfigDataCenter::purgeMoreGameItem() {
    JsonReader::getInstance()->purge(kMoreGameItemFile);
}
