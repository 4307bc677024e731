/*
 * Reads one bilingual text from its JSON record and picks the language when the text is asked for.
 */
#include "config/Message.h"

#include "config/JsonRecord.h"
#include "util/GTools.h"

std::unique_ptr<Message> Message::fromJson(JsonRecord& record) {
    auto message = std::make_unique<Message>();
    message->ID = record.getInt("ID");
    message->Name_EN = record.getString("Name_EN");
    message->Name_CN = record.getString("Name_CN");
    return message;
}

// The reference points into this Message and must not outlive it.
const std::string& Message::getMessageText() const {
    return GTools::getInstance()->isChineseLanguage() ? Name_CN : Name_EN;
}
