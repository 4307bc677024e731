#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "util/Singleton.h"

// Cache of the parsed configuration documents, one per file path, kept for the whole run.
class JsonReader : public sup::Singleton<JsonReader, sup::SingletonBase> {
public:
    // A configuration file is small and flat; anything bigger or deeper is refused unparsed,
    // so a damaged or hostile file cannot exhaust memory or the stack.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static constexpr int kMaxDepth = 32;

    ~JsonReader();

    // The cached document of the path, else the file read through the resource search paths
    // and parsed. Null (and nothing cached) when the file is missing, empty or not valid JSON.
    const rapidjson::Document* open(const std::string& path);
    // Drops the path's document; true when there was one.
    bool purge(const std::string& path);
    void purgeAll();

    // Parses text as one strict JSON value (the text ends at its first NUL). Null when it is
    // not one, with the reason in *error.
    static std::unique_ptr<rapidjson::Document> parse(std::string_view text, std::string* error);

private:
    friend class sup::Singleton<JsonReader, sup::SingletonBase>;
    JsonReader() = default;

    std::map<std::string, std::unique_ptr<rapidjson::Document>> documents_;
};
