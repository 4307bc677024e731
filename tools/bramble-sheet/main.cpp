// bramble-sheet OUT.png COLUMNS CELL_HEIGHT FONT.ttf TITLE IMAGE...
//
// Scales every image to CELL_HEIGHT pixels high (keeping its shape), lays them out COLUMNS to a
// row on a grey sheet with the file's name under each, a title on top, and writes OUT.png. A
// missing or unreadable image leaves a red cell, so a gap in the look book cannot go unseen.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pixels between cells and around the edge of the sheet; kLabel is the strip under each picture
// that holds its name.
constexpr int kGap = 16;
constexpr int kLabel = 26;

// Copying a cell copies only the pointer. The surface is freed once, in the drawing loop of main.
struct Cell {
    std::string name;
    SDL_Surface* image = nullptr;  // RGBA32, or null when it could not be read
};

// Drops the folders and the last extension: "a/b.c.png" gives "b.c".
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Centres the text in a span of w pixels from x. Text wider than the span starts at x and runs
// past its right end.
void drawText(SDL_Surface* sheet, TTF_Font* font, const std::string& text, int x, int y, int w,
              SDL_Color colour) {
    if (font == nullptr || text.empty()) {
        return;
    }
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (t == nullptr) {
        return;
    }
    SDL_Rect dst{x + std::max(0, (w - t->w) / 2), y, t->w, t->h};
    SDL_BlitSurface(t, nullptr, sheet, &dst);
    SDL_FreeSurface(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: bramble-sheet OUT.png COLUMNS CELL_HEIGHT FONT TITLE IMAGE...\n");
        return 2;
    }
    const std::string out = argv[1];
    // atoi gives 0 for text that is not a number, which becomes one column here and a height of 32
    // below.
    const int columns = std::max(1, std::atoi(argv[2]));
    const int cellH = std::clamp(std::atoi(argv[3]), 32, 4096);
    const std::string title = argv[5];
    // No SDL subsystem is started, so this runs without a display.
    if (SDL_Init(0) != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "bramble-sheet: %s\n", SDL_GetError());
        return 1;
    }
    // A font that cannot be opened stays null, and the sheet is then drawn without text.
    TTF_Font* font = TTF_OpenFont(argv[4], 18);
    TTF_Font* big = TTF_OpenFont(argv[4], 28);

    std::vector<Cell> cells;
    int cellW = 0;
    for (int i = 6; i < argc; ++i) {
        Cell c;
        c.name = baseName(argv[i]);
        if (SDL_Surface* raw = IMG_Load(argv[i])) {
            // A failed conversion leaves null too, so it counts as missing just like a failed
            // load.
            c.image = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
        if (c.image != nullptr) {
            // The widest scaled picture sets the width of every cell: 640 x 960 at a height of 480
            // is 640 * 480 / 960 = 320 wide.
            cellW = std::max(cellW, c.image->w * cellH / std::max(1, c.image->h));
        }
        cells.push_back(c);
    }
    // Keeps the red cells visible when no picture could be loaded.
    cellW = std::max(cellW, cellH / 2);
    const int n = static_cast<int>(cells.size());
    // Rounds up, so 7 pictures in 3 columns take (7 + 2) / 3 = 3 rows. With fewer pictures than
    // columns the sheet is only as wide as they need.
    const int rows = (n + columns - 1) / columns;
    const int cols = std::min(columns, n);
    const int top = 48;
    // With 3 columns of 320 the width is 16 + 3 * 336 = 1024; 3 rows of 480 give a height of 48 +
    // 3 * 522 + 16 = 1630.
    const int width = kGap + cols * (cellW + kGap);
    const int height = top + rows * (cellH + kLabel + kGap) + kGap;
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (sheet == nullptr) {
        std::fprintf(stderr, "bramble-sheet: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 58, 60, 66, 255));
    drawText(sheet, big, title, 0, 10, width, {240, 240, 240, 255});

    int missing = 0;
    for (int i = 0; i < n; ++i) {
        // Cells fill row by row: in that sheet, index 4 is column 1 of row 1, at x = 352 and y =
        // 570.
        const int x = kGap + (i % columns) * (cellW + kGap);
        const int y = top + (i / columns) * (cellH + kLabel + kGap);
        Cell& c = cells[static_cast<size_t>(i)];
        if (c.image == nullptr) {
            SDL_Rect r{x, y, cellW, cellH};
            SDL_FillRect(sheet, &r, SDL_MapRGBA(sheet->format, 200, 40, 40, 255));
            ++missing;
        } else {
            // The same formula as for cellW, so w cannot exceed it and the offset is never
            // negative.
            const int w = c.image->w * cellH / std::max(1, c.image->h);
            SDL_Rect dst{x + (cellW - w) / 2, y, w, cellH};
            // Copies the pixels with their own alpha instead of mixing them with the grey.
            SDL_SetSurfaceBlendMode(c.image, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(c.image, nullptr, sheet, &dst);
            SDL_FreeSurface(c.image);
        }
        drawText(sheet, font, c.name, x, y + cellH + 3, cellW, {220, 220, 220, 255});
    }
    // The result is kept so that everything is released before a failure is reported.
    const int rc = IMG_SavePNG(sheet, out.c_str());
    SDL_FreeSurface(sheet);
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
    if (big != nullptr) {
        TTF_CloseFont(big);
    }
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    if (rc != 0) {
        std::fprintf(stderr, "bramble-sheet: cannot write %s\n", out.c_str());
        return 1;
    }
    // The sheet has been written by now, but the exit status still tells a calling script about
    // the gaps.
    if (missing > 0) {
        std::fprintf(stderr, "bramble-sheet: %d picture(s) missing from %s\n", missing,
                     out.c_str());
        return 1;
    }
    return 0;
}
