/*
 * Reads one sound row and composes the path of the file to play.
 */
#include "config/Sound.h"

#include "config/JsonRecord.h"

std::unique_ptr<Sound> Sound::fromJson(JsonRecord& record) {
    auto sound = std::make_unique<Sound>();
    sound->SoundID = record.getInt("SoundID");
    sound->SoundKey = record.getString("SoundKey");
    sound->SoundName = record.getString("SoundName");
    sound->SceneID = record.getInt("SceneID");
    sound->IsLoop = record.getInt("IsLoop");
    // Any positive number means music; 0, a negative number or an absent member does not.
    sound->IsMusic = record.getInt("IsMusic") > 0;
    sound->IosFile = record.getString("IosFile");
    sound->AndroidFile = record.getString("AndroidFile");
    sound->MusicFile = record.getString("MusicFile");
    return sound;
}

std::string Sound::soundFile() const {
    // This is the text "null". A JSON null is not a string, so it reads empty and does not match
    // here.
    if (MusicFile == "null") {
        return {};
    }
    return AndroidFile + MusicFile + ".ogg";
}
