/*
 * Reads Tiled's XML map format into plain structs and answers lookups by gid, cell and name on the
 * result. loadFile reads the file and hands its text and directory to parse, where a Reader walks
 * the root's children: tilesets go through readTileset and layers through readLayer. The first
 * failure ends the walk, and its message is returned instead of a map. The lookups rely on what
 * the reader has established: tilesets in rising firstgid order without overlap, collection images
 * sorted by id, and width times height cells in each layer.
 */
#include "engine/tilemap/TmxMap.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <system_error>

#include "engine/core/NumberParser.h"
#include "engine/platform/FileUtils.h"
#include "engine/tilemap/Inflate.h"

namespace perch {
namespace {

namespace fs = std::filesystem;

// Gids Tiled can address once the flag bits are cleared.
constexpr uint32_t kMaxGid = ~kTmxFlipBits;

// The result is a view into the caller's characters, so it must not outlive them. Text that is all
// blanks gives an empty view.
std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string inQuotes(std::string_view s) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string at -O3.
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('\'');
    out.append(s);
    out.push_back('\'');
    return out;
}

bool readWholeFile(const fs::path& path, std::string& out, std::string& error) {
    // Only a file has a size: one look answers both.
    const std::optional<uint64_t> size = FileUtils::fileSize(path.string());
    if (!size) {
        error = "file not found: " + path.string();
        return false;
    }
    // Checked before reading, so an oversized file is turned away without being loaded.
    if (*size > static_cast<uint64_t>(kTmxMaxFileBytes)) {
        error = "file too large or unreadable: " + path.string();
        return false;
    }
    bool ok = false;
    // The length is compared as well, so a read that came up short, or a file that changed after
    // its size was taken, counts as a failure.
    out = FileUtils::readFile(path.string(), &ok);
    if (!ok || out.size() != *size) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

// An absolute source is kept, and a relative one is taken from baseDir. Normalizing works on the
// text alone: "maps" with "../tiles/a.png" becomes "tiles/a.png" without a look at the disk.
fs::path resolve(const std::string& baseDir, const std::string& source) {
    fs::path p(source);
    if (p.is_relative()) {
        p = fs::path(baseDir) / p;
    }
    return p.lexically_normal();
}

// The pixel size a PNG file gives in its header, for images whose size the file leaves out
// (as older Tiled versions write them). False when the file is not a PNG.
bool pngSize(const fs::path& path, int& width, int& height) {
    // The first 24 bytes suffice: an 8-byte signature, the 4-byte length and 4-byte name of the
    // first chunk, then width at offset 16 and height at 20. A file shorter than that fails the
    // read and is reported as not a PNG.
    SDL_RWops* in = FileUtils::openRW(path.string());
    unsigned char head[24] = {};
    const bool whole = in != nullptr && SDL_RWread(in, head, sizeof head, 1) == 1;
    if (in != nullptr) {
        SDL_RWclose(in);
    }
    if (!whole) {
        return false;
    }
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        return false;
    }
    // PNG stores its numbers with the highest byte first, so the bytes 00 00 01 00 make 256.
    const auto be32 = [&](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
               (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
    };
    const uint32_t w = be32(16);
    const uint32_t h = be32(20);
    // The upper bound also keeps the casts to int below from overflowing. width and height are
    // untouched unless both values pass.
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(kTmxMaxPixels) ||
        h > static_cast<uint32_t>(kTmxMaxPixels)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Base64 as Tiled writes it: whitespace anywhere, padding optional.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3 + 3);
    // acc collects 6 bits per character, and bits says how many of its low bits are still to be
    // written. For "TWFu", T is 19 and W is 22, so after two characters acc is 1238 with 12 bits;
    // shifting off the lowest 4 gives 77, the first byte. Older bits run off the top of acc, which
    // does no harm as they have been written already.
    uint32_t acc = 0;
    int bits = 0;
    int sextets = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) {
            return false;  // data after padding
        }
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else {
            return false;
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        ++sextets;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // The remainder tells whether the last group is complete: two characters left over carry one
    // byte and three carry two, but a single one holds just 6 bits and cannot make a byte.
    const int rem = sextets % 4;
    if (rem == 1 || padding > 2) {
        return false;
    }
    // Padding may be left out, but if present it must fill up the last group of four: "TQ" and
    // "TQ==" both decode to one byte, while "TQ=" is refused.
    if (padding > 0 && (sextets + padding) % 4 != 0) {
        return false;
    }
    return true;
}

// Holds the parsing steps and the one error message they share. A step that fails records its
// reason through fail and returns false, and its callers pass the false straight up to parse. Use
// a fresh Reader for each document, since the message is never cleared.
class Reader {
public:
    std::string error;

    // Returns false so that callers can write "return fail(...)". The first message is kept,
    // because it was recorded closest to the cause.
    bool fail(std::string message) {
        if (error.empty()) {
            error = std::move(message);
        }
        return false;
    }

    // An integer attribute in [lo, hi]; `def` when absent unless required.
    bool intAttr(const pugi::xml_node& node, const char* name, int64_t& out, int64_t def,
                 int64_t lo, int64_t hi, bool required, const std::string& where) {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            if (required) {
                return fail(where + ": attribute '" + name + "' is missing");
            }
            // The default is not checked against lo and hi, so a caller must pass one it can work
            // with.
            out = def;
            return true;
        }
        const std::string_view s = trim(a.value());
        int64_t v = 0;
        if (!parseWholeNumber(s, v)) {
            return fail(where + ": attribute '" + name +
                        "' is not a whole number: " + inQuotes(a.value()));
        }
        if (v < lo || v > hi) {
            return fail(where + ": attribute '" + name + "' = " + std::to_string(v) +
                        " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        }
        out = v;
        return true;
    }

    // Narrows the 64-bit version above. The cast cannot lose anything, because lo, hi and def are
    // ints themselves.
    bool intAttr(const pugi::xml_node& node, const char* name, int& out, int def, int lo, int hi,
                 bool required, const std::string& where) {
        int64_t v = 0;
        if (!intAttr(node, name, v, def, lo, hi, required, where)) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    bool floatAttr(const pugi::xml_node& node, const char* name, float& out, float def,
                   const std::string& where) {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            out = def;
            return true;
        }
        const std::string_view s = trim(a.value());
        float v = 0;
        const auto [ptr, ec] = parseNumber(s.data(), s.data() + s.size(), v);
        // The number must use up the whole trimmed text, so "1.5px" fails instead of reading as
        // 1.5. Infinities and NaN are refused too, which keeps them out of the opacity and offsets
        // that readLayer takes from here.
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) {
            return fail(where + ": attribute '" + name +
                        "' is not a number: " + inQuotes(a.value()));
        }
        out = v;
        return true;
    }

    // Properties keep their file order, and repeated names are all stored; TmxProperties::find
    // then returns the first. Entries without a name are skipped, as no lookup could ask for them
    // sensibly. This step cannot fail.
    static void readProperties(const pugi::xml_node& owner, TmxProperties& props) {
        for (const pugi::xml_node p : owner.child("properties").children("property")) {
            TmxProperty prop;
            prop.name = p.attribute("name").value();
            if (prop.name.empty()) {
                continue;
            }
            prop.type = p.attribute("type") ? p.attribute("type").value() : "string";
            // Multi-line strings are kept as the element's text instead of an attribute.
            prop.value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
            props.items.push_back(std::move(prop));
        }
    }

    // The attributes and image of a tileset element, embedded or the root of a .tsx file.
    // The image file of a tileset or of one of its tiles: it must exist, and a size the file
    // leaves out (older Tiled versions, image collections) is the image's own, as Tiled takes it.
    bool findImage(const std::string& baseDir, const std::string& source, const std::string& where,
                   std::string& path, int& width, int& height) {
        const fs::path imagePath = resolve(baseDir, source);
        path = imagePath.string();
        if (!FileUtils::isFile(path)) {
            return fail(where + ": image not found: " + path);
        }
        // If either side is missing, both are taken from the PNG header, replacing the one the
        // file did give. An image of another format is accepted as long as the map file states its
        // size.
        if ((width <= 0 || height <= 0) && !pngSize(imagePath, width, height)) {
            return fail(where + ": the image gives no size and is not a readable PNG: " + path);
        }
        return true;
    }

    // Serves a tileset embedded in the map and the root of a separate tileset file alike. baseDir
    // is the directory of the file that holds the element, since image paths are relative to that
    // file. It does not look at a source attribute, so one tileset file cannot lead to another.
    bool readTilesetBody(const pugi::xml_node& node, TmxTileset& ts, const std::string& baseDir,
                         const std::string& where) {
        ts.name = node.attribute("name").value();
        const std::string at = where + " " + inQuotes(ts.name);
        if (!intAttr(node, "tilewidth", ts.tileWidth, 0, 1, kTmxMaxPixels, true, at) ||
            !intAttr(node, "tileheight", ts.tileHeight, 0, 1, kTmxMaxPixels, true, at) ||
            !intAttr(node, "margin", ts.margin, 0, 0, kTmxMaxPixels, false, at) ||
            !intAttr(node, "spacing", ts.spacing, 0, 0, kTmxMaxPixels, false, at)) {
            return false;
        }
        if (const pugi::xml_node off = node.child("tileoffset")) {
            if (!intAttr(off, "x", ts.tileOffsetX, 0, -kTmxMaxPixels, kTmxMaxPixels, false, at) ||
                !intAttr(off, "y", ts.tileOffsetY, 0, -kTmxMaxPixels, kTmxMaxPixels, false, at)) {
                return false;
            }
        }
        readProperties(node, ts.properties);

        const pugi::xml_node image = node.child("image");
        ts.imageSource = image.attribute("source").value();
        // Without an image of its own, the tileset is taken as a collection, whose images sit in
        // its <tile> elements. A tileset with neither is refused there.
        if (!image || ts.imageSource.empty()) {
            return readCollection(node, ts, baseDir, at);
        }
        if (!intAttr(image, "width", ts.imageWidth, 0, 0, kTmxMaxPixels, false, at + " image") ||
            !intAttr(image, "height", ts.imageHeight, 0, 0, kTmxMaxPixels, false, at + " image")) {
            return false;
        }
        if (!findImage(baseDir, ts.imageSource, at, ts.imagePath, ts.imageWidth, ts.imageHeight)) {
            return false;
        }

        // Older files leave out the counts; the image size gives them.
        const int stepX = ts.tileWidth + ts.spacing;
        const int stepY = ts.tileHeight + ts.spacing;
        // Adding one spacing makes up for the gap that the last tile does not need. With 16-pixel
        // tiles, margin 2 and spacing 1, a 69-pixel side holds (69 - 2 + 1) / 17 = 4 tiles. A
        // margin larger than the image gives 0, not a negative count.
        const auto fitting = [](int imageSize, int margin, int spacing, int step) {
            return std::max(0, (imageSize - margin + spacing) / step);
        };
        if (!node.attribute("columns")) {
            if (ts.imageWidth <= 0) {
                return fail(at + ": neither 'columns' nor the image width is given");
            }
            ts.columns = fitting(ts.imageWidth, ts.margin, ts.spacing, stepX);
        } else if (!intAttr(node, "columns", ts.columns, 0, 0, kTmxMaxPixels, false, at)) {
            return false;
        }
        if (!node.attribute("tilecount")) {
            if (ts.imageHeight <= 0) {
                return fail(at + ": neither 'tilecount' nor the image height is given");
            }
            ts.tileCount = ts.columns * fitting(ts.imageHeight, ts.margin, ts.spacing, stepY);
        } else if (!intAttr(node, "tilecount", ts.tileCount, 0, 0, kTmxMaxPixels * 64, false, at)) {
            return false;
        }
        // An empty tileset may have no columns, but with tiles the row computation below would
        // divide by zero.
        if (ts.tileCount > 0 && ts.columns <= 0) {
            return fail(at + ": has tiles but no columns");
        }
        if (ts.tileCount > 0) {
            // Every tile must lie inside the image, so no texture rectangle reaches past it.
            const int64_t rows = (static_cast<int64_t>(ts.tileCount) + ts.columns - 1) / ts.columns;
            // This is the reverse of fitting: 4 columns with a step of 17, margin 2 and spacing 1
            // need 2 + 68 - 1 = 69 pixels. The 64-bit arithmetic keeps a large tile count from
            // overflowing before it is compared.
            const int64_t needW = ts.margin + static_cast<int64_t>(ts.columns) * stepX - ts.spacing;
            const int64_t needH = ts.margin + rows * stepY - ts.spacing;
            if ((ts.imageWidth > 0 && needW > ts.imageWidth) ||
                (ts.imageHeight > 0 && needH > ts.imageHeight) || needW > kTmxMaxPixels ||
                needH > kTmxMaxPixels) {
                return fail(at + ": " + std::to_string(ts.tileCount) + " tiles in " +
                            std::to_string(ts.columns) + " columns need " + std::to_string(needW) +
                            "x" + std::to_string(needH) + " pixels, more than the image's " +
                            std::to_string(ts.imageWidth) + "x" + std::to_string(ts.imageHeight));
            }
        }
        return true;
    }

    // A tileset of separate images, one per <tile>, as Tiled writes an image collection.
    bool readCollection(const pugi::xml_node& node, TmxTileset& ts, const std::string& baseDir,
                        const std::string& at) {
        for (const pugi::xml_node tile : node.children("tile")) {
            const pugi::xml_node image = tile.child("image");
            if (!image) {
                continue;  // a tile with only properties or an animation
            }
            TmxTileImage ti;
            // The gid is firstgid plus this id, and firstgid is at least 1, so an id above kMaxGid
            // - 1 could never be addressed. Ids may have gaps, as when tiles were removed from the
            // collection.
            int64_t id = 0;
            if (!intAttr(tile, "id", id, 0, 0, kMaxGid - 1, true, at + " tile")) {
                return false;
            }
            ti.id = static_cast<uint32_t>(id);
            const std::string where = at + " tile " + std::to_string(ti.id);
            ti.imageSource = image.attribute("source").value();
            if (ti.imageSource.empty()) {
                return fail(where + ": image has no source");
            }
            if (!intAttr(image, "width", ti.width, 0, 0, kTmxMaxPixels, false, where) ||
                !intAttr(image, "height", ti.height, 0, 0, kTmxMaxPixels, false, where)) {
                return false;
            }
            if (!findImage(baseDir, ti.imageSource, where, ti.imagePath, ti.width, ti.height)) {
                return false;
            }
            if (ts.images.size() >= static_cast<size_t>(kTmxMaxPixels) * 64) {
                return fail(at + ": more tiles than we read");
            }
            ts.images.push_back(std::move(ti));
        }
        if (ts.images.empty()) {
            return fail(at + " has no image");
        }
        // imageFor searches by halving and gidSpan takes the last id as the largest, so both need
        // this order. It also brings equal ids next to each other, where the loop below finds
        // them.
        std::sort(ts.images.begin(), ts.images.end(),
                  [](const TmxTileImage& a, const TmxTileImage& b) { return a.id < b.id; });
        for (size_t i = 1; i < ts.images.size(); ++i) {
            if (ts.images[i].id == ts.images[i - 1].id) {
                return fail(at + ": tile " + std::to_string(ts.images[i].id) + " given twice");
            }
        }
        // This counts images, not ids: for ids 0, 3 and 7 it is 3, although the gids span 8
        // numbers. Code that needs the range of gids must use gidSpan.
        ts.tileCount = static_cast<int>(ts.images.size());
        ts.columns = 0;
        return true;
    }

    // firstgid always comes from the map's own element, because a separate tileset file does not
    // know where a map places it. The rest comes from the element itself or from the file that its
    // source names.
    bool readTileset(const pugi::xml_node& node, const std::string& baseDir, TmxTileset& ts) {
        int64_t firstGid = 0;
        if (!intAttr(node, "firstgid", firstGid, 0, 1, kMaxGid, true, "tileset")) {
            return false;
        }
        ts.firstGid = static_cast<uint32_t>(firstGid);
        ts.source = node.attribute("source").value();
        if (ts.source.empty()) {
            if (!readTilesetBody(node, ts, baseDir, "tileset")) {
                return false;
            }
        } else {
            const fs::path tsxPath = resolve(baseDir, ts.source);
            std::string text;
            std::string readError;
            if (!readWholeFile(tsxPath, text, readError)) {
                return fail("tileset " + inQuotes(ts.source) + ": " + readError);
            }
            pugi::xml_document doc;
            const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
            if (!parsed) {
                return fail("tileset " + inQuotes(ts.source) + ": bad XML at byte " +
                            std::to_string(parsed.offset) + ": " + parsed.description());
            }
            const pugi::xml_node root = doc.document_element();
            if (std::string_view(root.name()) != "tileset") {
                return fail("tileset " + inQuotes(ts.source) + ": root element is not <tileset>");
            }
            // Images of a separate tileset are relative to that file's directory, not to the
            // map's.
            if (!readTilesetBody(root, ts, tsxPath.parent_path().string(),
                                 "tileset " + inQuotes(ts.source))) {
                return false;
            }
        }
        // firstGid + span - 1 is the last gid the tileset uses. Summing in 64 bits keeps the total
        // from wrapping round to a small number and passing; with a span of 0 it stays at or above
        // 0, as firstGid is at least 1.
        if (static_cast<uint64_t>(ts.firstGid) + static_cast<uint64_t>(ts.gidSpan()) - 1 >
            kMaxGid) {
            return fail("tileset " + inQuotes(ts.name) + ": gids run past the largest tile id");
        }
        return true;
    }

    // Too many values are caught here, as soon as one goes past expected; too few are left to the
    // count check in readLayer. "1,2," reads as two values, whereas "1,,2" is an error.
    bool decodeCsv(std::string_view text, size_t expected, std::vector<uint32_t>& raw,
                   const std::string& where) {
        raw.clear();
        raw.reserve(expected);
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t comma = text.find(',', pos);
            if (comma == std::string_view::npos) {
                comma = text.size();
            }
            const std::string_view token = trim(text.substr(pos, comma - pos));
            // For the last value comma equals the text's size, so pos ends up one past it and the
            // loop stops. After a trailing comma pos equals the size, which allows one more round
            // with an empty token.
            pos = comma + 1;
            if (token.empty()) {
                // The end (after a trailing comma, or no data at all): the count check tells.
                if (comma >= text.size()) {
                    break;
                }
                return fail(where + ": empty value in CSV data");
            }
            uint32_t v = 0;
            if (!parseWholeNumber(token, v)) {
                // At most 20 characters are quoted, as a token without commas could be as long as
                // the data.
                return fail(where + ": bad value in CSV data: " + inQuotes(token.substr(0, 20)));
            }
            if (raw.size() == expected) {
                return fail(where + ": more than the expected " + std::to_string(expected) +
                            " tiles");
            }
            raw.push_back(v);
        }
        return true;
    }

    // Fills one layer in a fixed order: attributes, size limit, properties, then the data in
    // whichever encoding is named. All encodings end up as raw 32-bit values in row order, so the
    // count check and the splitting of flip bits at the end are shared. The map's size must have
    // been read before, since it is the default for the layer's.
    bool readLayer(const pugi::xml_node& node, const TmxMap& map, TmxLayer& layer) {
        layer.name = node.attribute("name").value();
        const std::string where = "layer " + inQuotes(layer.name);
        int visible = 1;
        if (!intAttr(node, "id", layer.id, 0, INT_MIN, INT_MAX, false, where) ||
            !intAttr(node, "width", layer.width, map.width, 1, INT_MAX, false, where) ||
            !intAttr(node, "height", layer.height, map.height, 1, INT_MAX, false, where) ||
            !intAttr(node, "visible", visible, 1, 0, 1, false, where) ||
            !floatAttr(node, "opacity", layer.opacity, 1.0f, where) ||
            !floatAttr(node, "offsetx", layer.offsetX, 0, where) ||
            !floatAttr(node, "offsety", layer.offsetY, 0, where)) {
            return false;
        }
        layer.visible = visible != 0;
        layer.opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
        // Multiplied in 64 bits, where two ints cannot overflow. The limit must hold before
        // expected is used to reserve memory further down.
        const int64_t cells = static_cast<int64_t>(layer.width) * layer.height;
        if (cells > kTmxMaxCells) {
            return fail(where + ": " + std::to_string(layer.width) + "x" +
                        std::to_string(layer.height) + " cells is more than we read");
        }
        readProperties(node, layer.properties);

        const pugi::xml_node data = node.child("data");
        if (!data) {
            return fail(where + " has no <data>");
        }
        // Chunks would be <tile>-less pieces with their own positions, which the row-order reading
        // below cannot place.
        if (data.child("chunk")) {
            return fail(where + ": chunked (infinite) data is not supported");
        }
        const std::string encoding = data.attribute("encoding").value();
        layer.compression = data.attribute("compression").value();
        const size_t expected = static_cast<size_t>(cells);
        std::vector<uint32_t> raw;
        if (encoding.empty()) {
            layer.encoding = "xml";
            if (!layer.compression.empty()) {
                return fail(where + ": compression needs base64 encoding");
            }
            raw.reserve(expected);
            for (const pugi::xml_node t : data.children("tile")) {
                if (raw.size() == expected) {
                    return fail(where + ": more than the expected " + std::to_string(expected) +
                                " tiles");
                }
                // A <tile> without a gid counts as an empty cell rather than an error. The range
                // is that of 32 unsigned bits, because the flip flags are still in the value.
                int64_t gid = 0;
                if (!intAttr(t, "gid", gid, 0, 0, UINT32_MAX, false, where + " tile")) {
                    return false;
                }
                raw.push_back(static_cast<uint32_t>(gid));
            }
        } else if (encoding == "csv") {
            layer.encoding = encoding;
            if (!layer.compression.empty()) {
                return fail(where + ": compression needs base64 encoding");
            }
            if (!decodeCsv(data.text().get(), expected, raw, where)) {
                return false;
            }
        } else if (encoding == "base64") {
            layer.encoding = encoding;
            std::vector<uint8_t> bytes;
            if (!decodeBase64(data.text().get(), bytes)) {
                return fail(where + ": bad base64 data");
            }
            std::vector<uint8_t> plain;
            if (layer.compression.empty()) {
                plain = std::move(bytes);
            } else if (layer.compression == "zlib" || layer.compression == "gzip") {
                std::string inflateError;
                // Each cell takes 4 bytes, so a 10 by 10 layer must inflate to 400. Passing that
                // size on bounds the output, however large the data claims to be.
                if (!inflateExact(bytes, expected * 4, plain, inflateError)) {
                    return fail(where + ": " + layer.compression + ": " + inflateError);
                }
            } else {
                return fail(where + ": unsupported compression " + inQuotes(layer.compression));
            }
            // Applies to plain and inflated data alike and must come before the loop below, which
            // reads 4 * expected bytes without checking. With 10 bytes the message says 2 tiles
            // and a partial one.
            if (plain.size() != expected * 4) {
                return fail(where + ": expected " + std::to_string(expected) + " tiles, found " +
                            std::to_string(plain.size() / 4) +
                            (plain.size() % 4 != 0 ? " and a partial one" : ""));
            }
            raw.resize(expected);
            for (size_t i = 0; i < expected; ++i) {
                // Little-endian 32-bit gids.
                raw[i] = static_cast<uint32_t>(plain[4 * i]) |
                         static_cast<uint32_t>(plain[4 * i + 1]) << 8 |
                         static_cast<uint32_t>(plain[4 * i + 2]) << 16 |
                         static_cast<uint32_t>(plain[4 * i + 3]) << 24;
            }
        } else {
            return fail(where + ": unsupported encoding " + inQuotes(encoding));
        }
        // Catches XML and CSV data that ended early; for base64 the size is already settled.
        if (raw.size() != expected) {
            return fail(where + ": expected " + std::to_string(expected) + " tiles, found " +
                        std::to_string(raw.size()));
        }
        layer.cells.resize(expected);
        // From here on gid and flips are separate, so lookups need no masking. TMX marks a
        // horizontal flip with the top bit, so the raw value 0x80000005 becomes gid 5 with flips
        // 0x80000000.
        for (size_t i = 0; i < expected; ++i) {
            layer.cells[i].gid = raw[i] & ~kTmxFlipBits;
            layer.cells[i].flips = raw[i] & kTmxFlipBits;
        }
        return true;
    }

    // Checks the map's own attributes first, then takes the root's children in file order, and
    // compares gids with tilesets last. baseDir is where relative tileset and image paths start.
    bool readMap(const pugi::xml_document& doc, const std::string& baseDir, TmxMap& map) {
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "map") {
            return fail(std::string("not a TMX map: root element is <") + root.name() + ">");
        }
        map.orientation = root.attribute("orientation").value();
        if (map.orientation.empty()) {
            map.orientation = "orthogonal";
        }
        if (map.orientation != "orthogonal") {
            return fail("unsupported orientation " + inQuotes(map.orientation) +
                        " (only orthogonal maps)");
        }
        int infinite = 0;
        if (!intAttr(root, "infinite", infinite, 0, 0, 1, false, "map")) {
            return false;
        }
        if (infinite != 0) {
            return fail("infinite maps are not supported");
        }
        map.renderOrder = root.attribute("renderorder").value();
        if (!intAttr(root, "width", map.width, 0, 1, INT_MAX, true, "map") ||
            !intAttr(root, "height", map.height, 0, 1, INT_MAX, true, "map") ||
            !intAttr(root, "tilewidth", map.tileWidth, 0, 1, kTmxMaxPixels, true, "map") ||
            !intAttr(root, "tileheight", map.tileHeight, 0, 1, kTmxMaxPixels, true, "map")) {
            return false;
        }
        // This size is also the default for layers that give none. A layer that states its own
        // size is checked again in readLayer.
        if (static_cast<int64_t>(map.width) * map.height > kTmxMaxCells) {
            return fail("map: " + std::to_string(map.width) + "x" + std::to_string(map.height) +
                        " cells is more than we read (at most " + std::to_string(kTmxMaxCells) +
                        ")");
        }
        readProperties(root, map.properties);

        int64_t totalCells = 0;
        for (const pugi::xml_node child : root.children()) {
            const std::string_view kind = child.name();
            if (kind == "tileset") {
                if (map.tilesets.size() >= static_cast<size_t>(kTmxMaxTilesets)) {
                    return fail("more than " + std::to_string(kTmxMaxTilesets) + " tilesets");
                }
                TmxTileset ts;
                if (!readTileset(child, baseDir, ts)) {
                    return false;
                }
                // Each tileset must start after the last gid of the one before: if that has
                // firstgid 1 and 100 tiles, the next may start at 101. The second comparison
                // matters when the previous span is 0, where an equal firstgid would get past the
                // first. tilesetFor depends on the resulting order.
                if (!map.tilesets.empty()) {
                    const TmxTileset& prev = map.tilesets.back();
                    if (static_cast<uint64_t>(ts.firstGid) <
                            static_cast<uint64_t>(prev.firstGid) + prev.gidSpan() ||
                        ts.firstGid <= prev.firstGid) {
                        return fail("tileset " + inQuotes(ts.name) + " (firstgid " +
                                    std::to_string(ts.firstGid) + ") overlaps " +
                                    inQuotes(prev.name));
                    }
                }
                map.tilesets.push_back(std::move(ts));
            } else if (kind == "layer") {
                if (map.layers.size() >= static_cast<size_t>(kTmxMaxLayers)) {
                    return fail("more than " + std::to_string(kTmxMaxLayers) + " layers");
                }
                TmxLayer layer;
                if (!readLayer(child, map, layer)) {
                    return false;
                }
                // Every layer may be within its own limit while all of them together are not, so
                // the sum is checked after each one and reading stops at the layer that exceeds
                // it.
                totalCells += static_cast<int64_t>(layer.cells.size());
                if (totalCells > kTmxMaxTotalCells) {
                    return fail("more than " + std::to_string(kTmxMaxTotalCells) +
                                " cells over all layers");
                }
                map.layers.push_back(std::move(layer));
            }
            // Object groups, image layers, groups and editor settings carry nothing we draw.
        }

        // Done after all children are read, so it makes no difference whether a layer stands
        // before or after its tilesets. The index is turned back into a position for the message:
        // in a layer 10 wide, index 23 is column 3, row 2.
        for (const TmxLayer& layer : map.layers) {
            for (size_t i = 0; i < layer.cells.size(); ++i) {
                const uint32_t gid = layer.cells[i].gid;
                if (gid != 0 && map.tilesetFor(gid) == nullptr) {
                    return fail("layer " + inQuotes(layer.name) + ": gid " + std::to_string(gid) +
                                " at column " + std::to_string(i % layer.width) + ", row " +
                                std::to_string(i / layer.width) + " is beyond every tileset");
                }
            }
        }
        return true;
    }
};

// Leaves the map unset, so that the result carries just the message.
TmxResult failure(std::string message) {
    TmxResult r;
    r.error = std::move(message);
    return r;
}

}  // namespace

// With repeated names the first one wins. The pointer leads into items and is no longer valid once
// that vector changes.
const TmxProperty* TmxProperties::find(const std::string& name) const {
    for (const TmxProperty& p : items) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

// A property that exists with an empty value returns that empty value; the fallback is for missing
// names.
std::string TmxProperties::get(const std::string& name, const std::string& fallback) const {
    const TmxProperty* p = find(name);
    return p != nullptr ? p->value : fallback;
}

// A collection has to look for the id, since its numbers may have gaps. For a grid, gid >=
// firstGid is tested first because the unsigned subtraction would otherwise wrap.
bool TmxTileset::contains(uint32_t gid) const {
    if (isCollection()) {
        return imageFor(gid) != nullptr;
    }
    return gid >= firstGid && gid - firstGid < static_cast<uint32_t>(tileCount);
}

// How many gids, counted from firstGid, the tileset takes up, gaps included. The images are
// sorted, so the last has the largest id: ids 0, 3 and 7 give 8. readCollection refuses an empty
// list, so there is a last image to ask.
uint32_t TmxTileset::gidSpan() const {
    if (isCollection()) {
        return images.back().id + 1;
    }
    return tileCount > 0 ? static_cast<uint32_t>(tileCount) : 0;
}

// A binary search, which is right only while images are sorted by id. lower_bound stops at the
// first id not below the wanted one, so a gap has to be ruled out by the comparison at the end:
// with ids 0, 3 and 7, looking for 5 stops at 7 and returns null.
const TmxTileImage* TmxTileset::imageFor(uint32_t gid) const {
    if (gid < firstGid) {
        return nullptr;
    }
    const uint32_t id = gid - firstGid;
    auto it = std::lower_bound(images.begin(), images.end(), id,
                               [](const TmxTileImage& t, uint32_t v) { return t.id < v; });
    return it != images.end() && it->id == id ? &*it : nullptr;
}

// A collection tile is its whole image. A grid has no separate images, so imageFor finds nothing
// and the position is worked out below. A gid outside the tileset gives an empty rectangle.
Rect TmxTileset::tileRect(uint32_t gid) const {
    if (const TmxTileImage* image = imageFor(gid)) {
        return {0, 0, static_cast<float>(image->width), static_cast<float>(image->height)};
    }
    if (!contains(gid) || columns <= 0) {
        return {};
    }
    // Tiles are numbered along the rows from the top left. With firstgid 1, 4 columns, 16-pixel
    // tiles, margin 2 and spacing 1, gid 7 is local tile 6, in column 2 of row 1, so it starts at
    // x = 2 + 2 * 17 = 36 and y = 2 + 17 = 19.
    const uint32_t local = gid - firstGid;
    const auto col = static_cast<int64_t>(local % static_cast<uint32_t>(columns));
    const auto row = static_cast<int64_t>(local / static_cast<uint32_t>(columns));
    return {static_cast<float>(margin + col * (tileWidth + spacing)),
            static_cast<float>(margin + row * (tileHeight + spacing)),
            static_cast<float>(tileWidth), static_cast<float>(tileHeight)};
}

const TmxCell* TmxLayer::cellAt(int col, int row) const {
    if (col < 0 || row < 0 || col >= width || row >= height) {
        return nullptr;
    }
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + col;
    // The size is checked as well, because a layer put together by hand may have its width and
    // height set without its cells filled.
    return i < cells.size() ? &cells[i] : nullptr;
}

// Returns the first layer of that name in file order; the pointer holds until layers changes.
const TmxLayer* TmxMap::findLayer(const std::string& name) const {
    for (const TmxLayer& l : layers) {
        if (l.name == name) {
            return &l;
        }
    }
    return nullptr;
}

// Gid 0 marks an empty cell and belongs to no tileset. With firstgids 1, 101 and 301, gid 150
// makes the search stop at 301, and the step back leads to 101.
const TmxTileset* TmxMap::tilesetFor(uint32_t gid) const {
    if (gid == 0) {
        return nullptr;
    }
    // Tilesets are kept in increasing firstgid order: the last one starting at or below gid.
    auto it = std::upper_bound(tilesets.begin(), tilesets.end(), gid,
                               [](uint32_t g, const TmxTileset& ts) { return g < ts.firstGid; });
    if (it == tilesets.begin()) {
        return nullptr;
    }
    --it;
    // The nearest start is not enough: the gid may lie past that tileset's last tile or in a gap
    // of a collection.
    return it->contains(gid) ? &*it : nullptr;
}

// The map is built in a local variable and moved into the result after readMap succeeds, so
// callers never see one that is half read. xml need not end in a null character, as its length is
// passed along. Relative paths inside it start from baseDir.
TmxResult TmxMap::parse(std::string_view xml, const std::string& baseDir) {
    if (static_cast<int64_t>(xml.size()) > kTmxMaxFileBytes) {
        return failure("map file too large");
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        return failure("bad XML at byte " + std::to_string(parsed.offset) + ": " +
                       parsed.description());
    }
    Reader reader;
    TmxMap map;
    if (!reader.readMap(doc, baseDir, map)) {
        return failure(reader.error);
    }
    TmxResult r;
    r.map = std::move(map);
    return r;
}

// The file's own directory becomes the base, so a map finds its tilesets and images wherever the
// program was started from.
TmxResult TmxMap::loadFile(const std::string& path) {
    std::string text;
    std::string error;
    if (!readWholeFile(fs::path(path), text, error)) {
        return failure(error);
    }
    return parse(text, fs::path(path).parent_path().string());
}

}  // namespace perch
