/*
 * Turns the root array of a configuration document into typed records and gathers everything wrong
 * in it. forEachElement wraps an object element in a JsonRecord and hands it to the caller's build
 * function, which reads members through getInt and getString. Those two never fail outright: they
 * return a default and raise the record's fault count. Once build returns, the loop collects that
 * count and the notes, and after the last element it joins all findings into a single log line.
 */
#include "config/JsonRecord.h"

#include <set>

#include "engine/core/Log.h"

namespace {

// Keeps the one log line of a bad file readable.
constexpr std::size_t kMaxListed = 5;

// Seven ids 1 to 7 come out as "1, 2, 3, 4, 5, ...", while exactly five are listed without the
// ellipsis.
std::string joinListed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kMaxListed; ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += items[i];
    }
    if (items.size() > kMaxListed) {
        out += ", ...";
    }
    return out;
}

}  // namespace

// FindMember needs an object, which forEachElement checks before it builds the record. The values
// 3.0, "3" and 3000000000 all fail IsInt and count as faults. Reading the same bad key twice
// counts twice.
int JsonRecord::getInt(const char* key) {
    const auto it = object_.FindMember(key);
    if (it == object_.MemberEnd() || !it->value.IsInt()) {
        ++faults_;
        return 0;
    }
    return it->value.GetInt();
}

std::string JsonRecord::getString(const char* key) {
    const auto it = object_.FindMember(key);
    if (it == object_.MemberEnd() || !it->value.IsString()) {
        ++faults_;
        return {};
    }
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

void JsonRecord::forEachElement(const rapidjson::Document* doc, const std::string& path,
                                const std::function<int(JsonRecord&)>& build) {
    if (doc == nullptr) {
        return;  // already reported by the reader
    }
    if (!doc->IsArray()) {
        perch::log("config file %s: the root is not an array; no records", path.c_str());
        return;
    }
    int position = 0;
    int notObjects = 0;
    int records = 0;
    int ignored = 0;
    int faults = 0;
    std::vector<std::string> notes;
    // The set only filters repeats; the vector keeps the notes in the order they were first seen.
    std::set<std::string> noted;
    std::set<int> ids;
    std::set<int> repeated;
    std::vector<std::string> duplicates;
    for (const auto& element : doc->GetArray()) {
        // Counted before any skip, so the position matches the place in the file even after
        // elements that are not objects.
        ++position;
        if (!element.IsObject()) {
            ++notObjects;
            continue;
        }
        // Only objects use up the limit: with 10 numbers and 1030 objects, 1024 are built, 6
        // ignored and 10 reported as not objects.
        if (records == kMaxRecords) {
            ++ignored;
            continue;
        }
        ++records;
        JsonRecord record(element, position);
        // Must run before the faults and notes are collected, since build's reads are what produce
        // them.
        const int id = build(record);
        // For ids 7, 7, 7 the first enters ids, the second fails there but enters repeated and is
        // listed, and the third fails both, so 7 is listed once.
        if (!ids.insert(id).second && repeated.insert(id).second) {
            duplicates.push_back(std::to_string(id));
        }
        faults += record.getFaults();
        for (const auto& note : record.getNotes()) {
            if (noted.insert(note).second) {
                notes.push_back(note);
            }
        }
    }
    std::vector<std::string> problems;
    if (notObjects > 0) {
        problems.push_back(std::to_string(notObjects) + " element(s) not an object, skipped");
    }
    if (ignored > 0) {
        problems.push_back(std::to_string(ignored) + " element(s) past the first " +
                           std::to_string(kMaxRecords) + " ignored");
    }
    if (faults > 0) {
        problems.push_back(std::to_string(faults) +
                           " member(s) missing or mistyped, read as 0 or empty");
    }
    if (!duplicates.empty()) {
        problems.push_back("id(s) used twice: " + joinListed(duplicates) +
                           " (the first one counts)");
    }
    if (!notes.empty()) {
        problems.push_back(joinListed(notes));
    }
    // A file without problems logs nothing.
    if (!problems.empty()) {
        std::string line;
        for (const auto& p : problems) {
            line += line.empty() ? p : "; " + p;
        }
        perch::log("config file %s: %s", path.c_str(), line.c_str());
    }
}
