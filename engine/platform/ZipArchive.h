#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_RWops;

namespace perch {

// A read-only zip archive: the packed content of the desktop (build/content.zip) and the APK a
// phone installs, read by the same code. Stored and deflated entries are read; encrypted,
// multi-disk and zip64 archives are refused when opened.
class ZipArchive {
public:
    // Null, with the reason in `error`, when the file is not a zip we can read.
    static std::unique_ptr<ZipArchive> open(const std::string& path, std::string* error = nullptr);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return path_; }
    size_t entryCount() const { return entries_.size(); }
    bool contains(const std::string& name) const { return entries_.count(name) > 0; }
    std::vector<std::string> entryNames() const;
    // The entry's uncompressed size as the archive states it.
    std::optional<uint64_t> size(const std::string& name) const;
    // The whole entry, checked against its size and CRC; nullopt when it is missing or damaged
    // (the reason in `error`).
    std::optional<std::string> read(const std::string& name, std::string* error = nullptr) const;

    // Entries larger than this are refused rather than inflated into memory.
    static constexpr uint64_t kMaxEntryBytes = uint64_t{256} << 20;

private:
    struct Entry {
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t packed = 0;
        uint64_t size = 0;
        uint64_t localHeader = 0;
    };
    ZipArchive() = default;
    bool readAt(uint64_t offset, void* out, size_t bytes) const;

    std::string path_;
    SDL_RWops* file_ = nullptr;
    uint64_t fileSize_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace perch
