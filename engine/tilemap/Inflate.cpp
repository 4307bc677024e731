/*
 * Runs zlib over a whole buffer in memory with output space fixed in advance, then turns the way
 * the loop ended into a result or a message. The main output is filled first, and only when it is
 * full does the stream get one more byte of room, which separates a perfect fit from too much
 * data. What the verdict needs is copied out of the zlib state before inflateEnd releases it.
 */
#include "engine/tilemap/Inflate.h"

#include <zlib.h>

namespace perch {

bool inflateExact(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out,
                  std::string& error, size_t* consumed) {
    out.assign(expected, 0);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        error = "cannot start decompression";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(expected);
    uint8_t spare = 0;
    bool overflow = false;
    int ret = Z_OK;
    while (true) {
        ret = inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END || (ret != Z_OK && ret != Z_BUF_ERROR)) {
            break;
        }
        if (zs.avail_out != 0 || overflow) {
            break;  // input used up before the stream ended, or more output than the layer holds
        }
        // Full: one spare byte tells "exactly right" from "too much".
        zs.next_out = &spare;
        zs.avail_out = 1;
        overflow = true;
    }
    // With `expected` at 16, a stream of 16 bytes that was offered the spare leaves it unused and
    // gives 16 + (1 - 1) = 16; a longer one fills it and gives 17.
    const size_t produced = overflow ? expected + (1 - zs.avail_out) : expected - zs.avail_out;
    const uInt trailing = zs.avail_in;
    if (consumed != nullptr) {
        *consumed = in.size() - zs.avail_in;
    }
    const std::string detail = zs.msg != nullptr ? std::string(" (") + zs.msg + ")" : "";
    inflateEnd(&zs);
    if (produced > expected) {
        error = "decompressed data larger than the layer (" + std::to_string(expected) + " bytes)";
        return false;
    }
    if (ret == Z_STREAM_END) {
        if (trailing != 0) {
            error = "trailing bytes after the compressed data";
            return false;
        }
        out.resize(produced);  // short data: the caller reports the tile count
        return true;
    }
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
        error = "corrupt compressed data" + detail;
    } else if (ret == Z_MEM_ERROR) {
        error = "out of memory while decompressing";
    } else {
        error = "compressed data is truncated";
    }
    return false;
}

}  // namespace perch
