#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/DirctIndex.h"
#include "board/ETmxZorderType.h"
#include "board/TzTmxTile.h"
#include "engine/core/Geometry.h"
#include "engine/tilemap/TileMapNode.h"

namespace perch {
class ImageView;
class Sprite;
class Widget;
}  // namespace perch

// The board: a TMX map with one tappable TzTmxTile over every cell, plus per cell a footprint
// mark, a diamond (the map's own background3 tile) and a barrier badge. It keeps no rules; the
// play screen drives it.
//
// Cells are DirctIndex (row 0 at the bottom); tags run 1 .. W x H row by row from the bottom
// left: tag = y * W + x + 1. The map file counts rows from the top, so a cell's tile in the
// file is at row H - 1 - y.
class TzTmxMap : public perch::TileMapNode {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kBarrierLayout = "ui/Node_Barrier.csb";
    static constexpr const char* kBarrierPanel = "Panel_Barrier";
    static constexpr const char* kBarrierCount = "Txt_Count";
    static constexpr const char* kTrackImage = "imgs/common/ui_common_1.png";
    static constexpr float kDiamondShrinkSeconds = 0.2f;
    static constexpr float kBarrierShrinkSeconds = 1.0f;

    // A blank tile's variant as the game draws it (through the rules' draws).
    using VariantDraw = std::function<int()>;

    // Null (one log line) when the file cannot be loaded, or lacks one of the layers
    // background2, background3 and background4 with a tile in every cell. The tiles built take
    // their blank variants from `drawVariant`, in tag order; without it, the first variant.
    static std::shared_ptr<TzTmxMap> createMap(const std::string& tmxFile,
                                               VariantDraw drawVariant = {});

    TzTmxMap();
    ~TzTmxMap() override;

    // Builds tiles, footprints, diamonds and barriers. createMap calls it; calling it again
    // rebuilds them from scratch.
    virtual void initTiles();
    // The layer named "background<n>", or null.
    virtual perch::TileLayerNode* getTmxLayer(ETmxZorderType n) const;
    // Every tile gets its own copy.
    virtual void setTileCallFunc(const TzTmxTile::TileFunc& func);

    // Null when no tile matches.
    virtual TzTmxTile* getTmxTileByTag(int tag) const;
    virtual TzTmxTile* getTmxTileByDirect(DirctIndex dirct) const;
    virtual int getTileCount() const { return static_cast<int>(tiles_.size()); }
    virtual perch::Size getMapTileSize() const { return getTileSize(); }
    virtual int getMapTileCountOnX() const { return static_cast<int>(getMapSize().width); }
    virtual int getMapTileCountOnY() const { return static_cast<int>(getMapSize().height); }

    // The footprint mark of the tile's cell.
    virtual void showTrack(TzTmxTile* tile);
    virtual void hideTrack(TzTmxTile* tile);
    // Every footprint mark at once (a fresh step), without a search per tile.
    void hideAllTracks();

    virtual void showDiamondByTag(int tag);
    // hasDiamond turns false at once; the diamond shrinks away for 0.2 s and then `done` runs.
    virtual void hideDiamondByTag(int tag, const Callback& done);
    // Shows the barrier with the tile's barrierCount, or hides it when the count is below 1.
    virtual void showBarrierByTag(int tag);
    // The barrier shrinks away about its centre for 1 s, then `done` runs. The tile's
    // barrierCount is left as it is.
    virtual void hideBarrierByTag(int tag, const Callback& done);

    // Back to a fresh board: every tile blank (the first variant) without a barrier, every mark,
    // diamond and barrier hidden (diamonds and barriers through their shrink).
    virtual void resetMap();
    // The same with each tile's blank variant given, in tag order (the rules draw them).
    void resetMap(const std::vector<int>& blankVariants);

    // In tag order (index tag - 1).
    const std::vector<std::shared_ptr<TzTmxTile>>& getTiles() const { return tiles_; }
    // The pieces drawn for a cell, for whoever needs to place effects on them; null when the
    // tag is off the board (or the barrier layout could not be loaded).
    perch::ImageView* getTrackByTag(int tag) const;
    perch::Sprite* getDiamondByTag(int tag) const;
    perch::Widget* getBarrierByTag(int tag) const;

private:
    // A running shrink and who waits for its end. A show on the same cell cuts it short, so a
    // diamond or barrier placed meanwhile is not hidden by an earlier removal.
    struct Shrink {
        bool running = false;
        std::vector<Callback> waiting;
    };

    bool hasBoardLayers(std::string& why) const;
    void clearBoard();
    // Index of a tag on the board, or -1.
    int indexOfTag(int tag) const;
    perch::Sprite* diamondSpriteAt(int index) const;
    void finishDiamondShrink(int index);
    void finishBarrierShrink(int index);
    static void setBarrierText(perch::Widget* barrier, int count);

    VariantDraw drawVariant_;
    std::vector<std::shared_ptr<TzTmxTile>> tiles_;
    // Whether every tile's tag is its place plus one, as last checked.
    mutable unsigned long tagsCheckedAt_ = ~0ul;
    mutable size_t tagsCheckedCount_ = 0;
    mutable bool tagsArePlaces_ = false;
    std::vector<std::shared_ptr<perch::ImageView>> tracks_;
    // The tiles' shape marks, drawn above the footprints.
    std::vector<std::shared_ptr<perch::ImageView>> marks_;
    std::vector<std::shared_ptr<perch::Widget>> barriers_;  // empty without a template
    std::vector<perch::Vec2> barrierHomes_;                 // where each barrier rests
    std::shared_ptr<perch::Widget> barrierLayout_;
    perch::Widget* barrierTemplate_ = nullptr;  // inside barrierLayout_
    std::vector<Shrink> diamondShrinks_;
    std::vector<Shrink> barrierShrinks_;
};
