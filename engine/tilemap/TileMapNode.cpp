/*
 * Turns a parsed tile map into a tree of nodes, with one node per tile layer and one sprite per
 * non-empty cell. Control runs from create through initWithTmxFile, which finds and reads the
 * file, to build, which counts the sprites, loads textures as cells first need them and fills the
 * layers. The node tree owns layers and sprites, while this code keeps weak pointers to them
 * beside its own copy of the cells, so a cell's gid can still be read after its sprite is gone.
 * When build fails, the layers and map data are dropped again.
 */
#include "engine/tilemap/TileMapNode.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

namespace perch {
namespace {

// Tiled swaps the axes first and then flips; as sprite operations that is the image flipped,
// then turned a quarter clockwise.
void applyFlips(Sprite& sprite, const TmxCell& cell) {
    // With y pointing down, swapping the axes takes a pixel from (x, y) to (y, x), and a
    // horizontal flip then takes it to (1 - y, x). That is exactly a clockwise quarter turn, so
    // diagonal plus horizontal needs no image flip. Diagonal alone needs the image flipped in y
    // first, hence the negated h below.
    const bool h = cell.flippedHorizontally();
    const bool v = cell.flippedVertically();
    if (cell.flippedDiagonally()) {
        sprite.setFlippedX(v);
        sprite.setFlippedY(!h);
        // Turning about the bottom-right corner lands the tile back on its cell.
        sprite.setAnchorPoint({1.0f, 0.0f});
        sprite.setRotation(90.0f);
    } else {
        sprite.setFlippedX(h);
        sprite.setFlippedY(v);
    }
}

}  // namespace

// --- TileLayerNode -------------------------------------------------------------------------

std::shared_ptr<TileLayerNode> TileLayerNode::create() {
    return createInit<TileLayerNode>();
}

// The range check shared by the three getters below, which pass its null on as null or 0. Cells
// lie row by row: in a layer 10 wide, column 3 of row 2 is index 23.
const TmxCell* TileLayerNode::cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= width_ || row >= height_) {
        return nullptr;
    }
    return &cells_[static_cast<size_t>(row) * static_cast<size_t>(width_) +
                   static_cast<size_t>(col)];
}

Sprite* TileLayerNode::getTileAt(int col, int row) const {
    const TmxCell* c = cell(col, row);
    if (c == nullptr) {
        return nullptr;
    }
    // cells_ and tiles_ have the same length and order, so the cell's offset is also its sprite's
    // index. An empty cell's weak pointer was never set and locks to null.
    const size_t i = static_cast<size_t>(c - cells_.data());
    // The tree owns the sprite; once the game drops it, so do we.
    return tiles_[i].lock().get();
}

uint32_t TileLayerNode::getTileGidAt(int col, int row) const {
    const TmxCell* c = cell(col, row);
    return c != nullptr ? c->gid : 0;
}

uint32_t TileLayerNode::getTileFlipsAt(int col, int row) const {
    const TmxCell* c = cell(col, row);
    return c != nullptr ? c->flips : 0;
}

// Rows count down from the top while y grows upwards: with 10 map rows of 16 pixels, row 0 gives y
// 144 and row 9 gives 0. The map's height is used rather than the layer's, so a layer of another
// height still lines up with the top of the map. The arguments are not range-checked.
Vec2 TileLayerNode::getPositionAt(int col, int row) const {
    return {static_cast<float>(col) * tileSize_.width,
            static_cast<float>(mapHeight_ - 1 - row) * tileSize_.height};
}

// --- TileMapNode ---------------------------------------------------------------------------

std::shared_ptr<TileMapNode> TileMapNode::create(const std::string& tmxPath) {
    auto node = std::make_shared<TileMapNode>();
    if (!node->initWithTmxFile(tmxPath)) {
        return nullptr;
    }
    return node;
}

bool TileMapNode::initWithTmxFile(const std::string& tmxPath) {
    const std::string full = FileUtils::instance().fullPathFor(tmxPath);
    if (full.empty()) {
        log("tile map not found: %s", tmxPath.c_str());
        return false;
    }
    TmxResult result = TmxMap::loadFile(full);
    if (!result) {
        log("tile map %s: %s", tmxPath.c_str(), result.error.c_str());
        return false;
    }
    // Must come before build, which takes its layers and tilesets from map_.
    map_ = std::move(*result.map);
    std::string error;
    if (!build(error)) {
        log("tile map %s: %s", tmxPath.c_str(), error.c_str());
        // A failure can come after some layers were added, so both the children and the records of
        // them go.
        removeAllChildren();
        layers_.clear();
        map_ = TmxMap();
        return false;
    }
    return true;
}

bool TileMapNode::build(std::string& error) {
    // Counted before the first texture or node is made, so a map over the limit costs no more than
    // this pass over its cells.
    int64_t sprites = 0;
    for (const TmxLayer& layer : map_.layers) {
        for (const TmxCell& c : layer.cells) {
            sprites += c.empty() ? 0 : 1;
        }
    }
    if (sprites > kMaxSprites) {
        error = std::to_string(sprites) + " tiles are more than we draw (at most " +
                std::to_string(kMaxSprites) + ")";
        return false;
    }

    // Images of the tilesets in use, loaded once each.
    std::vector<std::shared_ptr<Texture>> textures(map_.tilesets.size());
    std::vector<bool> tried(map_.tilesets.size(), false);
    const auto textureFor = [&](const TmxTileset& ts) -> std::shared_ptr<Texture> {
        // This index is valid because ts refers to an element of map_.tilesets, which is where
        // tilesetFor points.
        const size_t i = static_cast<size_t>(&ts - map_.tilesets.data());
        if (tried[i]) {
            return textures[i];
        }
        tried[i] = true;
        std::error_code ec;
        const std::string path = std::filesystem::absolute(ts.imagePath, ec).string();
        auto tex = TextureCache::instance().get(ec ? ts.imagePath : path);
        if (!tex) {
            error = "tileset '" + ts.name + "': cannot load image " + ts.imagePath;
            return nullptr;
        }
        if (ts.columns <= 0) {
            error = "tileset '" + ts.name + "' has no columns";
            return nullptr;
        }
        // The file may differ from what the tileset says; no tile may reach past the image.
        const int64_t rows = (static_cast<int64_t>(ts.tileCount) + ts.columns - 1) / ts.columns;
        // The gap after the last column or row need not exist, hence the final subtraction. Ten
        // 16-pixel tiles in 4 columns fill 3 rows; with margin 2 and spacing 1 they need 2 + 4 *
        // 17 - 1 = 69 by 2 + 3 * 17 - 1 = 52 pixels.
        const int64_t needW =
            ts.margin + int64_t{ts.columns} * (ts.tileWidth + ts.spacing) - ts.spacing;
        const int64_t needH = ts.margin + rows * (ts.tileHeight + ts.spacing) - ts.spacing;
        if (needW > tex->width() || needH > tex->height()) {
            error = "tileset '" + ts.name + "': image " + ts.imagePath + " is " +
                    std::to_string(tex->width()) + "x" + std::to_string(tex->height()) +
                    ", its tiles need " + std::to_string(needW) + "x" + std::to_string(needH);
            return nullptr;
        }
        textures[i] = tex;
        return tex;
    };

    // A collection's tiles each have their own image, drawn whole at its own size (Tiled's
    // bottom-left alignment: a tall tile reaches up over the cells above).
    std::map<std::string, std::shared_ptr<Texture>> imageTextures;
    const auto imageTextureFor = [&](const TmxTileset& ts,
                                     uint32_t gid) -> std::shared_ptr<Texture> {
        const TmxTileImage* image = ts.imageFor(gid);
        if (image == nullptr) {
            error = "tileset '" + ts.name + "' has no image for gid " + std::to_string(gid);
            return nullptr;
        }
        // Tiles that name the same image share one texture. Failures are not stored, since the
        // first one ends the build.
        if (auto it = imageTextures.find(image->imagePath); it != imageTextures.end()) {
            return it->second;
        }
        std::error_code ec;
        const std::string path = std::filesystem::absolute(image->imagePath, ec).string();
        auto tex = TextureCache::instance().get(ec ? image->imagePath : path);
        if (!tex) {
            error = "tileset '" + ts.name + "': cannot load image " + image->imagePath;
            return nullptr;
        }
        imageTextures[image->imagePath] = tex;
        return tex;
    };

    const Size tile(static_cast<float>(map_.tileWidth), static_cast<float>(map_.tileHeight));
    const Size content(static_cast<float>(map_.width) * tile.width,
                       static_cast<float>(map_.height) * tile.height);
    setContentSize(content);

    int z = 0;
    for (const TmxLayer& layer : map_.layers) {
        auto node = TileLayerNode::create();
        node->setName(layer.name);
        node->setContentSize(content);
        // Tiled's offsets point down the screen.
        node->setPosition(layer.offsetX, -layer.offsetY);
        node->setVisible(layer.visible);
        // The reader clamps opacity to 0..1, so the result fits a byte; 0.5 gives 127.5, which
        // rounds to 128.
        node->setOpacity(static_cast<uint8_t>(std::lround(layer.opacity * 255.0f)));
        node->width_ = layer.width;
        node->height_ = layer.height;
        node->mapHeight_ = map_.height;
        node->tileSize_ = tile;
        node->cells_ = layer.cells;
        node->properties_ = layer.properties;
        // Sized for all cells up front so that indices match cells_; empty cells keep an unset
        // pointer.
        node->tiles_.resize(layer.cells.size());

        for (int row = 0; row < layer.height; ++row) {
            for (int col = 0; col < layer.width; ++col) {
                const size_t i = static_cast<size_t>(row) * static_cast<size_t>(layer.width) +
                                 static_cast<size_t>(col);
                const TmxCell& c = layer.cells[i];
                if (c.empty()) {
                    continue;
                }
                // The map reader has already refused gids without a tileset; the check keeps the
                // dereferences below valid whatever map_ holds.
                const TmxTileset* ts = map_.tilesetFor(c.gid);
                if (ts == nullptr) {
                    error = "layer '" + layer.name + "': gid " + std::to_string(c.gid) +
                            " is beyond every tileset";
                    return false;
                }
                auto tex = ts->isCollection() ? imageTextureFor(*ts, c.gid) : textureFor(*ts);
                if (!tex) {
                    return false;
                }
                auto sprite = Sprite::createWithTexture(
                    tex, ts->isCollection() ? Rect(0, 0, tex->width(), tex->height())
                                            : ts->tileRect(c.gid));
                if (!sprite) {
                    error = "cannot create a tile sprite";
                    return false;
                }
                sprite->setAnchorPoint({0.0f, 0.0f});
                applyFlips(*sprite, c);
                const Vec2 at = node->getPositionAt(col, row);
                // A tileset's tile offset points down the screen like the layer's, so its y is
                // subtracted.
                sprite->setPosition(at.x + static_cast<float>(ts->tileOffsetX),
                                    at.y - static_cast<float>(ts->tileOffsetY));
                node->tiles_[i] = sprite;
                // Added row by row from the top, so lower rows draw over taller tiles above.
                node->addChild(sprite);
            }
        }
        layers_.push_back(node);
        addChild(node, z++, layer.name);
    }
    return true;
}

Size TileMapNode::getMapSize() const {
    return {static_cast<float>(map_.width), static_cast<float>(map_.height)};
}

Size TileMapNode::getTileSize() const {
    return {static_cast<float>(map_.tileWidth), static_cast<float>(map_.tileHeight)};
}

// Layers that no longer exist are skipped. When several share a name, the first in file order that
// is still alive is returned.
TileLayerNode* TileMapNode::getLayer(const std::string& name) const {
    for (const auto& weak : layers_) {
        if (auto layer = weak.lock(); layer && layer->getName() == name) {
            return layer.get();
        }
    }
    return nullptr;
}

}  // namespace perch
