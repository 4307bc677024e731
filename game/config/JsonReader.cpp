#include "config/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

// Deepest nesting of arrays and objects, counted outside strings; stops counting once the
// limit is passed. Invalid text may be miscounted, but then the parser refuses it anyway.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > limit) {
                        return deepest;
                    }
                }
                break;
            case ']':
            case '}':
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return deepest;
}

// Builds the document from the reader's events. The document's own handler and the reader's
// iterative mode and string copies all grow RapidJSON's internal stack from a null pointer, which
// is undefined behaviour (sanitizers report it); the recursive reader parsing in place never
// touches that stack, and its depth is bounded by nestingDepth() above.
class DocumentBuilder {
public:
    explicit DocumentBuilder(rapidjson::Document& doc) : doc_(doc), alloc_(doc.GetAllocator()) {}

    bool Null() { return add(rapidjson::Value()); }
    bool Bool(bool b) { return add(rapidjson::Value(b)); }
    bool Int(int i) { return add(rapidjson::Value(i)); }
    bool Uint(unsigned u) { return add(rapidjson::Value(u)); }
    bool Int64(int64_t i) { return add(rapidjson::Value(i)); }
    bool Uint64(uint64_t u) { return add(rapidjson::Value(u)); }
    bool Double(double d) { return add(rapidjson::Value(d)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not asked for
    bool String(const char* s, rapidjson::SizeType length, bool) {
        return add(rapidjson::Value(s, length, alloc_));
    }
    bool StartObject() { return open(rapidjson::kObjectType); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        open_.back().key = rapidjson::Value(s, length, alloc_);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(rapidjson::kArrayType); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Container {
        rapidjson::Value value;
        rapidjson::Value key;  // of the member being read, in an object
    };

    bool add(rapidjson::Value v) {
        if (open_.empty()) {
            static_cast<rapidjson::Value&>(doc_) = v;
        } else if (Container& c = open_.back(); c.value.IsArray()) {
            c.value.PushBack(v, alloc_);
        } else {
            c.value.AddMember(c.key, v, alloc_);
        }
        return true;
    }
    bool open(rapidjson::Type type) {
        open_.push_back({rapidjson::Value(type), rapidjson::Value()});
        return true;
    }
    bool close() {
        rapidjson::Value v(std::move(open_.back().value));
        open_.pop_back();
        return add(std::move(v));
    }

    rapidjson::Document& doc_;
    rapidjson::Document::AllocatorType& alloc_;
    std::vector<Container> open_;
};

}  // namespace

JsonReader::~JsonReader() {
    purgeAll();
}

std::unique_ptr<rapidjson::Document> JsonReader::parse(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<rapidjson::Document> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return nullptr;
    };
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    // Editors on some desktops save a byte-order mark; it carries nothing.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (text.size() > kMaxFileBytes) {
        return fail("larger than " + std::to_string(kMaxFileBytes) + " bytes");
    }
    if (nestingDepth(text, kMaxDepth) > kMaxDepth) {
        return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    auto doc = std::make_unique<rapidjson::Document>();
    // The whole text must be one value (no stop-when-done): "[1] [2]" is refused. Invalid UTF-8
    // is refused rather than shown later. Parsing in place needs a copy of our own.
    std::string buffer(text);
    // The UTF-8 check takes a multi-byte sequence's continuation bytes without looking for the
    // end: a lead byte just before the end reads up to three bytes past it. Zeros there end
    // the sequence as invalid inside our own buffer.
    buffer.append(4, '\0');
    rapidjson::InsituStringStream in(buffer.data());
    DocumentBuilder builder(*doc);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(in, builder);
    if (result.IsError()) {
        return fail("invalid JSON at offset " + std::to_string(result.Offset()) + ": " +
                    rapidjson::GetParseError_En(result.Code()));
    }
    return doc;
}

const rapidjson::Document* JsonReader::open(const std::string& path) {
    if (auto it = documents_.find(path); it != documents_.end()) {
        return it->second.get();
    }
    const std::string full = perch::FileUtils::instance().fullPathFor(path);
    if (full.empty()) {
        perch::log("config file %s: missing", path.c_str());
        return nullptr;
    }
    // Refuse an oversized file before reading it into memory.
    const std::optional<uint64_t> size = perch::FileUtils::fileSize(full);
    if (size && *size > kMaxFileBytes) {
        perch::log("config file %s: larger than %zu bytes", path.c_str(), kMaxFileBytes);
        return nullptr;
    }
    bool ok = false;
    const std::string text = perch::FileUtils::readFile(full, &ok);
    if (!ok) {
        perch::log("config file %s: unreadable", path.c_str());
        return nullptr;
    }
    std::string error;
    auto doc = parse(text, &error);
    if (doc == nullptr) {
        perch::log("config file %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    const rapidjson::Document* result = doc.get();
    documents_.emplace(path, std::move(doc));
    return result;
}

bool JsonReader::purge(const std::string& path) {
    return documents_.erase(path) > 0;
}

void JsonReader::purgeAll() {
    documents_.clear();
}
