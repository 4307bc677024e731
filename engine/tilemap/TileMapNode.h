#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/tilemap/TmxMap.h"

namespace perch {

// One tile layer of a map: a plain node whose children are the layer's tile sprites, one per
// non-empty cell. Cells are addressed as in the file: col from the left, row 0 at the top.
class TileLayerNode : public Node {
public:
    static std::shared_ptr<TileLayerNode> create();
    bool init() override { return true; }

    int getLayerWidth() const { return width_; }  // cells
    int getLayerHeight() const { return height_; }
    // The layer's tile sprite, or null for an empty cell, a cell out of range or a sprite the
    // game has since removed from the tree.
    Sprite* getTileAt(int col, int row) const;
    // The cell's gid with its flip bits cleared; 0 for empty cells and out of range.
    uint32_t getTileGidAt(int col, int row) const;
    // The cell's flip bits (kTmxFlip*); 0 out of range.
    uint32_t getTileFlipsAt(int col, int row) const;
    // Where a tile of this cell sits in layer space: the cell's bottom-left corner.
    Vec2 getPositionAt(int col, int row) const;
    const TmxProperties& getProperties() const { return properties_; }

private:
    friend class TileMapNode;
    const TmxCell* cell(int col, int row) const;

    int width_ = 0;
    int height_ = 0;
    int mapHeight_ = 0;
    Size tileSize_;
    std::vector<TmxCell> cells_;
    std::vector<std::weak_ptr<Sprite>> tiles_;
    TmxProperties properties_;
};

// A Tiled map drawn as nodes: one TileLayerNode child per tile layer, in file order, each named
// after its layer. Row 0 of the file is the top row on screen; the node's content size is the
// map size times the tile size, with its origin at the map's bottom-left corner.
//
// Tile sprites are ordinary children (anchor (0, 0) at their cell's bottom-left corner), so a
// game may retexture them, give them children or listen for touches on them. A diagonally
// flipped tile is turned 90 degrees about anchor (1, 0), which keeps that same position.
class TileMapNode : public Node {
public:
    // Null, and one log line, when the file cannot be found, read or drawn.
    static std::shared_ptr<TileMapNode> create(const std::string& tmxPath);
    bool init() override { return true; }
    // For subclasses, once per node: loads the map (path resolved through FileUtils) and
    // builds the layers.
    bool initWithTmxFile(const std::string& tmxPath);

    Size getMapSize() const;   // cells
    Size getTileSize() const;  // pixels of one map cell
    // Null when no tile layer has that name.
    TileLayerNode* getLayer(const std::string& name) const;
    const TmxProperties& getProperties() const { return map_.properties; }
    // What was read from the file.
    const TmxMap& getMapInfo() const { return map_; }

    // More tile sprites than this are refused rather than built.
    static constexpr int64_t kMaxSprites = 250'000;

private:
    bool build(std::string& error);

    TmxMap map_;
    std::vector<std::weak_ptr<TileLayerNode>> layers_;
};

}  // namespace perch
