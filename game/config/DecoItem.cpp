/*
 * Builds a bird from one JSON record, resolving the name and description from message ids to text.
 * The text is copied into the item, so a bird built earlier keeps its wording when the language
 * changes.
 */
#include "config/DecoItem.h"

#include "config/JsonRecord.h"
#include "config/Message.h"
#include "config/MessageList.h"

namespace {

std::string textOf(JsonRecord& record, const char* key, const MessageList& messages) {
    const int id = record.getInt(key);
    const Message* message = messages.getMessageByID(id);
    if (message == nullptr) {
        // An unknown id leaves a note on the record and yields empty text, so the bird is still
        // built, only without that wording.
        record.addNote(std::string(key) + " names message " + std::to_string(id) +
                       ", which does not exist");
        return {};
    }
    return message->getMessageText();
}

}  // namespace

std::unique_ptr<DecoItem> DecoItem::fromJson(JsonRecord& record, const MessageList& messages) {
    auto item = std::make_unique<DecoItem>();
    item->setID(record.getInt("ID"));
    item->setFName(textOf(record, "Name", messages));
    item->setFDesc(textOf(record, "Desc", messages));
    item->setFType(record.getInt("Type"));
    item->setFLockType(record.getInt("LockType"));
    item->setFUnlockKey(record.getString("UnlockKey"));
    item->setFIcon(record.getString("Icon"));
    item->setFGameBody(record.getString("GameBody"));
    item->setFNumber(record.getInt("Number"));
    return item;
}
