/*
 * Builds one shop bird from a JSON record, resolving its message ids to text and refusing it if
 * its price or unlock key is unusable. Problems are noted on the record, and only a refusal yields
 * null. The caller must add each accepted bird's key to takenKeys, or a later duplicate would
 * pass.
 */
#include "config/DecoItem.h"

#include <string>

#include "config/JsonRecord.h"
#include "config/Message.h"
#include "config/MessageList.h"

namespace {

// An unknown id costs the bird only its text: the result is empty and the bird is still built.
std::string textOf(JsonRecord& record, const char* key, const MessageList& messages) {
    const int id = record.getInt(key);
    const Message* message = messages.getMessageByID(id);
    if (message == nullptr) {
        record.addNote(std::string(key) + " names message " + std::to_string(id) +
                       ", which does not exist");
        return {};
    }
    return message->getMessageText();
}

}  // namespace

std::unique_ptr<DecoItem> DecoItem::fromJson(JsonRecord& record, const MessageList& messages,
                                             const std::set<std::string>& takenKeys) {
    auto item = std::make_unique<DecoItem>();
    item->setID(record.getInt("ID"));
    item->setFName(textOf(record, "Name", messages));
    item->setFDesc(textOf(record, "Desc", messages));
    item->setFType(record.getInt("Type"));
    item->setFLockType(record.getInt("LockType"));
    item->setFUnlockKey(record.getString("UnlockKey"));
    item->setFIcon(record.getString("Icon"));
    item->setFGameBody(record.getString("GameBody"));
    // Counted just before the price is read, so faults in earlier fields do not refuse the bird; 2
    // before and 3 after means the price itself was bad.
    const int faults = record.getFaults();
    item->setFNumber(record.getInt("Number"));
    // A price the shop cannot charge, or a flag that is not the bird's own, would pay the
    // player, give the bird away or take diamonds for nothing: such a bird is not sold at all.
    std::string refusal;
    if (record.getFaults() != faults) {
        refusal = "its price is not a whole number";
    } else if (item->getFNumber() < 0) {
        // A price of 0 passes; -5 is refused.
        refusal = "its price " + std::to_string(item->getFNumber()) + " is negative";
    } else if (item->getFUnlockKey().empty()) {
        refusal = "it has no unlock key";
    } else if (takenKeys.count(item->getFUnlockKey()) != 0) {
        refusal = "its unlock key \"" + item->getFUnlockKey() + "\" is already a saved key";
    }
    if (!refusal.empty()) {
        // The element's position is included because the ID itself may be faulty or repeated.
        record.addNote("bird at element " + std::to_string(record.getPosition()) + " (ID " +
                       std::to_string(item->getID()) + ") refused: " + refusal);
        return nullptr;
    }
    return item;
}
