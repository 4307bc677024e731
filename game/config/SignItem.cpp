/*
 * Copies one JSON record into a new SignItem, member by member, leaving the counting of absent or
 * mistyped members to the record.
 */
#include "config/SignItem.h"

#include "config/JsonRecord.h"

std::unique_ptr<SignItem> SignItem::fromJson(JsonRecord& record) {
    auto item = std::make_unique<SignItem>();
    item->setID(record.getInt("ID"));
    item->setFName(record.getString("Name"));
    item->setFTitle(record.getInt("Title"));
    item->setFType(record.getInt("Type"));
    item->setFUnlockKey(record.getString("UnlockKey"));
    item->setFIcon(record.getString("Icon"));
    item->setFNumber(record.getInt("Number"));
    return item;
}
