/*
 * Holds the display texts in file order and looks them up by id. Both getInstance and create fill
 * a list through build, which reads the message document by way of JsonRecord; only getInstance
 * keeps its list in the file-level pointer. Text lookups go through getMessageByID and then ask
 * the message for its language.
 */
#include "config/MessageList.h"

#include "config/ConfigDataCenter.h"
#include "config/JsonRecord.h"
#include "engine/core/Log.h"

namespace {
MessageList* g_messageList = nullptr;
}

MessageList* MessageList::getInstance() {
    if (g_messageList == nullptr) {
        // The pointer is set before build runs, so a call to getInstance from within the build
        // would get the partly filled list instead of starting a second one.
        g_messageList = new MessageList();
        g_messageList->build();
    }
    return g_messageList;
}

std::shared_ptr<MessageList> MessageList::create() {
    auto list = std::make_shared<MessageList>();
    list->build();
    return list;
}

void MessageList::build() {
    JsonRecord::forEachElement(ConfigDataCenter::getInstance()->message(),
                               ConfigDataCenter::kMessageFile, [this](JsonRecord& record) {
                                   // Messages with a repeated id are all kept; the forward search
                                   // in getMessageByID makes the first one win, as the log line
                                   // says.
                                   messages_.push_back(Message::fromJson(record));
                                   return messages_.back()->ID;
                               });
}

Message* MessageList::getMessageByID(int id) const {
    for (const auto& message : messages_) {
        if (message->ID == id) {
            return message.get();
        }
    }
    return nullptr;
}

std::string MessageList::getMessageTextByID(int id) const {
    if (const Message* message = getMessageByID(id)) {
        return message->getMessageText();
    }
    // The insert succeeds only for an id not yet reported, so a text asked for repeatedly logs
    // once. The set is mutable because this lookup is const.
    if (reportedMissing_.insert(id).second) {
        perch::log("message %d is not in %s", id, ConfigDataCenter::kMessageFile);
    }
    return {};
}

// The pointers stay owned by this list and must not be deleted or used after it is gone.
std::vector<Message*> MessageList::getMessageList() const {
    std::vector<Message*> list;
    list.reserve(messages_.size());
    for (const auto& message : messages_) {
        list.push_back(message.get());
    }
    return list;
}
