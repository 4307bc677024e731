#pragma once

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// Typed reading of one configuration element (a JSON object). Every member is type-checked:
// an absent or mistyped integer reads 0, an absent or mistyped string reads empty, and each
// such member is counted so the file can be reported once.
class JsonRecord {
public:
    // The shipped tables hold tens of rows; a hostile file could otherwise make the lookups
    // that link tables (bird names) quadratic. Elements past the limit are ignored.
    static constexpr int kMaxRecords = 1024;

    // `position`: where the element stands in its file's array, from 1, for reports.
    explicit JsonRecord(const rapidjson::Value& object, int position = 0)
        : object_(object), position_(position) {}

    int getPosition() const { return position_; }

    // A JSON integer in the 32-bit signed range; anything else reads 0.
    int getInt(const char* key);
    std::string getString(const char* key);

    // Something else wrong with the element, reported with its file.
    void addNote(std::string note) { notes_.push_back(std::move(note)); }

    int getFaults() const { return faults_; }
    const std::vector<std::string>& getNotes() const { return notes_; }

    // Calls build for every object element of the document's root array, in order; build
    // returns the new record's id. A null document gives nothing; a root that is not an array
    // gives nothing and is reported. Elements that are not objects, and elements past
    // kMaxRecords, are skipped. Everything
    // wrong in the file (including ids used twice) goes into one log line.
    static void forEachElement(const rapidjson::Document* doc, const std::string& path,
                               const std::function<int(JsonRecord&)>& build);

private:
    const rapidjson::Value& object_;
    int position_ = 0;
    int faults_ = 0;
    std::vector<std::string> notes_;
};
