/*
 * Fills a Barrier from one JSON record through its setters, so IsControl is reduced to 0 or 1 and
 * a Range text like "0,100" becomes two numbers.
 */
#include "config/Barrier.h"

#include "config/JsonRecord.h"
#include "util/SupUtils.h"

std::unique_ptr<Barrier> Barrier::fromJson(JsonRecord& record) {
    auto barrier = std::make_unique<Barrier>();
    barrier->setID(record.getInt("ID"));
    barrier->setIsControl(record.getInt("IsControl"));
    barrier->setRange(sup::SupUtils::SplitStringToInt(record.getString("Range"), ","));
    barrier->setRandom(record.getInt("Random"));
    barrier->setEveryScore(record.getInt("EveryScore"));
    return barrier;
}
