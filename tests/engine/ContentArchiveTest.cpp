// The content layer over a zip archive: entries found and read as from a folder, damage
// refused, and nothing outside the archive reached through it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipArchive.h"
#include "support/SettingsFixture.h"

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

struct Entry {
    std::string name;
    std::string bytes;
    bool deflate = true;
};

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string rawDeflate(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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

// A zip as the packers write one: local headers and data, then the central directory.
std::string zipOf(const std::vector<Entry>& entries) {
    std::string body;
    std::string dir;
    for (const Entry& e : entries) {
        const std::string data = e.deflate ? rawDeflate(e.bytes) : e.bytes;
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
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
    put32(out, static_cast<uint32_t>(body.size()));
    put16(out, 0);
    return out;
}

std::string readStream(SDL_RWops* rw) {
    std::string out;
    char buf[7];  // small, so reads cross the buffer's end
    for (size_t n; (n = SDL_RWread(rw, buf, 1, sizeof buf)) > 0;) {
        out.append(buf, n);
    }
    SDL_RWclose(rw);
    return out;
}

class ContentArchive : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = perch::FileUtils::instance();
        savedRoot_ = files.getResourceRoot();
        savedPaths_ = files.getSearchPaths();
        files.setSearchPaths({"res_cn", "res"});
    }
    void TearDown() override {
        auto& files = perch::FileUtils::instance();
        files.setResourceRoot(savedRoot_);
        files.setSearchPaths(savedPaths_);
    }
    TempDir dir;

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(ContentArchive, EntriesAreFoundAndReadAsFromAFolder) {
    const std::string big(100000, 'x');
    const std::string zip = dir.file("content.zip");
    writeBytes(zip, zipOf({{"res/", "", false},
                           {"res/a.txt", "from res", true},
                           {"res/both.txt", "english", false},
                           {"res_cn/both.txt", "chinese", true},
                           {"res/big.bin", big, true},
                           {"res/empty.txt", "", false}}));
    auto& files = perch::FileUtils::instance();
    std::string why;
    ASSERT_TRUE(files.setContent(zip, &why)) << why;
    EXPECT_EQ(files.archivePath(), zip);

    EXPECT_EQ(files.fullPathFor("a.txt"), zip + "/res/a.txt");
    EXPECT_EQ(files.readText("a.txt"), "from res");
    EXPECT_EQ(files.readText("both.txt"), "chinese") << "res_cn is searched first";
    EXPECT_EQ(files.readText("big.bin"), big);
    bool ok = false;
    EXPECT_EQ(perch::FileUtils::readFile(zip + "/res/empty.txt", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(perch::FileUtils::fileSize(zip + "/res/big.bin"), big.size());
    EXPECT_FALSE(files.isFileExist("res")) << "a folder entry is no file";
    EXPECT_FALSE(files.isFileExist("missing.txt"));

    SDL_RWops* rw = perch::FileUtils::openRW(files.fullPathFor("big.bin"));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), static_cast<Sint64>(big.size()));
    EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_END), static_cast<Sint64>(big.size() - 5));
    EXPECT_EQ(readStream(rw), "xxxxx");
    EXPECT_EQ(readStream(perch::FileUtils::openRW(zip + "/res/a.txt")), "from res");
    EXPECT_EQ(perch::FileUtils::openRW(zip + "/res/missing.txt"), nullptr);

    // A folder inside the archive, as a phone's APK holds the content under assets/.
    ASSERT_TRUE(files.setContent(zip + "/res", &why)) << why;
    files.setSearchPaths({});
    EXPECT_EQ(files.readText("a.txt"), "from res");
}

TEST_F(ContentArchive, NothingOutsideTheArchiveIsReachedThroughIt) {
    const std::string zip = dir.file("content.zip");
    writeBytes(zip, zipOf({{"res/a.txt", "inside", true}, {"../escape.txt", "entry", false}}));
    writeBytes(dir.file("beside.txt"), "outside");
    auto& files = perch::FileUtils::instance();
    ASSERT_TRUE(files.setContent(zip));
    for (const std::string& path : {std::string("../beside.txt"), std::string("../../beside.txt"),
                                    std::string("../escape.txt"), dir.file("beside.txt")}) {
        EXPECT_EQ(files.fullPathFor(path), "") << path;
    }
    for (const std::string& full : {zip + "/res/../../beside.txt", zip + "/../escape.txt",
                                    zip + "/../beside.txt", dir.file("beside.txt")}) {
        EXPECT_FALSE(perch::FileUtils::isFile(full)) << full;
        bool ok = true;
        EXPECT_EQ(perch::FileUtils::readFile(full, &ok), "") << full;
        EXPECT_FALSE(ok) << full;
        EXPECT_EQ(perch::FileUtils::openRW(full), nullptr) << full;
    }
    EXPECT_EQ(perch::FileUtils::readFile(zip + "/res/./x/../a.txt"), "inside");
}

TEST_F(ContentArchive, DamagedArchivesAndEntriesAreRefused) {
    const std::string good =
        zipOf({{"res/a.txt", "some text to pack", true}, {"res/b.txt", "stored text", false}});
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    std::string badCrc = good;
    badCrc[good.find("stored text")] ^= 1;
    std::string badInflate = good;
    badInflate[30 + 9 + 2] ^= 0x55;
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"text", "not a zip at all, long enough to hold an end record", false},
        {"cut before the end record", good.substr(0, good.size() - 10), false},
        {"directory cut off", good.substr(good.find("PK\x01\x02")), false},
        {"stored bytes changed", badCrc, true},
        {"deflated bytes changed", badInflate, true},
    };
    auto& files = perch::FileUtils::instance();
    for (const Case& c : cases) {
        const std::string zip = dir.file("damaged.zip");
        writeBytes(zip, c.bytes);
        std::string why;
        auto archive = perch::ZipArchive::open(zip, &why);
        ASSERT_EQ(archive != nullptr, c.opens) << c.name << ": " << why;
        EXPECT_EQ(files.setContent(zip, &why), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_FALSE(why.empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(archive->read("res/a.txt") && archive->read("res/b.txt")) << c.name;
    }
    writeBytes(dir.file("damaged.zip"), badCrc);
    auto archive = perch::ZipArchive::open(dir.file("damaged.zip"));
    ASSERT_NE(archive, nullptr);
    std::string why;
    EXPECT_FALSE(archive->read("res/b.txt", &why));
    EXPECT_EQ(why, "checksum mismatch");
    EXPECT_EQ(archive->read("res/a.txt"), "some text to pack");
}

}  // namespace
