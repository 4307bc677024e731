/*
 * Copies one JSON record into a new MoreGameItem; an absent or mistyped member leaves 0 or empty
 * text and is counted by the record.
 */
#include "config/MoreGameItem.h"

#include "config/JsonRecord.h"

std::unique_ptr<MoreGameItem> MoreGameItem::fromJson(JsonRecord& record) {
    auto item = std::make_unique<MoreGameItem>();
    item->setID(record.getInt("ID"));
    item->setFName(record.getString("Name"));
    item->setFPackID(record.getString("PackId"));
    item->setFUnlockkey(record.getString("UnlockKey"));
    item->setFIcon(record.getString("Icon"));
    return item;
}
