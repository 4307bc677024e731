/*
 * Reads particle effects from XML property lists and remembers the outcome per file. load()
 * resolves the path, looks in the two caches, and only then reads the file and passes it to
 * parse(), which copies key and value pairs into the config and limits them. A single unreadable
 * value leaves its default in place, whereas broken XML, a missing dictionary or an unusable
 * particle count rejects the file. The caches are plain containers without a lock, so load() and
 * clearCache() belong on one thread.
 */
#include "engine/particles/ParticleConfig.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/NumberParser.h"
#include "engine/platform/FileUtils.h"

namespace perch {

namespace {

// OpenGL's own numbers for its blend factors, as the files store them.
constexpr int kGlOne = 1;
constexpr int kGlSrcAlpha = 770;
constexpr int kGlOneMinusSrcAlpha = 771;

std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A number as written in the file, locale independent; nothing when it is not a finite number.
std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = perch::parseNumber(text.data(), end, value);
    // The whole text has to be used up: "12px" stops at the p and is refused, as are infinity and
    // NaN.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The value element that follows a <key>: numbers, booleans and strings.
struct PlistValue {
    bool isString = false;
    std::string text;
    // Empty when the text is not a number; parse() counts that as a bad value only if the key
    // wants a number.
    std::optional<double> number;
};

// An empty result means an element type that is not read at all, which differs from a value
// without a number: a string "abc" comes back with its text and no number, a true element with 1
// and no text.
std::optional<PlistValue> readValue(const pugi::xml_node& node) {
    const std::string_view kind = node.name();
    PlistValue v;
    if (kind == "real" || kind == "integer") {
        v.text = node.child_value();
        v.number = parseNumber(v.text);
    } else if (kind == "string") {
        v.isString = true;
        v.text = node.child_value();
        // Some tools write every number as a string.
        v.number = parseNumber(v.text);
    } else if (kind == "true") {
        v.number = 1.0;
    } else if (kind == "false") {
        v.number = 0.0;
    } else {
        return std::nullopt;  // data, date, array, dict: nothing we read
    }
    return v;
}

// Caps a size and its variance so the largest particle stays within the cap; true when it had to.
bool capSize(float& size, float& variance) {
    // If the cap were 100, size 90 with variance 30 would become 90 and 10, and size 120 with
    // variance 5 would become 100 and 0.
    constexpr float k = ParticleConfig::kMaxParticleSize;
    bool capped = false;
    if (size > k) {
        size = k;
        capped = true;
    }
    // A negative size counts as zero here, so the variance alone cannot exceed the cap either; the
    // size itself stays negative.
    const float room = k - std::max(size, 0.0f);
    if (std::abs(variance) > room) {
        // Keeps the sign the file gave the variance and shortens only its amount.
        variance = std::copysign(room, variance);
        capped = true;
    }
    return capped;
}

}  // namespace

// The pairs 770/1 and 1/1 give Additive, 1/771 gives PremultipliedAlpha, and 770/771 ends at the
// fallback.
BlendMode blendModeFromGl(int source, int destination) {
    if (destination == kGlOne && (source == kGlSrcAlpha || source == kGlOne)) {
        return BlendMode::Additive;
    }
    if (source == kGlOne && destination == kGlOneMinusSrcAlpha) {
        return BlendMode::PremultipliedAlpha;
    }
    // 770/771 and anything we do not know: ordinary alpha blending.
    return BlendMode::Alpha;
}

// The rate at which births balance deaths with every particle in use: 200 particles living 4
// seconds need 50 per second. The guard avoids dividing by zero.
float ParticleConfig::emissionRate() const {
    if (lifespan <= 0 || maxParticles <= 0) {
        return 0;
    }
    return static_cast<float>(maxParticles) / lifespan;
}

// sourceName appears only in log lines. The folder is not filled in here; load() adds it.
std::optional<ParticleConfig> ParticleConfig::parse(std::string_view xml,
                                                    const std::string& sourceName) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        log("particle file %s: bad XML (%s at offset %lld)", sourceName.c_str(),
            parsed.description(), static_cast<long long>(parsed.offset));
        return std::nullopt;
    }
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node dict;
    for (const pugi::xml_node& n : root.children()) {
        if (n.type() == pugi::node_element) {
            dict = n;
            break;
        }
    }
    // A missing pugixml node has an empty name, so a plist without any child element is refused
    // here as well.
    if (std::string_view(root.name()) != "plist" || std::string_view(dict.name()) != "dict") {
        log("particle file %s: not a property list with a dictionary", sourceName.c_str());
        return std::nullopt;
    }

    ParticleConfig c;
    // Maps each key to the address of a member of the local c, so c must stay in place until the
    // loop below is done. Some members are listed under two spellings; if a file has both, the
    // later one in the file wins.
    const std::pair<std::string_view, float*> floats[] = {
        {"duration", &c.duration},
        {"particleLifespan", &c.lifespan},
        {"particleLifespanVariance", &c.lifespanVariance},
        {"angle", &c.angle},
        {"angleVariance", &c.angleVariance},
        {"sourcePositionVariancex", &c.sourcePositionVariance.x},
        {"sourcePositionVariancey", &c.sourcePositionVariance.y},
        {"speed", &c.speed},
        {"speedVariance", &c.speedVariance},
        {"gravityx", &c.gravity.x},
        {"gravityy", &c.gravity.y},
        {"radialAcceleration", &c.radialAcceleration},
        {"radialAccelVariance", &c.radialAccelerationVariance},
        {"radialAccelerationVariance", &c.radialAccelerationVariance},
        {"tangentialAcceleration", &c.tangentialAcceleration},
        {"tangentialAccelVariance", &c.tangentialAccelerationVariance},
        {"tangentialAccelerationVariance", &c.tangentialAccelerationVariance},
        {"maxRadius", &c.maxRadius},
        {"maxRadiusVariance", &c.maxRadiusVariance},
        {"minRadius", &c.minRadius},
        {"minRadiusVariance", &c.minRadiusVariance},
        {"rotatePerSecond", &c.rotatePerSecond},
        {"rotatePerSecondVariance", &c.rotatePerSecondVariance},
        {"startParticleSize", &c.startSize},
        {"startParticleSizeVariance", &c.startSizeVariance},
        {"finishParticleSize", &c.finishSize},
        {"finishParticleSizeVariance", &c.finishSizeVariance},
        {"startColorRed", &c.startColor.r},
        {"startColorGreen", &c.startColor.g},
        {"startColorBlue", &c.startColor.b},
        {"startColorAlpha", &c.startColor.a},
        {"startColorVarianceRed", &c.startColorVariance.r},
        {"startColorVarianceGreen", &c.startColorVariance.g},
        {"startColorVarianceBlue", &c.startColorVariance.b},
        {"startColorVarianceAlpha", &c.startColorVariance.a},
        {"finishColorRed", &c.finishColor.r},
        {"finishColorGreen", &c.finishColor.g},
        {"finishColorBlue", &c.finishColor.b},
        {"finishColorAlpha", &c.finishColor.a},
        {"finishColorVarianceRed", &c.finishColorVariance.r},
        {"finishColorVarianceGreen", &c.finishColorVariance.g},
        {"finishColorVarianceBlue", &c.finishColorVariance.b},
        {"finishColorVarianceAlpha", &c.finishColorVariance.a},
        {"rotationStart", &c.rotationStart},
        {"rotationStartVariance", &c.rotationStartVariance},
        {"rotationEnd", &c.rotationEnd},
        {"rotationEndVariance", &c.rotationEndVariance},
    };

    // Held apart from c because these need to be known as present or absent, and checked or
    // converted before they are stored.
    std::optional<double> maxParticles;
    std::optional<double> emitterType;
    std::optional<double> blendSource;
    std::optional<double> blendDestination;
    std::optional<double> rotationIsDir;
    std::string firstBadKey;
    int badValues = 0;

    // In a property list a key and its value are siblings, so each key is paired with the next
    // element, passing over text and comments between them.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node valueNode = key.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element) {
            valueNode = valueNode.next_sibling();
        }
        // For key a, key b, real 1, key a is skipped here and b receives the 1 on the next round.
        if (!valueNode || std::string_view(valueNode.name()) == "key") {
            continue;  // a key without a value
        }
        const std::string_view name = trim(key.child_value());
        const std::optional<PlistValue> value = readValue(valueNode);
        if (!value) {
            // readValue() returns nothing for a data element, so an embedded image has to be
            // noticed here. Only its presence is recorded.
            if (name == "textureImageData") {
                c.hasEmbeddedTexture = true;
            }
            continue;
        }
        if (name == "textureFileName") {
            c.textureFileName = std::string(trim(value->text));
            continue;
        }
        if (name == "textureImageData") {
            c.hasEmbeddedTexture = !trim(value->text).empty();
            continue;
        }
        std::optional<double>* special = nullptr;
        float* target = nullptr;
        if (name == "maxParticles") {
            special = &maxParticles;
        } else if (name == "emitterType") {
            special = &emitterType;
        } else if (name == "blendFuncSource") {
            special = &blendSource;
        } else if (name == "blendFuncDestination") {
            special = &blendDestination;
        } else if (name == "rotationIsDir") {
            special = &rotationIsDir;
        } else {
            for (const auto& [k, member] : floats) {
                if (k == name) {
                    target = member;
                    break;
                }
            }
        }
        if (special == nullptr && target == nullptr) {
            continue;  // a key we do not use
        }
        if (!value->number) {
            // Only the first bad key is kept by name; the rest are counted, so a broken file gives
            // one log line instead of many.
            if (badValues++ == 0) {
                firstBadKey = std::string(name);
            }
            continue;
        }
        if (special != nullptr) {
            *special = value->number;
        } else {
            *target = static_cast<float>(*value->number);
        }
    }

    // The only required key. A value that could not be read leaves the optional empty and ends
    // here too.
    if (!maxParticles) {
        log("particle file %s: no maxParticles", sourceName.c_str());
        return std::nullopt;
    }
    if (*maxParticles < 0) {
        log("particle file %s: negative maxParticles %g", sourceName.c_str(), *maxParticles);
        return std::nullopt;
    }
    // Compared as a double before the cast, because converting a value outside the range of int is
    // undefined. Below the cap a fraction is cut off: 150.9 becomes 150. Zero is accepted, and
    // emissionRate() then returns 0.
    if (*maxParticles > kMaxParticlesCap) {
        log("particle file %s: maxParticles %g capped at %d", sourceName.c_str(), *maxParticles,
            kMaxParticlesCap);
        c.maxParticles = kMaxParticlesCap;
    } else {
        c.maxParticles = static_cast<int>(*maxParticles);
    }
    // Both calls are made before the test; joined by || directly, the second would be skipped
    // whenever the first had capped something.
    const bool startCapped = capSize(c.startSize, c.startSizeVariance);
    const bool finishCapped = capSize(c.finishSize, c.finishSizeVariance);
    if (startCapped || finishCapped) {
        log("particle file %s: particle sizes capped at %g points", sourceName.c_str(),
            static_cast<double>(kMaxParticleSize));
    }
    if (badValues > 0) {
        log("particle file %s: %d unreadable value(s), first for %s; defaults used",
            sourceName.c_str(), badValues, firstBadKey.c_str());
    }
    // Rounding lets 0.9 count as 1; a missing key or any other number means Gravity.
    c.emitterType =
        emitterType && std::lround(*emitterType) == 1 ? EmitterType::Radial : EmitterType::Gravity;
    c.rotationIsDir = rotationIsDir && *rotationIsDir != 0;
    // Both factors are needed, otherwise the default blend stays. The bound keeps the casts within
    // the range of int.
    if (blendSource && blendDestination && std::abs(*blendSource) < 1e6 &&
        std::abs(*blendDestination) < 1e6) {
        c.blend =
            blendModeFromGl(static_cast<int>(*blendSource), static_cast<int>(*blendDestination));
    }
    return c;
}

namespace {
// Effects are created on every elimination; their files do not change during a run.
std::unordered_map<std::string, ParticleConfig>& loadedConfigs() {
    static std::unordered_map<std::string, ParticleConfig> cache;
    return cache;
}

// Files that could not be used, so an effect made on every elimination logs its missing or
// broken file once rather than once per elimination.
std::unordered_set<std::string>& failedPaths() {
    // Holds the requested path when the lookup failed, and the full path when reading or parsing
    // failed.
    static std::unordered_set<std::string> failed;
    return failed;
}
}  // namespace

// Forgetting the failures as well gives a repaired file another try; until then load() does not
// read a file it has already judged.
void ParticleConfig::clearCache() {
    loadedConfigs().clear();
    failedPaths().clear();
}

std::optional<ParticleConfig> ParticleConfig::load(const std::string& path) {
    const std::string full = FileUtils::instance().fullPathFor(path);
    if (full.empty()) {
        // Only the log line is held back. The lookup is repeated on each call, so a file that
        // turns up later is still found.
        if (failedPaths().insert(path).second) {
            log("particle file not found: %s", path.c_str());
        }
        return std::nullopt;
    }
    if (auto it = loadedConfigs().find(full); it != loadedConfigs().end()) {
        // The caller gets a copy and can change it without touching the cached config.
        return it->second;
    }
    if (failedPaths().count(full) > 0) {
        return std::nullopt;
    }
    bool ok = false;
    const std::string xml = FileUtils::readFile(full, &ok);
    if (!ok) {
        failedPaths().insert(full);
        log("particle file unreadable: %s", full.c_str());
        return std::nullopt;
    }
    std::optional<ParticleConfig> config = parse(xml, full);
    if (!config) {
        // parse() has already logged the reason, so the path is only noted.
        failedPaths().insert(full);
    }
    if (config) {
        // "fx/star.plist" gives "fx/", ready for a file name to be appended. An empty folder stays
        // empty, since a lone slash would mean the root.
        std::string folder = std::filesystem::path(full).parent_path().string();
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        config->folder = std::move(folder);
        // Stored after the folder is set, so cached copies carry it too.
        loadedConfigs().emplace(full, *config);
    }
    return config;
}

}  // namespace perch
