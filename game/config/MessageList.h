#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/Message.h"
#include "engine/core/Object.h"

// Every display text not taken from a layout, in file order (Message.json).
class MessageList : public perch::Object {
public:
    // The game's catalogue: built on the first call, kept until the process ends.
    static MessageList* getInstance();
    // A catalogue built from the configuration files as they are now, apart from the game's.
    static std::shared_ptr<MessageList> create();

    MessageList() = default;

    // The first message in file order with the id, or null.
    Message* getMessageByID(int id) const;
    // The message's text in the current language; empty (and logged once per id) when the
    // id has no message.
    std::string getMessageTextByID(int id) const;
    std::vector<Message*> getMessageList() const;

private:
    void build();

    std::vector<std::unique_ptr<Message>> messages_;
    mutable std::set<int> reportedMissing_;
};
