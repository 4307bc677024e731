/*
 * Builds a zip archive in memory. Each entry goes into two buffers in step, header and data into
 * one and a directory record into the other; the end record then takes its sizes and offset from
 * the finished buffers. Sizes and offsets have 32 bits and the entry count 16, which bounds what
 * can be written.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

#include <cstdint>

namespace testing_support {
namespace {

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string rawDeflate(const std::string& in) {
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum, which zip data must not carry.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole result, so one Z_FINISH call is enough.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string zipOf(const std::vector<ZipEntry>& entries) {
    std::string body;
    std::string dir;
    for (const ZipEntry& e : entries) {
        const std::string data = e.deflate ? rawDeflate(e.bytes) : e.bytes;
        // The checksum covers the original bytes, even for a deflated entry.
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        // Taken before the header is appended: after a first, stored entry with a 1-byte name and
        // 5 bytes of data, the next offset is 30 + 1 + 5 = 36.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        const uint16_t method = e.deflate ? 8 : 0;
        put32(body, 0x04034b50);
        for (uint32_t v : {20u, 0u, uint32_t{method}, 0u, 0u}) {
            put16(body, v);
        }
        put32(body, crc);
        put32(body, static_cast<uint32_t>(data.size()));
        put32(body, static_cast<uint32_t>(e.bytes.size()));
        put16(body, static_cast<uint32_t>(e.name.size()));
        put16(body, 0);
        body += e.name + data;
        put32(dir, 0x02014b50);
        for (uint32_t v : {20u, 20u, 0u, uint32_t{method}, 0u, 0u}) {
            put16(dir, v);
        }
        put32(dir, crc);
        put32(dir, static_cast<uint32_t>(data.size()));
        put32(dir, static_cast<uint32_t>(e.bytes.size()));
        put16(dir, static_cast<uint32_t>(e.name.size()));
        for (int i = 0; i < 4; ++i) {
            put16(dir, 0);
        }
        put32(dir, 0);
        put32(dir, offset);
        dir += e.name;
    }
    std::string out = body + dir;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(dir.size()));
    // The directory directly follows the body, so the body's size is its offset.
    put32(out, static_cast<uint32_t>(body.size()));
    put16(out, 0);
    return out;
}

}  // namespace testing_support
