// The content layer over a zip archive: entries found and read as from a folder, damage
// refused, and nothing outside the archive reached through it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipArchive.h"
#include "support/SettingsFixture.h"
#include "support/ZipWriter.h"

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;
using testing_support::zipOf;

// Drains the stream from its current position, not from its start, and closes it, so the caller
// must not touch rw afterwards.
std::string readStream(SDL_RWops* rw) {
    std::string out;
    char buf[7];  // small, so reads cross the buffer's end
    for (size_t n; (n = SDL_RWread(rw, buf, 1, sizeof buf)) > 0;) {
        out.append(buf, n);
    }
    SDL_RWclose(rw);
    return out;
}

// FileUtils is one shared instance, so the fixture saves its root and search paths before each
// test and puts them back after. Otherwise later tests would go on looking inside an archive in
// this test's temporary folder.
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
    // A long run of one byte packs to a small fraction of its size, so the size checks below can
    // only pass on the unpacked length.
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

    // An entry's full path is the archive's own path, a slash and the entry name, as if the zip
    // were a folder. The static FileUtils calls below take paths in this form.
    EXPECT_EQ(files.fullPathFor("a.txt"), zip + "/res/a.txt");
    EXPECT_EQ(files.readText("a.txt"), "from res");
    EXPECT_EQ(files.readText("both.txt"), "chinese") << "res_cn is searched first";
    EXPECT_EQ(files.readText("big.bin"), big);
    // Empty text is also what a failed read gives, so only ok tells the two apart. It starts false
    // so that the read has to set it.
    bool ok = false;
    EXPECT_EQ(perch::FileUtils::readFile(zip + "/res/empty.txt", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(perch::FileUtils::fileSize(zip + "/res/big.bin"), big.size());
    EXPECT_FALSE(files.isFileExist("res")) << "a folder entry is no file";
    EXPECT_FALSE(files.isFileExist("missing.txt"));

    SDL_RWops* rw = perch::FileUtils::openRW(files.fullPathFor("big.bin"));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), static_cast<Sint64>(big.size()));
    // Seeking 5 back from the end lands on 99995, which leaves exactly five bytes for readStream.
    EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_END), static_cast<Sint64>(big.size() - 5));
    EXPECT_EQ(readStream(rw), "xxxxx");
    EXPECT_EQ(readStream(perch::FileUtils::openRW(zip + "/res/a.txt")), "from res");
    EXPECT_EQ(perch::FileUtils::openRW(zip + "/res/missing.txt"), nullptr);

    // A folder inside the archive, as a phone's APK holds the content under assets/.
    ASSERT_TRUE(files.setContent(zip + "/res", &why)) << why;
    // The root is now the res folder itself, so the old search paths would look for res/res/a.txt.
    files.setSearchPaths({});
    EXPECT_EQ(files.readText("a.txt"), "from res");
}

TEST_F(ContentArchive, NothingOutsideTheArchiveIsReachedThroughIt) {
    const std::string zip = dir.file("content.zip");
    writeBytes(zip, zipOf({{"res/a.txt", "inside", true}, {"../escape.txt", "entry", false}}));
    // A real file next to the zip, so the refusals below cannot be put down to a missing file.
    writeBytes(dir.file("beside.txt"), "outside");
    auto& files = perch::FileUtils::instance();
    ASSERT_TRUE(files.setContent(zip));
    // Lookups go through the search paths: under res, "../../beside.txt" climbs out of res and
    // then out of the zip, to the real file beside it. "../escape.txt" is refused although an
    // entry has that very name.
    for (const std::string& path : {std::string("../beside.txt"), std::string("../../beside.txt"),
                                    std::string("../escape.txt"), dir.file("beside.txt")}) {
        EXPECT_EQ(files.fullPathFor(path), "") << path;
    }
    for (const std::string& full : {zip + "/res/../../beside.txt", zip + "/../escape.txt",
                                    zip + "/../beside.txt", dir.file("beside.txt")}) {
        EXPECT_FALSE(perch::FileUtils::isFile(full)) << full;
        // Starts true, so the failed read has to clear it.
        bool ok = true;
        EXPECT_EQ(perch::FileUtils::readFile(full, &ok), "") << full;
        EXPECT_FALSE(ok) << full;
        EXPECT_EQ(perch::FileUtils::openRW(full), nullptr) << full;
    }
    // Dot segments that stay inside are resolved by text alone: this becomes res/a.txt, though no
    // entry x exists.
    EXPECT_EQ(perch::FileUtils::readFile(zip + "/res/./x/../a.txt"), "inside");
}

TEST_F(ContentArchive, DamagedArchivesAndEntriesAreRefused) {
    const std::string good =
        zipOf({{"res/a.txt", "some text to pack", true}, {"res/b.txt", "stored text", false}});
    struct Case {
        const char* name;
        std::string bytes;
        // Whether the archive opens at all. Damage to an entry's data shows only when that entry
        // is read.
        bool opens;
    };
    std::string badCrc = good;
    // Flipping one bit turns the "s" into "r" and keeps the length, so only the checksum can tell.
    // The text can be found in the raw bytes because this entry is stored unpacked.
    badCrc[good.find("stored text")] ^= 1;
    // A deflated entry claiming 255 MiB from 20-odd bytes: refused before anything is allocated.
    std::string bomb = good;
    // The first central directory record belongs to res/a.txt, and its unpacked size sits 24 bytes
    // in.
    const size_t sizeField = good.find("PK\x01\x02") + 24;
    // Little-endian, these bytes read 0x0FFFFFFF, or 268435455.
    bomb.replace(sizeField, 4, std::string("\xff\xff\xff\x0f", 4));
    // An end record claiming a central directory of 4 GiB: refused without allocating it.
    std::string hugeDirectory = good;
    // The end record is the last 22 bytes, with the directory size at offset 12. The explicit
    // length 4 is needed because the first byte is zero and would otherwise end the string.
    hugeDirectory.replace(good.size() - 22 + 12, 4, std::string("\x00\xff\xff\xff", 4));
    std::string badInflate = good;
    // Skips the 30-byte local header and the 9 characters of "res/a.txt", then hits the third byte
    // of packed data.
    badInflate[30 + 9 + 2] ^= 0x55;
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"text", "not a zip at all, long enough to hold an end record", false},
        {"cut before the end record", good.substr(0, good.size() - 10), false},
        {"directory cut off", good.substr(good.find("PK\x01\x02")), false},
        {"directory larger than the file", hugeDirectory, false},
        {"stored bytes changed", badCrc, true},
        {"deflated bytes changed", badInflate, true},
        {"deflated entry claims far more than it holds", bomb, true},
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
        // Only one of the two entries is damaged in each case, so the check is that they do not
        // both read.
        EXPECT_FALSE(archive->read("res/a.txt") && archive->read("res/b.txt")) << c.name;
    }
    // The loop's last case left other bytes in this file, so the checksum case is written again.
    writeBytes(dir.file("damaged.zip"), badCrc);
    auto archive = perch::ZipArchive::open(dir.file("damaged.zip"));
    ASSERT_NE(archive, nullptr);
    std::string why;
    EXPECT_FALSE(archive->read("res/b.txt", &why));
    EXPECT_EQ(why, "checksum mismatch");
    // One bad entry does not spoil its neighbours.
    EXPECT_EQ(archive->read("res/a.txt"), "some text to pack");
}

}  // namespace
