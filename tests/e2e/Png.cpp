/*
 * Decodes a PNG into one packed RGBA value per pixel so that tests can look at screenshots. It
 * reads the whole file, walks the chunks to collect the header and the compressed data, inflates
 * that in one go, then undoes the row filters from top to bottom. A failure returns early with the
 * error set and no pixels, though width and height may already be filled in, so check the error
 * first.
 */
#include "e2e/Png.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace e2e {
namespace {

// PNG integers are big-endian. Each byte is widened before its shift, so a top byte of 0x80 or
// more can't run into the sign bit of an int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 50, 60, 40 the
// estimate is 70, the distances are 20, 10 and 30, and the result is 60.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

}  // namespace

Picture readPng(const std::string& path) {
    Picture pic;
    std::ifstream in(path, std::ios::binary);
    const std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* d = reinterpret_cast<const unsigned char*>(f.data());
    // A file that can't be opened reads as empty and ends here too.
    if (f.size() < 8 || f.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        pic.error = "not a PNG";
        return pic;
    }
    int channels = 0;
    std::vector<unsigned char> packed;
    // The 12 bytes around a chunk's body are its length, type and checksum, 4 each.
    for (size_t at = 8; at + 12 <= f.size();) {
        const uint32_t len = be32(d + at);
        const std::string type = f.substr(at + 4, 4);
        if (at + 12 + len > f.size()) {
            pic.error = "chunk past the end";
            return pic;
        }
        const unsigned char* body = d + at + 8;
        if (type == "IHDR" && len >= 13) {
            pic.width = static_cast<int>(be32(body));
            pic.height = static_cast<int>(be32(body + 4));
            channels = body[9] == 6 ? 4 : (body[9] == 2 ? 3 : 0);
            if (body[8] != 8 || channels == 0 || body[12] != 0) {
                pic.error = "not 8-bit RGB(A) without interlace";
                return pic;
            }
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so the pieces are joined
            // before inflating.
            packed.insert(packed.end(), body, body + len);
        }
        at += 12 + len;
    }
    const size_t stride = static_cast<size_t>(pic.width) * channels;
    // Each row is preceded by a filter byte: 640 RGBA pixels take 2561 bytes.
    std::vector<unsigned char> raw((stride + 1) * pic.height);
    uLongf size = raw.size();
    // Without an IHDR, channels is still 0 and the data is refused here. The inflated size must
    // match exactly, as the loop below reads every byte.
    if (channels == 0 || uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK ||
        size != raw.size()) {
        pic.error = "bad image data";
        return pic;
    }
    std::vector<unsigned char> prev(stride, 0), row(stride);
    pic.pixels.reserve(static_cast<size_t>(pic.width) * pic.height);
    for (int y = 0; y < pic.height; ++y) {
        const unsigned char* line = raw.data() + y * (stride + 1);
        const int filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            // The left neighbour comes from row, already decoded in this pass, so what the swap
            // left there is never read. Outside the picture neighbours count as 0.
            const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= static_cast<size_t>(channels) ? prev[i - channels] : 0;
            const int pred = filter == 1   ? a
                             : filter == 2 ? b
                             : filter == 3 ? (a + b) / 2
                             : filter == 4 ? paeth(a, b, c)
                                           : 0;
            // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
            row[i] = static_cast<unsigned char>(line[1 + i] + pred);
        }
        for (int x = 0; x < pic.width; ++x) {
            const unsigned char* p = row.data() + x * channels;
            pic.pixels.push_back((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                 (uint32_t{p[2]} << 8) | (channels == 4 ? p[3] : 255u));
        }
        prev.swap(row);
    }
    return pic;
}

}  // namespace e2e
