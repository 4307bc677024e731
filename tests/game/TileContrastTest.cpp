// The tiles read without colour: the shipped pictures' faces stay apart in lightness and every
// shape mark stands out from its face. Measured on the PNGs the game draws, by WCAG contrast of
// relative luminance.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "board/TzTmxTile.h"

namespace {

const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res/";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The colour at (x, y) of a PNG, or black with a test failure when it cannot be read.
Rgb pixel(const std::string& image, int x, int y) {
    SDL_Surface* raw = IMG_Load((kRes + image).c_str());
    EXPECT_NE(raw, nullptr) << image;
    if (raw == nullptr) {
        return {};
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    const Rgb c{p[0], p[1], p[2]};
    SDL_FreeSurface(s);
    return c;
}

double luminance(Rgb c) {
    auto lin = [](int v) {
        const double f = v / 255.0;
        return f <= 0.04045 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A point of the face clear of the mark, the highlight and the lip; the middle of the mark.
Rgb face(ETileColorType c) {
    return pixel(TzTmxTile::imageFor(c), 40, 64);
}
Rgb mark(ETileColorType c) {
    return pixel(TzTmxTile::markImageFor(c), 40, 40);
}

}  // namespace

TEST(TileContrast, ColoursAreApartInLightnessAndMarksStandOut) {
    ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);
    // From light to dark: blank, 2, 1, 3; each step at least 1.6:1.
    const ETileColorType order[] = {ETileColorType_BLANK, ETileColorType_COLOR2,
                                    ETileColorType_COLOR1, ETileColorType_COLOR3};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        EXPECT_GE(contrast(face(order[i]), face(order[i + 1])), 1.6)
            << "colours " << order[i] << " and " << order[i + 1];
    }
    for (int c = 1; c <= 3; ++c) {
        const auto colour = static_cast<ETileColorType>(c);
        EXPECT_GE(contrast(mark(colour), face(colour)), 3.0) << "the mark of colour " << c;
    }
    EXPECT_EQ(TzTmxTile::markImageFor(ETileColorType_BLANK), nullptr);
}
