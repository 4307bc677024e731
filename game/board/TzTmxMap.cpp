/*
 * Builds a tappable board over a tile map and runs the show and hide effects of its footprints,
 * diamonds and barriers. Loading checks the layers first and then lays out the pieces of each
 * cell, so the later lookups can rely on vectors filled in one pass. Callers name a cell by tag;
 * the tag leads to a tile, and from there to the cell's diamond or barrier and its shrink record.
 * A removal starts a timed action whose last step calls a finish method, which restores the
 * piece's resting state and then runs the waiting callbacks. A show during that time stops the
 * action and calls the same finish method itself.
 */
#include "board/TzTmxMap.h"

#include <cstdio>

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "util/GTools.h"

namespace {

// Marks the shrink a removal runs, so a show can cut it short.
constexpr int kShrinkActionTag = 0x7a5d;

// The buffer is ample: "background" takes 10 characters, an int at most 11, and the terminator 1,
// so 22 of 32 bytes.
std::string layerName(ETmxZorderType n) {
    char name[32];
    std::snprintf(name, sizeof name, "background%d", static_cast<int>(n));
    return name;
}

// Where the centre of a node's content sits in its parent's space.
perch::Vec2 centreInParent(const perch::Node& node) {
    const perch::Size& s = node.getContentSize();
    // Going through the node's transform takes its present anchor, position and scale into
    // account, so the result holds whichever anchor the node has. Callers use it before they
    // change the anchor.
    return node.nodeToParentTransform().apply({s.width * 0.5f, s.height * 0.5f});
}

// The first element whose tag matches, or -1. Boards are small; a scan keeps "first" exact
// even if a caller retags something.
template <typename T, typename TagOf>
int findIndex(const std::vector<std::shared_ptr<T>>& items, int tag, TagOf tagOf) {
    for (size_t i = 0; i < items.size(); ++i) {
        // Empty entries are skipped, so tagOf is only handed a real object.
        if (items[i] && tagOf(*items[i]) == tag) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

std::shared_ptr<TzTmxMap> TzTmxMap::createMap(const std::string& tmxFile, VariantDraw drawVariant) {
    auto map = std::make_shared<TzTmxMap>();
    // Must be set before initTiles, which draws a variant for each tile as it builds it.
    map->drawVariant_ = std::move(drawVariant);
    if (!map->initWithTmxFile(tmxFile)) {
        return nullptr;  // the map node has logged why
    }
    std::string why;
    // Checked before any tile is built, so a map that fails is dropped without a half-built board.
    if (!map->hasBoardLayers(why)) {
        perch::log("board %s: %s", tmxFile.c_str(), why.c_str());
        return nullptr;
    }
    map->initTiles();
    return map;
}

TzTmxMap::TzTmxMap() = default;
TzTmxMap::~TzTmxMap() = default;

bool TzTmxMap::hasBoardLayers(std::string& why) const {
    const int w = getMapTileCountOnX();
    const int h = getMapTileCountOnY();
    if (w < 1 || h < 1) {
        why = "the map has no cells";
        return false;
    }
    // Presence is enough for this layer: initTiles reads only its depth and hides it.
    if (getTmxLayer(ETmxZorderType_BACKGROUND2) == nullptr) {
        why = "no layer " + layerName(ETmxZorderType_BACKGROUND2);
        return false;
    }
    // Diamonds and barrier places come from these two, so every cell needs its tile.
    for (ETmxZorderType n : {ETmxZorderType_BACKGROUND3, ETmxZorderType_BACKGROUND4}) {
        const perch::TileLayerNode* layer = getTmxLayer(n);
        if (layer == nullptr) {
            why = "no layer " + layerName(n);
            return false;
        }
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                // Rows here are the map file's own, counted from the top, and the message reports
                // them that way. With 4 rows, row 0 in the log is the board's y = 3.
                if (layer->getTileAt(col, row) == nullptr) {
                    why = "layer " + layerName(n) + " has no tile at column " +
                          std::to_string(col) + ", row " + std::to_string(row);
                    return false;
                }
            }
        }
    }
    return true;
}

perch::TileLayerNode* TzTmxMap::getTmxLayer(ETmxZorderType n) const {
    return getLayer(layerName(n));
}

// Returns the map to its state before initTiles. Each piece is held both as a child of the map and
// in a vector, so it is removed from both. Diamonds belong to the map's own layer and stay, with
// their scale put back. Callbacks still waiting on a shrink are dropped without being run.
void TzTmxMap::clearBoard() {
    for (auto& tile : tiles_) {
        removeChild(tile.get());
    }
    for (auto& mark : tracks_) {
        removeChild(mark.get());
    }
    for (auto& mark : marks_) {
        removeChild(mark.get());
    }
    for (auto& barrier : barriers_) {
        removeChild(barrier.get());
    }
    tiles_.clear();
    tracks_.clear();
    marks_.clear();
    barriers_.clear();
    barrierHomes_.clear();
    // Shrinks still running on diamonds belong to the old board.
    if (perch::TileLayerNode* layer = getTmxLayer(ETmxZorderType_BACKGROUND3)) {
        for (const auto& child : layer->getChildren()) {
            // Left running, the action would end by calling finishDiamondShrink for this cell, and
            // would hide a diamond shown on the new board.
            child->stopActionByTag(kShrinkActionTag);
            child->setScale(1.0f);
        }
    }
    diamondShrinks_.clear();
    barrierShrinks_.clear();
}

void TzTmxMap::initTiles() {
    clearBoard();
    const int w = getMapTileCountOnX();
    const int h = getMapTileCountOnY();
    const perch::Size tileSize = getMapTileSize();

    perch::TileLayerNode* base = getTmxLayer(ETmxZorderType_BACKGROUND2);
    perch::TileLayerNode* diamonds = getTmxLayer(ETmxZorderType_BACKGROUND3);
    perch::TileLayerNode* spots = getTmxLayer(ETmxZorderType_BACKGROUND4);
    if (base == nullptr || diamonds == nullptr || spots == nullptr) {
        perch::log("board: the map lacks its background2, background3 or background4 layer");
        return;
    }
    base->setVisible(false);
    // A designer may have hidden it while editing; the diamonds live in it.
    diamonds->setVisible(true);
    // The new pieces become children of the map itself, not of these layers, so they borrow the
    // layers' depths to be drawn at the same level.
    const int tileZ = base->getLocalZOrder();
    const int trackZ = diamonds->getLocalZOrder();
    const int barrierZ = spots->getLocalZOrder();

    // The layout is kept in a member because barrierTemplate_ is a plain pointer into it and would
    // dangle once the layout was released.
    barrierLayout_ = perch::LayoutReader::load(kBarrierLayout);
    barrierTemplate_ = GTools::getInstance()->getWidget(barrierLayout_.get(), kBarrierPanel);
    if (barrierLayout_ && barrierTemplate_ == nullptr) {
        perch::log("board: %s has no %s", kBarrierLayout, kBarrierPanel);
    }

    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    tiles_.reserve(cells);
    tracks_.reserve(cells);
    marks_.reserve(cells);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Example for a board 5 wide and 4 high: x = 2, y = 1 gives tag 1 * 5 + 2 + 1 = 8 and
            // fileRow 4 - 1 - 1 = 2. With tiles of 100 by 100 the centre is (250, 150).
            const int tag = y * w + x + 1;
            const perch::Vec2 centre((static_cast<float>(x) + 0.5f) * tileSize.width,
                                     (static_cast<float>(y) + 0.5f) * tileSize.height);
            const int fileRow = h - 1 - y;

            auto tile = TzTmxTile::create(TzTmxTile::kBlankImage);
            if (!tile) {
                perch::log("board: cannot create the tile at (%d, %d)", x, y);
                // The cell then gets no footprint, shape mark or barrier either. Later tiles keep
                // the tags of their cells but sit one place earlier in tiles_, so getTmxTileByTag
                // falls back to its scan.
                continue;
            }
            tile->setTag(tag);
            tile->setTileTag(tag);
            tile->setPosition(centre);
            tile->setTilePos(centre);
            tile->setTileSize(tileSize);
            tile->setColorType(ETileColorType_BLANK, drawVariant_ ? drawVariant_() : 0);
            tile->setTileDirct({x, y});
            addChild(tile, tileZ);
            tile->setTouchEnabled(true);
            tiles_.push_back(tile);

            auto mark = perch::ImageView::create();
            mark->loadTexture(kTrackImage);
            addChild(mark, trackZ);
            mark->setVisible(false);
            // Footprints are tagged one below their tile, which getTrackByTag allows for when it
            // searches.
            mark->setTag(tag - 1);
            mark->setPosition(centre);
            tracks_.push_back(mark);

            // Same depth as the footprint but added after it, so drawn over it.
            auto shape = perch::ImageView::create();
            addChild(shape, trackZ);
            shape->setPosition(centre);
            tile->setMark(shape);
            marks_.push_back(shape);

            if (perch::Sprite* diamond = diamonds->getTileAt(x, fileRow)) {
                diamond->setVisible(false);
                // Anchored at its centre, so its shrink closes on the middle of the cell.
                const perch::Vec2 middle = centreInParent(*diamond);
                diamond->setAnchorPoint({0.5f, 0.5f});
                diamond->setPosition(middle);
            }
            // The cell's bottom left corner, used when the layer has no tile here to give the
            // place.
            perch::Vec2 home(static_cast<float>(x) * tileSize.width,
                             static_cast<float>(y) * tileSize.height);
            if (perch::Sprite* spot = spots->getTileAt(x, fileRow)) {
                spot->setVisible(false);
                // The spot's position is relative to its layer, while the barrier is a child of
                // the map, so the layer's own offset is added.
                home = spots->getPosition() + spot->getPosition();
            }

            if (barrierTemplate_ != nullptr) {
                auto barrier = barrierTemplate_->clone();
                // Sized as in its layout: a percent size would now be taken from the whole map.
                barrier->setContentSize(barrier->getContentSize());
                barrier->setTag(tag);
                barrier->setAnchorPoint({0.0f, 0.0f});
                barrier->setPosition(home);
                addChild(barrier, barrierZ);
                setBarrierText(barrier.get(), 1);
                barrier->setVisible(false);
                barriers_.push_back(barrier);
                barrierHomes_.push_back(home);
            }
        }
    }
    // Diamond records are indexed by cell, y * w + x, and exist even for a cell whose tile failed.
    // Barrier records are indexed by place in barriers_, so the two indexes must not be mixed.
    diamondShrinks_.assign(cells, Shrink{});
    barrierShrinks_.assign(barriers_.size(), Shrink{});
}

// Reaches only the tiles that exist now. Tiles made by a later initTiles do not have the function
// until this is called again.
void TzTmxMap::setTileCallFunc(const TzTmxTile::TileFunc& func) {
    for (auto& tile : tiles_) {
        tile->setTileFunc(func);
    }
}

TzTmxTile* TzTmxMap::getTmxTileByTag(int tag) const {
    // A board looks tiles up many times a move. While every tile still has the tag it was
    // made with (its place plus one; checked again after any retagging), the tag is its place.
    if (tagsCheckedAt_ != TzTmxTile::retagCount() || tagsCheckedCount_ != tiles_.size()) {
        tagsCheckedAt_ = TzTmxTile::retagCount();
        tagsCheckedCount_ = tiles_.size();
        tagsArePlaces_ = true;
        for (size_t i = 0; i < tiles_.size() && tagsArePlaces_; ++i) {
            tagsArePlaces_ = tiles_[i] && tiles_[i]->getTileTag() == static_cast<int>(i) + 1;
        }
    }
    if (tagsArePlaces_) {
        // With 20 tiles, tag 8 gives tiles_[7], while tags 0 and 21 give null.
        return tag >= 1 && static_cast<size_t>(tag) <= tiles_.size()
                   ? tiles_[static_cast<size_t>(tag - 1)].get()
                   : nullptr;
    }
    const int i = findIndex(tiles_, tag, [](const TzTmxTile& t) { return t.getTileTag(); });
    return i < 0 ? nullptr : tiles_[static_cast<size_t>(i)].get();
}

// Compares the stored cell rather than working out a tag, so a retagged tile is still found by
// where it lies.
TzTmxTile* TzTmxMap::getTmxTileByDirect(DirctIndex dirct) const {
    for (const auto& tile : tiles_) {
        if (tile->getTileDirct() == dirct) {
            return tile.get();
        }
    }
    return nullptr;
}

int TzTmxMap::indexOfTag(int tag) const {
    TzTmxTile* tile = getTmxTileByTag(tag);
    if (tile == nullptr) {
        return -1;
    }
    // Taken from the tile's cell and not from tag - 1, so a retagged tile still leads to the
    // diamond it lies over. The range check keeps the result below w * h, the length of
    // diamondShrinks_.
    const DirctIndex d = tile->getTileDirct();
    const int w = getMapTileCountOnX();
    const int h = getMapTileCountOnY();
    if (d.x < 0 || d.x >= w || d.y < 0 || d.y >= h) {
        return -1;
    }
    return d.y * w + d.x;
}

perch::Sprite* TzTmxMap::diamondSpriteAt(int index) const {
    const perch::TileLayerNode* layer = getTmxLayer(ETmxZorderType_BACKGROUND3);
    const int w = getMapTileCountOnX();
    const int h = getMapTileCountOnY();
    if (layer == nullptr || index < 0 || w < 1 || index >= w * h) {
        return nullptr;
    }
    // Undoes y * w + x: on a board 5 wide and 4 high, index 7 gives x = 2, y = 1, which is row 2
    // of the file.
    const int x = index % w;
    const int y = index / w;
    return layer->getTileAt(x, h - 1 - y);
}

perch::ImageView* TzTmxMap::getTrackByTag(int tag) const {
    const int i = findIndex(tracks_, tag - 1, [](const perch::ImageView& m) { return m.getTag(); });
    return i < 0 ? nullptr : tracks_[static_cast<size_t>(i)].get();
}

perch::Sprite* TzTmxMap::getDiamondByTag(int tag) const {
    return diamondSpriteAt(indexOfTag(tag));
}

perch::Widget* TzTmxMap::getBarrierByTag(int tag) const {
    const int i = findIndex(barriers_, tag, [](const perch::Widget& b) { return b.getTag(); });
    return i < 0 ? nullptr : barriers_[static_cast<size_t>(i)].get();
}

void TzTmxMap::showTrack(TzTmxTile* tile) {
    if (tile == nullptr) {
        return;
    }
    if (perch::ImageView* mark = getTrackByTag(tile->getTileTag())) {
        mark->setVisible(true);
    }
}

void TzTmxMap::hideTrack(TzTmxTile* tile) {
    if (tile == nullptr) {
        return;
    }
    if (perch::ImageView* mark = getTrackByTag(tile->getTileTag())) {
        mark->setVisible(false);
    }
}

void TzTmxMap::hideAllTracks() {
    for (const auto& mark : tracks_) {
        if (mark) {
            mark->setVisible(false);
        }
    }
}

void TzTmxMap::showDiamondByTag(int tag) {
    TzTmxTile* tile = getTmxTileByTag(tag);
    if (tile == nullptr) {
        return;
    }
    const int cell = indexOfTag(tag);
    if (perch::Sprite* diamond = diamondSpriteAt(cell)) {
        // A sprite was found, so the cell is a valid index here. The action is stopped first so
        // its end cannot hide the diamond again, and finishing restores full scale and runs the
        // callbacks that were waiting for the removal.
        if (diamondShrinks_[static_cast<size_t>(cell)].running) {
            diamond->stopActionByTag(kShrinkActionTag);
            finishDiamondShrink(cell);
        }
        // Comes after the finish, which hides the sprite.
        diamond->setVisible(true);
    }
    tile->setHasDiamond(true);
}

void TzTmxMap::hideDiamondByTag(int tag, const Callback& done) {
    TzTmxTile* tile = getTmxTileByTag(tag);
    if (tile == nullptr) {
        return;
    }
    // Set before the animation, so the tile's state is already right for code that reads it while
    // the diamond is still shrinking.
    tile->setHasDiamond(false);
    const int cell = indexOfTag(tag);
    perch::Sprite* diamond = diamondSpriteAt(cell);
    if (diamond == nullptr) {
        if (done) {
            done();  // nothing to animate, so the removal is over
        }
        return;
    }
    Shrink& shrink = diamondShrinks_[static_cast<size_t>(cell)];
    if (done) {
        // Queued before the running check, so a second removal during a shrink adds its callback
        // to the first one's list instead of starting another action.
        shrink.waiting.push_back(done);
    }
    if (shrink.running) {
        return;  // the shrink under way ends it for this caller too
    }
    shrink.running = true;
    // The action holds only a weak reference, so a pending shrink does not keep the map alive; if
    // the map is gone by then, the step does nothing.
    std::weak_ptr<TzTmxMap> weak = selfAs<TzTmxMap>();
    auto action = perch::Sequence::create({
        perch::ScaleTo::create(kDiamondShrinkSeconds, 0.01f),
        perch::Call::create([weak, cell] {
            if (auto map = weak.lock()) {
                map->finishDiamondShrink(cell);
            }
        }),
    });
    action->setTag(kShrinkActionTag);
    diamond->runAction(action);
}

void TzTmxMap::finishDiamondShrink(int index) {
    if (index < 0 || static_cast<size_t>(index) >= diamondShrinks_.size()) {
        return;
    }
    Shrink& shrink = diamondShrinks_[static_cast<size_t>(index)];
    shrink.running = false;
    if (perch::Sprite* diamond = diamondSpriteAt(index)) {
        // Hidden before the scale goes back to 1, and ready to appear at full size at the next
        // show.
        diamond->setVisible(false);
        diamond->setScale(1.0f);
    }
    // Taken out first: a callback may start another removal on this cell.
    std::vector<Callback> waiting = std::move(shrink.waiting);
    shrink.waiting.clear();
    // Works on the local list alone. A callback that rebuilds the board empties diamondShrinks_,
    // after which the shrink reference would no longer be valid.
    for (auto& cb : waiting) {
        cb();
    }
}

// A barrier without the count label is left as it is.
void TzTmxMap::setBarrierText(perch::Widget* barrier, int count) {
    perch::Widget* label = GTools::getInstance()->getWidget(barrier, kBarrierCount);
    if (label == nullptr) {
        return;
    }
    GTools::getInstance()->setWidgetText(label, std::to_string(count));
}

void TzTmxMap::showBarrierByTag(int tag) {
    TzTmxTile* tile = getTmxTileByTag(tag);
    const int i = findIndex(barriers_, tag, [](const perch::Widget& b) { return b.getTag(); });
    if (tile == nullptr || i < 0) {
        return;
    }
    perch::Widget* barrier = barriers_[static_cast<size_t>(i)].get();
    const int count = tile->getBarrierCount();
    // A shrink already under way is not stopped here; it runs to its end and calls its callbacks
    // then.
    if (count < 1) {
        barrier->setVisible(false);
        return;
    }
    // Finishing also returns the barrier to its home and corner anchor, which the shrink had
    // changed, so it reappears in the right place.
    if (barrierShrinks_[static_cast<size_t>(i)].running) {
        barrier->stopActionByTag(kShrinkActionTag);
        finishBarrierShrink(i);
    }
    barrier->setVisible(true);
    setBarrierText(barrier, count);
}

void TzTmxMap::hideBarrierByTag(int tag, const Callback& done) {
    TzTmxTile* tile = getTmxTileByTag(tag);
    const int i = findIndex(barriers_, tag, [](const perch::Widget& b) { return b.getTag(); });
    if (tile == nullptr || i < 0) {
        return;
    }
    perch::Widget* barrier = barriers_[static_cast<size_t>(i)].get();
    Shrink& shrink = barrierShrinks_[static_cast<size_t>(i)];
    if (done) {
        shrink.waiting.push_back(done);
    }
    if (shrink.running) {
        return;
    }
    shrink.running = true;
    // Shrinks about its centre without moving on screen.
    const perch::Vec2 middle = centreInParent(*barrier);
    barrier->setAnchorPoint({0.5f, 0.5f});
    barrier->setPosition(middle);
    std::weak_ptr<TzTmxMap> weak = selfAs<TzTmxMap>();
    auto action = perch::Sequence::create({
        perch::ScaleTo::create(kBarrierShrinkSeconds, 0.01f),
        perch::Call::create([weak, i] {
            if (auto map = weak.lock()) {
                map->finishBarrierShrink(i);
            }
        }),
    });
    action->setTag(kShrinkActionTag);
    barrier->runAction(action);
}

void TzTmxMap::finishBarrierShrink(int index) {
    if (index < 0 || static_cast<size_t>(index) >= barrierShrinks_.size()) {
        return;
    }
    Shrink& shrink = barrierShrinks_[static_cast<size_t>(index)];
    shrink.running = false;
    perch::Widget* barrier = barriers_[static_cast<size_t>(index)].get();
    barrier->setVisible(false);
    barrier->setScale(1.0f);
    // The anchor and the position go back together, because the stored home is the place of the
    // barrier's bottom left corner.
    barrier->setAnchorPoint({0.0f, 0.0f});
    barrier->setPosition(barrierHomes_[static_cast<size_t>(index)]);
    std::vector<Callback> waiting = std::move(shrink.waiting);
    shrink.waiting.clear();
    for (auto& cb : waiting) {
        cb();
    }
}

void TzTmxMap::resetMap() {
    resetMap(std::vector<int>{});
}

void TzTmxMap::resetMap(const std::vector<int>& blankVariants) {
    // A list shorter than the board is allowed: {2, 1} on three tiles gives variants 2, 1 and 0.
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const auto& tile = tiles_[i];
        tile->setColorType(ETileColorType_BLANK, i < blankVariants.size() ? blankVariants[i] : 0);
        tile->setBarrierCount(0);
        // Both removals start a shrink even for a piece that is already hidden. Visible pieces are
        // therefore still on screen when this returns, diamonds for 0.2 s and barriers for 1 s,
        // unless a show on the same cell ends the shrink sooner.
        hideBarrierByTag(tile->getTileTag(), nullptr);
        hideDiamondByTag(tile->getTileTag(), nullptr);
        hideTrack(tile.get());
    }
}
