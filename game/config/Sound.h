#pragma once

#include <memory>
#include <string>

class JsonRecord;

// One row of Sound.json: which file plays for a sound id.
class Sound {
public:
    static std::unique_ptr<Sound> fromJson(JsonRecord& record);

    // AndroidFile + MusicFile + ".ogg"; empty when MusicFile is "null".
    std::string soundFile() const;

    int SoundID = 0;
    std::string SoundKey;
    std::string SoundName;
    int SceneID = 0;
    int IsLoop = 0;
    bool IsMusic = false;
    std::string IosFile;
    std::string AndroidFile;
    std::string MusicFile;
};
