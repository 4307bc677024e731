/*
 * Reads files out of a zip archive through one SDL file handle that stays open as long as the
 * object lives. open() finds the end record at the tail of the file, loads the central directory
 * it points to and indexes the entries in entries_, without reading their data. read() then looks
 * a name up, checks its claimed sizes, finds the data behind the local header, unpacks it and
 * compares the checksum. File reads go through readAt(), which seeks first, so entries can be read
 * in any order.
 */
#include "engine/platform/ZipArchive.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace perch {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// The fixed parts of each record; names, extra fields and comments follow them with lengths of
// their own.
constexpr size_t kEndBytes = 22;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// Zip numbers are little-endian: bytes 0x34 0x12 give 0x1234. Reading byte by byte works at any
// alignment and on any host.
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Negative window bits mean a bare deflate stream without a zlib header, as zip stores it. The
// caller must give out the expected size beforehand: a stream that would yield more or fewer bytes
// counts as a failure.
bool inflateRaw(const std::string& packed, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

ZipArchive::~ZipArchive() {
    if (file_ != nullptr) {
        SDL_RWclose(file_);
    }
}

bool ZipArchive::readAt(uint64_t offset, void* out, size_t bytes) const {
    // Compared by subtraction so a huge offset cannot wrap around. In a 100-byte file, 10 bytes at
    // offset 90 pass and 11 do not.
    if (offset > fileSize_ || bytes > fileSize_ - offset) {
        return false;
    }
    if (SDL_RWseek(file_, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) {
        return false;
    }
    return bytes == 0 || SDL_RWread(file_, out, 1, bytes) == bytes;
}

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, std::string* error) {
    std::unique_ptr<ZipArchive> zip(new ZipArchive());
    zip->path_ = path;
    zip->file_ = SDL_RWFromFile(path.c_str(), "rb");
    if (zip->file_ == nullptr) {
        setError(error, "cannot open " + path);
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(zip->file_);
    // Also catches the negative size SDL gives when it cannot tell.
    if (size < static_cast<Sint64>(kEndBytes)) {
        setError(error, path + " is not a zip archive");
        return nullptr;
    }
    zip->fileSize_ = static_cast<uint64_t>(size);

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const size_t tail = static_cast<size_t>(std::min<uint64_t>(zip->fileSize_, kEndBytes + 65535));
    std::vector<unsigned char> buf(tail);
    if (!zip->readAt(zip->fileSize_ - tail, buf.data(), tail)) {
        setError(error, "cannot read " + path);
        return nullptr;
    }
    const unsigned char* end = nullptr;
    // Searches backwards from the last possible place. With a tail of 100 bytes the first position
    // tried is 78, where 78 + 22 and an empty comment reach 100. The comment has to end exactly at
    // the file's end, which weeds out chance matches of the signature.
    for (size_t at = tail - kEndBytes + 1; at-- > 0;) {
        if (le32(&buf[at]) == kEndSignature && at + kEndBytes + le16(&buf[at + 20]) == tail) {
            end = &buf[at];
            break;
        }
    }
    if (end == nullptr) {
        setError(error, path + " is not a zip archive");
        return nullptr;
    }
    const uint16_t count = le16(end + 10);
    const uint32_t dirBytes = le32(end + 12);
    const uint32_t dirOffset = le32(end + 16);
    // All-ones values are how zip64 says the real number is stored elsewhere; differing counts or
    // a nonzero disk number mean a split archive.
    if (le16(end + 4) != 0 || le16(end + 6) != 0 || le16(end + 8) != count || count == 0xFFFF ||
        dirOffset == 0xFFFFFFFF) {
        setError(error, path + ": multi-disk or zip64 archives are not read");
        return nullptr;
    }
    // Checked before anything is allocated for it: a few bytes may claim gigabytes.
    if (uint64_t{dirOffset} + dirBytes > zip->fileSize_) {
        setError(error, path + ": the central directory lies outside the file");
        return nullptr;
    }
    std::vector<unsigned char> dir(dirBytes);
    if (!zip->readAt(dirOffset, dir.data(), dir.size())) {
        setError(error, path + ": the central directory lies outside the file");
        return nullptr;
    }
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // The offset never passes dir.size(), because the lengths are checked below before it
        // advances, so the subtraction cannot wrap.
        if (dir.size() - at < kCentralBytes || le32(&dir[at]) != kCentralSignature) {
            setError(error, path + ": damaged central directory");
            return nullptr;
        }
        const unsigned char* h = &dir[at];
        const size_t nameLen = le16(h + 28);
        const size_t extraLen = le16(h + 30);
        const size_t commentLen = le16(h + 32);
        if (dir.size() - at - kCentralBytes < nameLen + extraLen + commentLen) {
            setError(error, path + ": damaged central directory");
            return nullptr;
        }
        std::string name(reinterpret_cast<const char*>(h + kCentralBytes), nameLen);
        Entry e;
        const uint16_t flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc = le32(h + 16);
        e.packed = le32(h + 20);
        e.size = le32(h + 24);
        e.localHeader = le32(h + 42);
        // Advanced before the entry can be skipped, so continue lands on the next record.
        at += kCentralBytes + nameLen + extraLen + commentLen;
        if (e.packed == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.localHeader == 0xFFFFFFFF) {
            setError(error, path + ": zip64 entries are not read");
            return nullptr;
        }
        // Folders, encrypted entries and names with a NUL are never looked up.
        if (name.empty() || name.back() == '/' || (flags & 1u) != 0 ||
            name.find('\0') != std::string::npos) {
            continue;
        }
        zip->entries_.emplace(std::move(name), e);
    }
    return zip;
}

std::vector<std::string> ZipArchive::entryNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) {
        names.push_back(name);
    }
    return names;
}

std::optional<uint64_t> ZipArchive::size(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // The unpacked size as the directory claims it; read() may still refuse the entry.
    return it->second.size;
}

std::optional<std::string> ZipArchive::read(const std::string& name, std::string* error) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        setError(error, "not in " + path_);
        return std::nullopt;
    }
    const Entry& e = it->second;
    if (e.size > kMaxEntryBytes || e.packed > kMaxEntryBytes) {
        setError(error, "larger than we read");
        return std::nullopt;
    }
    if (e.method != kStored && e.method != kDeflated) {
        setError(error, "packed with method " + std::to_string(e.method) + ", not read");
        return std::nullopt;
    }
    // Nothing is allocated for what the file cannot hold, nor for more than deflate can give
    // from it (at most 1032 bytes a byte).
    if (e.packed > fileSize_ ||
        (e.method == kDeflated ? e.size > e.packed * 1032 + 64 : e.size != e.packed)) {
        // Ten deflated bytes may claim at most 10,384 unpacked; a stored entry must have equal
        // sizes.
        setError(error, "damaged entry");
        return std::nullopt;
    }
    unsigned char local[kLocalBytes];
    if (!readAt(e.localHeader, local, sizeof local) || le32(local) != kLocalSignature) {
        setError(error, "damaged entry header");
        return std::nullopt;
    }
    // Both lengths come from the local header because its extra field may differ from the
    // directory's. With the header at 0, an 8-byte name and no extra field, the data starts at 38.
    const uint64_t data = e.localHeader + kLocalBytes + le16(local + 26) + le16(local + 28);
    std::string packed(static_cast<size_t>(e.packed), '\0');
    if (!readAt(data, packed.data(), packed.size())) {
        setError(error, "cut short");
        return std::nullopt;
    }
    std::string out;
    if (e.method == kStored) {
        out = std::move(packed);
    } else {
        // Sized in full here because inflateRaw() fills the buffer without growing it.
        out.assign(static_cast<size_t>(e.size), '\0');
        if (!inflateRaw(packed, out)) {
            setError(error, "damaged compressed data");
            return std::nullopt;
        }
    }
    // Taken over the unpacked bytes for both methods, so damage that still inflates to the right
    // length can be noticed.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()),
                            static_cast<uInt>(out.size()));
    if (crc != e.crc) {
        setError(error, "checksum mismatch");
        return std::nullopt;
    }
    return out;
}

}  // namespace perch
