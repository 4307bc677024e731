/*
 * Turns a colour value into what a board tile shows: its own picture and, through a weak pointer,
 * a separate mark node. setColorType is the central path, updating tileColor_, the texture and the
 * mark together; backBlank goes through it and adds a particle burst. Taps pass from the click
 * listener to whatever tileFunc_ holds at that moment. Tiles come from create, since the
 * constructor alone neither loads a picture nor listens for taps.
 */
#include "board/TzTmxTile.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"

namespace {

constexpr std::array<const char*, 4> kColorImages = {
    TzTmxTile::kBlankImage,
    "imgs/common/ui_common_3.png",
    "imgs/common/ui_common_4.png",
    "imgs/common/ui_common_5.png",
};

// The order must match kColorImages, because the same colour value indexes both.
constexpr std::array<const char*, 4> kMarkImages = {
    nullptr,
    "imgs/common/tile_glyph_1.png",
    "imgs/common/tile_glyph_2.png",
    "imgs/common/tile_glyph_3.png",
};

// Blank tiles may later get drawn variants; for now all three are the plain blank.
constexpr std::array<const char*, 3> kBlankVariants = {
    TzTmxTile::kBlankImage,
    TzTmxTile::kBlankImage,
    TzTmxTile::kBlankImage,
};

}  // namespace

std::shared_ptr<TzTmxTile> TzTmxTile::create(const std::string& file) {
    auto tile = std::make_shared<TzTmxTile>();
    if (!tile->initWithFile(file)) {
        return nullptr;
    }
    return tile;
}

TzTmxTile::TzTmxTile() = default;
TzTmxTile::~TzTmxTile() = default;

bool TzTmxTile::initWithFile(const std::string& file) {
    if (!ImageView::init()) {
        return false;
    }
    loadTexture(file);
    // The click fires on a release inside the tile; the function is read at tap time, so one
    // set after creation is used too.
    addClickEventListener([this](perch::Widget*) {
        if (tileFunc_) {
            TileFunc func = tileFunc_;  // the handler may replace it
            func(this);
        }
    });
    return true;
}

const char* TzTmxTile::imageFor(ETileColorType color) {
    const int i = static_cast<int>(color);
    // With four entries, 3 is the last value accepted; 4 or -1 gives null.
    if (i < 0 || i >= static_cast<int>(kColorImages.size())) {
        return nullptr;
    }
    return kColorImages[static_cast<size_t>(i)];
}

const char* TzTmxTile::markImageFor(ETileColorType color) {
    const int i = static_cast<int>(color);
    if (i < 0 || i >= static_cast<int>(kMarkImages.size())) {
        return nullptr;
    }
    return kMarkImages[static_cast<size_t>(i)];
}

void TzTmxTile::setMark(const std::shared_ptr<perch::ImageView>& mark) {
    mark_ = mark;
    refreshMark();
}

void TzTmxTile::refreshMark() {
    // The tile holds no ownership, so once the node is gone this does nothing.
    if (auto mark = mark_.lock()) {
        const char* image = markImageFor(tileColor_);
        if (image != nullptr) {
            mark->loadTexture(image);
        }
        // A blank only hides the node, which keeps its last picture until a colour loads another.
        mark->setVisible(image != nullptr);
    }
}

int TzTmxTile::blankVariantCount() {
    return static_cast<int>(kBlankVariants.size());
}

void TzTmxTile::setColorType(ETileColorType color) {
    setColorType(color, 0);
}

void TzTmxTile::setColorType(ETileColorType color, int blankVariant) {
    const char* image = imageFor(color);
    // A refused value leaves the old colour, picture and mark as they were.
    if (image == nullptr) {
        perch::log("tile %d: no look %d", tileTag_, static_cast<int>(color));
        return;
    }
    // Stored before refreshMark, which picks the mark from tileColor_.
    tileColor_ = color;
    loadTexture(image);
    refreshMark();
    // A variant outside the table, such as 3 of 3, keeps the plain blank loaded above.
    if (color == ETileColorType_BLANK && blankVariant >= 0 && blankVariant < blankVariantCount()) {
        loadTexture(kBlankVariants[static_cast<size_t>(blankVariant)]);
    }
}

void TzTmxTile::backBlank() {
    backBlank(0);
}

void TzTmxTile::backBlank(int blankVariant) {
    setColorType(ETileColorType_BLANK, blankVariant);
    if (auto burst = perch::ParticleSystem::create(kClearParticle)) {
        // Half the tile size is the centre, so setTileSize must have been called before.
        burst->setPosition(tileSize_.width * 0.5f, tileSize_.height * 0.5f);
        burst->setAutoRemoveOnFinish(true);
        addChild(burst);
    }
}
