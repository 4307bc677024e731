#include "config/JsonReader.h"

#include <filesystem>
#include <system_error>

#include <rapidjson/error/en.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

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
    // The whole text must be one value (no stop-when-done). The iterative parser keeps the
    // native stack flat whatever the input; invalid UTF-8 is refused rather than shown later.
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    doc->Parse<kFlags>(text.data(), text.size());
    if (doc->HasParseError()) {
        return fail("invalid JSON at offset " + std::to_string(doc->GetErrorOffset()) + ": " +
                    rapidjson::GetParseError_En(doc->GetParseError()));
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
    std::error_code ec;
    const auto size = std::filesystem::file_size(full, ec);
    if (!ec && size > kMaxFileBytes) {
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
