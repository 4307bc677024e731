#pragma once

#include <memory>
#include <string>

class JsonRecord;

// One display text in both languages (Message.json).
class Message {
public:
    static std::unique_ptr<Message> fromJson(JsonRecord& record);

    // Chinese on a Chinese-language device, English on any other; asked at every call.
    const std::string& getMessageText() const;

    int ID = 0;
    std::string Name_EN;
    std::string Name_CN;
};
