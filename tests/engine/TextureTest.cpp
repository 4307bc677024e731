#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "support/RenderFixture.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the chunk of that type starts (its length field) in a PNG.
size_t chunkAt(const std::string& png, const std::string& type) {
    return png.find(type) - 4;
}

class TextureTest : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        perch::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    void TearDown() override {
        perch::resetLogSink();
        RenderFixture::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (tempDir() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> lines;
};

// libpng loops for ever on a file cut inside an ancillary chunk such as tRNS (most of our art has
// one), so a damaged file must be refused before it is decoded.
TEST_F(TextureTest, DamagedPngsAreRefusedWithOneLogLine) {
    // The fault is a hang: end this test's process in seconds rather than at the suite's limit.
    alarm(30);
    const std::string sound =
        readAll(std::string(BRAMBLE_TEST_DATA) + "/textures/palette_trns.png");
    ASSERT_GT(sound.size(), 100u);
    const size_t trns = chunkAt(sound, "tRNS");
    const size_t idat = chunkAt(sound, "IDAT");
    const size_t iend = chunkAt(sound, "IEND");
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;  // part of the log line; null when the image loads
    };
    std::string flipped = sound;
    flipped[trns + 8] = static_cast<char>(flipped[trns + 8] ^ 0x40);
    std::string longChunk = sound;
    longChunk.replace(trns, 4, std::string("\xff\xff\xff\xf0", 4));
    const Case cases[] = {
        {"whole", sound, nullptr},
        {"bytes after the end chunk", sound + "trailing", nullptr},
        {"cut inside tRNS", sound.substr(0, trns + 8 + 20), "tRNS"},
        {"cut inside tRNS's CRC", sound.substr(0, idat - 2), "tRNS"},
        {"cut inside IDAT", sound.substr(0, idat + 30), "IDAT"},
        {"no end chunk", sound.substr(0, iend), "cut short"},
        {"signature only", sound.substr(0, 8), "cut short"},
        {"a flipped bit in tRNS", flipped, "CRC"},
        {"a chunk longer than the file", longChunk, "tRNS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const std::string path = write("img" + std::to_string(n++) + ".png", c.bytes);
        auto texture = perch::TextureCache::instance().get(path);
        if (c.why == nullptr) {
            ASSERT_NE(texture, nullptr);
            EXPECT_GT(texture->width(), 0);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(texture, nullptr);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
            // Asked again, as every new sprite does: refused without another line.
            EXPECT_EQ(perch::TextureCache::instance().get(path), nullptr);
            EXPECT_EQ(lines.size(), 1u);
        }
    }
    alarm(0);
}

// The check must not refuse any of the art we ship.
TEST_F(TextureTest, EveryShippedPngLoads) {
    namespace fs = std::filesystem;
    int count = 0;
    for (const char* folder : {"/res", "/res_cn"}) {
        const fs::path root = std::string(BRAMBLE_SOURCE_DIR) + folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".png") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            EXPECT_NE(perch::TextureCache::instance().get(entry.path().string()), nullptr);
            ++count;
        }
    }
    EXPECT_GT(count, 100);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
