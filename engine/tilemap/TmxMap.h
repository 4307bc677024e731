#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"

namespace perch {

// The four flag bits Tiled keeps in the top of a gid; clearing them gives the tile's gid.
inline constexpr uint32_t kTmxFlipHorizontal = 0x80000000u;
inline constexpr uint32_t kTmxFlipVertical = 0x40000000u;
inline constexpr uint32_t kTmxFlipDiagonal = 0x20000000u;
inline constexpr uint32_t kTmxRotateHex120 = 0x10000000u;
inline constexpr uint32_t kTmxFlipBits = 0xF0000000u;

// Limits that keep a hostile or broken file from costing unbounded memory or time.
inline constexpr int64_t kTmxMaxCells = 1'000'000;       // width x height of a map or layer
inline constexpr int64_t kTmxMaxTotalCells = 4'000'000;  // summed over all tile layers
inline constexpr int kTmxMaxLayers = 1000;
inline constexpr int kTmxMaxTilesets = 1000;
inline constexpr int kTmxMaxPixels = 16384;  // tile, margin, spacing and image dimensions
inline constexpr int64_t kTmxMaxFileBytes = 64ll * 1024 * 1024;

struct TmxProperty {
    std::string name;
    std::string type;  // "string" when the file gives none
    std::string value;
};

struct TmxProperties {
    std::vector<TmxProperty> items;

    // Null when no property has that name.
    const TmxProperty* find(const std::string& name) const;
    std::string get(const std::string& name, const std::string& fallback = {}) const;
};

// One cell of a tile layer: the gid with its flip bits cleared (0 = empty), and those bits.
struct TmxCell {
    uint32_t gid = 0;
    uint32_t flips = 0;  // a subset of kTmxFlipBits

    bool empty() const { return gid == 0; }
    bool flippedHorizontally() const { return (flips & kTmxFlipHorizontal) != 0; }
    bool flippedVertically() const { return (flips & kTmxFlipVertical) != 0; }
    bool flippedDiagonally() const { return (flips & kTmxFlipDiagonal) != 0; }
    // The value as stored in the file.
    uint32_t rawGid() const { return gid | flips; }
};

// One tile of an image-collection tileset: an image of its own, of any size.
struct TmxTileImage {
    uint32_t id = 0;          // the tile's local id: gid - firstGid
    std::string imageSource;  // as written
    std::string imagePath;    // resolved against the folder of the file that names it
    int width = 0;            // pixels, as written or read from the image
    int height = 0;
};

struct TmxTileset {
    uint32_t firstGid = 1;
    std::string name;
    std::string source;  // the .tsx as the map names it; empty for an embedded tileset
    int tileWidth = 0;
    int tileHeight = 0;
    int tileCount = 0;
    int columns = 0;
    int margin = 0;
    int spacing = 0;
    int tileOffsetX = 0;  // pixels, x right, y down (as Tiled draws)
    int tileOffsetY = 0;
    std::string imageSource;  // as written
    std::string imagePath;    // resolved against the folder of the file that names it
    int imageWidth = 0;
    int imageHeight = 0;
    TmxProperties properties;
    // An image-collection tileset (each tile its own image) lists them here, by id; a tileset
    // cut from one image leaves this empty.
    std::vector<TmxTileImage> images;

    bool isCollection() const { return !images.empty(); }
    bool contains(uint32_t gid) const;
    // How many gids from firstGid on the tileset claims: its tile count, or for a collection
    // (whose ids may have gaps) the highest id and one.
    uint32_t gidSpan() const;
    // The tile's own image in a collection, or null.
    const TmxTileImage* imageFor(uint32_t gid) const;
    // The tile's rectangle in the image, in pixels from the image's top-left corner (for a
    // collection, the whole of the tile's own image).
    Rect tileRect(uint32_t gid) const;
};

struct TmxLayer {
    std::string name;
    int id = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    float opacity = 1.0f;
    float offsetX = 0;  // pixels, x right, y down
    float offsetY = 0;
    std::string encoding;     // "csv", "base64" or "xml"
    std::string compression;  // "zlib", "gzip" or empty
    TmxProperties properties;
    // Row by row from the top row of the file, width x height cells.
    std::vector<TmxCell> cells;

    // Null out of range; col from the left, row 0 at the top.
    const TmxCell* cellAt(int col, int row) const;
};

struct TmxResult;

// A Tiled map as read from a TMX file: orthogonal, finite, tile layers only (object, image and
// group layers are passed over). Reading never throws; every failure is a message.
struct TmxMap {
    std::string orientation;
    std::string renderOrder;
    int width = 0;  // cells
    int height = 0;
    int tileWidth = 0;  // pixels
    int tileHeight = 0;
    TmxProperties properties;
    std::vector<TmxTileset> tilesets;  // by increasing firstgid
    std::vector<TmxLayer> layers;      // tile layers in file order

    const TmxLayer* findLayer(const std::string& name) const;
    // The tileset that holds a gid (flip bits cleared), or null.
    const TmxTileset* tilesetFor(uint32_t gid) const;

    // Reads a map file; external tilesets and images are resolved against its folder.
    static TmxResult loadFile(const std::string& path);
    // Reads map XML held in memory; baseDir stands for the map's folder.
    static TmxResult parse(std::string_view xml, const std::string& baseDir);
};

struct TmxResult {
    std::optional<TmxMap> map;
    std::string error;  // set when map is empty

    explicit operator bool() const { return map.has_value(); }
};

}  // namespace perch
