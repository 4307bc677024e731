#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// An 8-bit RGB or RGBA PNG decoded to RGBA, enough to look at the game's own screenshots.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA, row by row from the top
    std::string error;             // set when the file could not be read
};

Picture readPng(const std::string& path);

}  // namespace e2e
