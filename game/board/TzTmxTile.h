#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/DirctIndex.h"
#include "board/ETileColorType.h"
#include "engine/core/Geometry.h"
#include "engine/ui/ImageView.h"

// Tiles are tagged 1 .. W x H, row by row from the bottom left, and 0 is no tile; the rules
// number the same cells from 0.
constexpr int cellOfTag(int tag) {
    return tag - 1;
}
constexpr int tagOfCell(int cell) {
    return cell + 1;
}

// One cell of the board: an image that shows blank or one of the three colours, knows its cell
// and tag, and reports taps. It carries the cell's diamond and barrier state; the map draws them.
class TzTmxTile : public perch::ImageView {
public:
    // Called with the tapped tile.
    using TileFunc = std::function<void(TzTmxTile*)>;

    static constexpr const char* kBlankImage = "imgs/common/ui_common_2.png";
    static constexpr const char* kClearParticle = "particle/particle_1.plist";

    // Null when initialisation fails.
    static std::shared_ptr<TzTmxTile> create(const std::string& file);

    TzTmxTile();
    ~TzTmxTile() override;

    // Loads the image and listens for taps, which go to tileFunc while one is set. A missing
    // image leaves the tile without a picture (the texture cache logs it) but still working.
    virtual bool initWithFile(const std::string& file);

    virtual int getTileTag() const { return tileTag_; }
    virtual void setTileTag(int tag) {
        tileTag_ = tag;
        ++retagCount_;
    }
    // The rules' number of the tile's cell.
    int getCell() const { return cellOfTag(getTileTag()); }
    // Bumped by every setTileTag, so a board knows when its tags may have changed.
    static unsigned long retagCount() { return retagCount_; }
    // The cell centre in map coordinates.
    virtual perch::Vec2 getTilePos() const { return tilePos_; }
    virtual void setTilePos(const perch::Vec2& pos) { tilePos_ = pos; }
    virtual ETileColorType getTileColor() const { return tileColor_; }
    virtual void setTileColor(ETileColorType color) { tileColor_ = color; }
    // The map's tile size.
    virtual perch::Size getTileSize() const { return tileSize_; }
    virtual void setTileSize(const perch::Size& size) { tileSize_ = size; }
    virtual DirctIndex getTileDirct() const { return tileDirct_; }
    virtual void setTileDirct(DirctIndex dirct) { tileDirct_ = dirct; }
    virtual const TileFunc& getTileFunc() const { return tileFunc_; }
    virtual void setTileFunc(const TileFunc& func) { tileFunc_ = func; }
    virtual bool getHasDiamond() const { return hasDiamond_; }
    virtual void setHasDiamond(bool has) { hasDiamond_ = has; }
    // Hits the barrier on this cell still needs; 0 or less means no barrier.
    virtual int getBarrierCount() const { return barrierCount_; }
    virtual void setBarrierCount(int count) { barrierCount_ = count; }

    // Sets the look and its image, a blank in the variant chosen by the caller (the game draws
    // it through the rules), so nothing is drawn here. A value outside the four looks is refused
    // with a log line.
    void setColorType(ETileColorType color, int blankVariant);
    // The same, a blank in the first variant.
    void setColorType(ETileColorType color);
    // Blank again after an elimination, with a small burst at the tile's centre.
    void backBlank();
    void backBlank(int blankVariant);
    // How many blank variants there are to choose from.
    static int blankVariantCount();

    // The image of each look, indexed by ETileColorType.
    static const char* imageFor(ETileColorType color);
    // The shape mark of a colour (circle, triangle, star); null for blank.
    static const char* markImageFor(ETileColorType color);

    // The node that shows this tile's shape mark. The map owns it and draws it above the
    // footprints, so a footprint never covers the mark; the tile keeps it in step with its
    // colour.
    void setMark(const std::shared_ptr<perch::ImageView>& mark);
    perch::ImageView* getMark() const { return mark_.lock().get(); }

private:
    int tileTag_ = 0;
    static inline unsigned long retagCount_ = 0;
    perch::Vec2 tilePos_;
    ETileColorType tileColor_ = ETileColorType_BLANK;
    perch::Size tileSize_;
    DirctIndex tileDirct_;
    TileFunc tileFunc_;
    bool hasDiamond_ = false;
    int barrierCount_ = 0;
    std::weak_ptr<perch::ImageView> mark_;

    // Shows the mark of the tile's colour on the mark node, or hides it for a blank.
    void refreshMark();
};
