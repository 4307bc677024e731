/*
 * Tests map loading at three depths: the reader that turns map text into a TmxMap, the node that
 * turns a map into sprites, and the command-line tool that prints one JSON line per file. The good
 * maps are encodings of the same 5 x 3 content, so one set of expected cells serves the reader,
 * the node and the tool tests. The node tests share process-wide singletons (search paths, texture
 * cache, log sink), which their fixture sets up and puts back. Malformed and damaged input must
 * end in an error message, a null node or an exit code. Many checks are ASSERTs because the lines
 * after them dereference what was just checked.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/tilemap/Inflate.h"
#include "engine/tilemap/TileMapNode.h"
#include "engine/tilemap/TmxMap.h"
#include "support/StageFixture.h"

using perch::TmxCell;
using perch::TmxMap;
using perch::TmxResult;

namespace {

// Ends in a slash, so file names are appended directly. It is also the base folder for maps parsed
// from memory and the search path of the node tests.
const std::string kDir = std::string(BRAMBLE_TEST_DATA) + "/tmx/";

// What make_maps.py writes into every good map: 5 x 3 cells, row by row from the top.
constexpr uint32_t H = perch::kTmxFlipHorizontal;
constexpr uint32_t V = perch::kTmxFlipVertical;
constexpr uint32_t D = perch::kTmxFlipDiagonal;
// Cell (col, row) is at index row * 5 + col: (2, 1) is index 7 and holds gid 8. Gids 1 to 8 belong
// to the first tileset, 9 to 14 to the second. No cell is empty, which is why the node tests can
// expect a sprite at every position of this layer.
const std::vector<uint32_t> kGround = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7};
// Four cells are filled: gid 9, the second tileset's first tile, at (0, 0); 14 flipped
// horizontally at (4, 0); 3 flipped vertically and diagonally at (2, 1); and 8 in the last cell.
// Changing these also breaks the node's child count and the tool's "tiles" and "firstgid" values.
const std::vector<uint32_t> kDecor = {9, 0, 0, 0, 14 | H, 0, 0, 3 | V | D, 0, 0, 0, 0, 0, 0, 8};
// The single tile is at index 11, which is column 1 of row 2.
const std::vector<uint32_t> kHidden = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};

// Joins gid and flip bits again, so one vector comparison catches a wrong tile as well as a lost
// or misplaced flip.
std::vector<uint32_t> rawGids(const perch::TmxLayer& layer) {
    std::vector<uint32_t> out;
    for (const TmxCell& c : layer.cells) {
        out.push_back(c.rawGid());
    }
    return out;
}

// Opened in binary so that byte offsets match the file. A file that can't be opened gives an empty
// string, which the caller has to check.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "bad_zlib_truncated.tmx" -> "BadZlibTruncated", for test names.
std::string caseName(const std::string& file) {
    // Test names in a parameterized suite must be unique and free of punctuation such as dots, so
    // the extension is cut off and underscores become capitals. Two files that differ only in
    // underscores or extension would collide.
    std::string out;
    bool upper = true;
    for (char ch : file.substr(0, file.rfind('.'))) {
        if (ch == '_') {
            upper = true;
            continue;
        }
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
        // first.
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    return out;
}

// --- the reader ---------------------------------------------------------------------------

struct GoodCase {
    // The encoding and compression are what the reader must report for the layers, not hints given
    // to it. Compression is the empty string for layers that use none.
    const char* file;
    const char* encoding;
    const char* compression;
};

// Holds no state; it only ties the parameter type to the suite name.
class TmxGoodMaps : public ::testing::TestWithParam<GoodCase> {};

TEST_P(TmxGoodMaps, ReadTheSameMap) {
    const GoodCase& c = GetParam();
    const TmxResult r = TmxMap::loadFile(kDir + c.file);
    // Stops here on failure, since the next line dereferences the map; the reader's own message is
    // printed as the reason.
    ASSERT_TRUE(r) << r.error;
    const TmxMap& m = *r.map;
    EXPECT_EQ(m.orientation, "orthogonal");
    EXPECT_EQ(m.width, 5);
    EXPECT_EQ(m.height, 3);
    EXPECT_EQ(m.tileWidth, 8);
    EXPECT_EQ(m.tileHeight, 8);
    EXPECT_EQ(m.properties.get("level"), "1");
    ASSERT_NE(m.properties.find("level"), nullptr);
    EXPECT_EQ(m.properties.find("level")->type, "int");
    EXPECT_EQ(m.properties.get("note"), "two\nlines");
    // A property that is missing yields the caller's fallback rather than an error.
    EXPECT_EQ(m.properties.get("absent", "fallback"), "fallback");

    ASSERT_EQ(m.tilesets.size(), 2u);
    const perch::TmxTileset& tiles = m.tilesets[0];
    // First gid 1 and 8 tiles cover gids 1 to 8, so the next tileset starts at 9 and, with 6
    // tiles, ends at 14.
    EXPECT_EQ(tiles.firstGid, 1u);
    EXPECT_EQ(tiles.name, "tiles");
    EXPECT_EQ(tiles.tileCount, 8);
    EXPECT_EQ(tiles.columns, 4);
    EXPECT_EQ(tiles.tileWidth, 8);
    EXPECT_EQ(tiles.imageWidth, 32);
    EXPECT_EQ(tiles.imageHeight, 16);
    EXPECT_EQ(tiles.properties.get("kind"), "ground");
    // Compared in normal form because the external tileset names its image as "../tiles.png" from
    // the tilesets folder: the joined path may be spelled differently and still mean the same
    // file.
    EXPECT_EQ(std::filesystem::path(tiles.imagePath).lexically_normal(),
              std::filesystem::path(kDir + "tiles.png").lexically_normal());
    const perch::TmxTileset& spaced = m.tilesets[1];
    EXPECT_EQ(spaced.firstGid, 9u);
    EXPECT_EQ(spaced.name, "spaced");
    EXPECT_EQ(spaced.tileCount, 6);
    EXPECT_EQ(spaced.margin, 2);
    EXPECT_EQ(spaced.spacing, 1);
    // The second tileset is embedded in the map in every case here, so it has no source file. The
    // first one's source is not checked, as it differs in the external map.
    EXPECT_EQ(spaced.source, "");
    EXPECT_EQ(std::filesystem::path(spaced.imagePath).filename(), "spaced.png");

    // Object groups, image layers and groups (with what they hold) are passed over.
    ASSERT_EQ(m.layers.size(), 3u);
    EXPECT_EQ(m.layers[0].name, "background2");
    EXPECT_EQ(m.layers[1].name, "background3");
    EXPECT_EQ(m.layers[2].name, "hidden");
    EXPECT_EQ(m.findLayer("nested"), nullptr);
    EXPECT_EQ(m.findLayer("spawns"), nullptr);
    EXPECT_EQ(rawGids(m.layers[0]), kGround);
    EXPECT_EQ(rawGids(m.layers[1]), kDecor);
    EXPECT_EQ(rawGids(m.layers[2]), kHidden);
    // These values hold for every layer, so a map file used here must store all its layers with
    // the same encoding and compression.
    for (const perch::TmxLayer& l : m.layers) {
        EXPECT_EQ(l.width, 5);
        EXPECT_EQ(l.height, 3);
        EXPECT_EQ(l.encoding, c.encoding);
        EXPECT_EQ(l.compression, c.compression);
    }
    EXPECT_EQ(m.layers[0].properties.get("base"), "true");
    EXPECT_FLOAT_EQ(m.layers[1].opacity, 0.5f);
    EXPECT_TRUE(m.layers[1].visible);
    EXPECT_FALSE(m.layers[2].visible);

    // The flip bits are kept apart from the gid.
    const TmxCell* flipped = m.layers[1].cellAt(4, 0);
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->gid, 14u);
    EXPECT_TRUE(flipped->flippedHorizontally());
    EXPECT_FALSE(flipped->flippedVertically());
    const TmxCell* turned = m.layers[1].cellAt(2, 1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->gid, 3u);
    EXPECT_EQ(turned->flips, V | D);
    // With a plain index of row * 5 + col, (5, 0) would land on cell (0, 1), so being inside the
    // vector isn't enough: each axis needs its own range check.
    EXPECT_EQ(m.layers[1].cellAt(5, 0), nullptr);
    EXPECT_EQ(m.layers[1].cellAt(0, -1), nullptr);
}

// A new encoding is covered by adding a file with the same map content and one line here. The
// external map repeats base64 with zlib but keeps its first tileset in a separate file.
INSTANTIATE_TEST_SUITE_P(Encodings, TmxGoodMaps,
                         ::testing::Values(GoodCase{"good_csv.tmx", "csv", ""},
                                           GoodCase{"good_base64.tmx", "base64", ""},
                                           GoodCase{"good_zlib.tmx", "base64", "zlib"},
                                           GoodCase{"good_gzip.tmx", "base64", "gzip"},
                                           GoodCase{"good_xml.tmx", "xml", ""},
                                           GoodCase{"good_external.tmx", "base64", "zlib"},
                                           GoodCase{"saved_by_tiled.tmx", "base64", "zlib"}),
                         [](const auto& info) { return caseName(info.param.file); });

TEST(TmxReader, ExternalTilesetResolvesItsImageFromItsOwnFolder) {
    const TmxResult r = TmxMap::loadFile(kDir + "good_external.tmx");
    ASSERT_TRUE(r) << r.error;
    const perch::TmxTileset& ts = r.map->tilesets[0];
    // The source stays as the map wrote it, relative to the map, while the image source stays
    // relative to the tileset file. Only imagePath is resolved.
    EXPECT_EQ(ts.source, "tilesets/tiles.tsx");
    EXPECT_EQ(ts.imageSource, "../tiles.png");
    // Asks the file system whether both paths reach the same file, so the spelling of the resolved
    // path doesn't matter.
    EXPECT_TRUE(std::filesystem::equivalent(ts.imagePath, kDir + "tiles.png"));
}

TEST(TmxReader, TilesetLookupAndTextureRects) {
    const TmxResult r = TmxMap::loadFile(kDir + "good_csv.tmx");
    ASSERT_TRUE(r) << r.error;
    const TmxMap& m = *r.map;
    // Gid 0 marks an empty cell and belongs to no tileset. The checks that follow take the first
    // and last gid of both ranges, where an off-by-one would show.
    EXPECT_EQ(m.tilesetFor(0), nullptr);
    EXPECT_EQ(m.tilesetFor(1), &m.tilesets[0]);
    EXPECT_EQ(m.tilesetFor(8), &m.tilesets[0]);
    EXPECT_EQ(m.tilesetFor(9), &m.tilesets[1]);
    EXPECT_EQ(m.tilesetFor(14), &m.tilesets[1]);
    EXPECT_EQ(m.tilesetFor(15), nullptr);
    // With the flip bit still set the number is far above 14, so a caller must strip the flips
    // before looking up a tileset.
    EXPECT_EQ(m.tilesetFor(14 | H), nullptr) << "lookups take masked gids";

    const perch::TmxTileset& tiles = m.tilesets[0];
    // The tile's place comes from its local id, gid - firstGid, in rows of 4 columns: gid 5 is
    // local 4, so column 0 of row 1, at (0, 8).
    EXPECT_EQ(tiles.tileRect(1), perch::Rect(0, 0, 8, 8));
    EXPECT_EQ(tiles.tileRect(4), perch::Rect(24, 0, 8, 8));
    EXPECT_EQ(tiles.tileRect(5), perch::Rect(0, 8, 8, 8));
    // Margin 2 and spacing 1: tiles start at 2 and step by 9.
    const perch::TmxTileset& spaced = m.tilesets[1];
    // Three columns fit the 30 pixel wide image: 2 + 8 + 1 + 8 + 1 + 8 + 2. Gid 13 is local 4, so
    // column 1 of row 1: x = 2 + 1 * 9 = 11 and y = 2 + 1 * 9 = 11. Gid 15 is one past the last
    // tile and gives an empty rectangle.
    EXPECT_EQ(spaced.tileRect(9), perch::Rect(2, 2, 8, 8));
    EXPECT_EQ(spaced.tileRect(10), perch::Rect(11, 2, 8, 8));
    EXPECT_EQ(spaced.tileRect(13), perch::Rect(11, 11, 8, 8));
    EXPECT_EQ(spaced.tileRect(14), perch::Rect(20, 11, 8, 8));
    EXPECT_EQ(spaced.tileRect(15), perch::Rect());
}

// Older Tiled versions write neither the image's size nor the counts: the image gives them.
TEST(TmxReader, ATilesetImageWithoutASizeIsMeasuredFromTheImage) {
    const TmxResult r = TmxMap::loadFile(kDir + "old_no_sizes.tmx");
    ASSERT_TRUE(r) << r.error;
    const perch::TmxTileset& ts = r.map->tilesets.at(0);
    EXPECT_FALSE(ts.isCollection());
    // From the measured 32 x 16 and tiles of 8 x 8 follow 32 / 8 = 4 columns and 16 / 8 = 2 rows,
    // so 8 tiles. Gid 6 is then local 5, column 1 of row 1.
    EXPECT_EQ(ts.imageWidth, 32);
    EXPECT_EQ(ts.imageHeight, 16);
    EXPECT_EQ(ts.columns, 4);
    EXPECT_EQ(ts.tileCount, 8);
    EXPECT_EQ(ts.tileRect(6), perch::Rect(8, 8, 8, 8));
    EXPECT_EQ(r.map->layers.at(0).cells.size(), 15u);
}

// An image collection: each tile its own image of its own size; ids may have gaps.
TEST(TmxReader, AnImageCollectionGivesEachTileItsOwnImage) {
    // The same collection is checked embedded in the map and in a tileset file of its own; both
    // must give the same result.
    for (const char* file : {"collection.tmx", "collection_external.tmx"}) {
        SCOPED_TRACE(file);
        const TmxResult r = TmxMap::loadFile(kDir + file);
        ASSERT_TRUE(r) << r.error;
        const TmxMap& m = *r.map;
        ASSERT_EQ(m.tilesets.size(), 2u);
        const perch::TmxTileset& props = m.tilesets[1];
        EXPECT_TRUE(props.isCollection());
        EXPECT_EQ(props.firstGid, 9u);
        // tileCount counts the images, gidSpan the range of gids they are spread over. Local ids
        // 0, 2 and 5 make 3 tiles, but the span runs up to the highest id: 5 + 1 = 6.
        EXPECT_EQ(props.tileCount, 3);
        EXPECT_EQ(props.gidSpan(), 6u);
        ASSERT_EQ(props.images.size(), 3u);
        // The gids are the first gid 9 plus the ids 0, 2 and 5. Each rectangle starts at (0, 0)
        // because the tile is its whole image.
        const std::pair<uint32_t, perch::Rect> tiles[] = {{9, perch::Rect(0, 0, 8, 8)},
                                                          {11, perch::Rect(0, 0, 16, 24)},
                                                          {14, perch::Rect(0, 0, 8, 16)}};
        for (const auto& [gid, rect] : tiles) {
            EXPECT_EQ(m.tilesetFor(gid), &props) << gid;
            EXPECT_EQ(props.tileRect(gid), rect) << gid;
            ASSERT_NE(props.imageFor(gid), nullptr);
            EXPECT_TRUE(std::filesystem::is_regular_file(props.imageFor(gid)->imagePath));
        }
        // 10, 12 and 13 lie inside the span but have no image; 15 is the first gid behind it. A
        // lookup that only compared against the range would wrongly accept the first three.
        for (uint32_t gap : {10u, 12u, 13u, 15u}) {
            EXPECT_EQ(m.tilesetFor(gap), nullptr) << gap;
            EXPECT_EQ(props.tileRect(gap), perch::Rect()) << gap;
        }
        EXPECT_TRUE(
            std::filesystem::equivalent(props.imageFor(11)->imagePath, kDir + "props/tree.png"));
        // Flips work for collection tiles as they do for tiles cut from one image.
        EXPECT_EQ(m.findLayer("props")->cellAt(4, 1)->flips, H);
    }
}

TEST(TmxReader, EveryFlipBitIsMaskedIncludingTheHexagonalOne) {
    const TmxResult r = TmxMap::loadFile(kDir + "flips.tmx");
    ASSERT_TRUE(r) << r.error;
    const perch::TmxLayer& l = r.map->layers.at(0);
    ASSERT_EQ(l.cells.size(), 9u);
    // The order must match the cells of flips.tmx from left to right. All nine cells hold gid 1,
    // so a flip bit that leaked into the gid would show up as some other number.
    const uint32_t expected[9] = {
        0, H, V, H | V, D, D | H, D | V, D | H | V, perch::kTmxRotateHex120};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(l.cells[i].gid, 1u) << i;
        EXPECT_EQ(l.cells[i].flips, expected[i]) << i;
    }
}

struct BadCase {
    // Appended to the data folder, and also turned into the test's name.
    const char* file;
    const char* fragment;  // part of the message, so it fails for the right reason
};

// An empty fixture, needed only to carry the parameter type.
class TmxBadMaps : public ::testing::TestWithParam<BadCase> {};

TEST_P(TmxBadMaps, AreRefusedWithAMessage) {
    const BadCase& c = GetParam();
    const TmxResult r = TmxMap::loadFile(kDir + c.file);
    EXPECT_FALSE(r);
    // A refused map hands out nothing, not even the part that was read before the fault.
    EXPECT_FALSE(r.map.has_value());
    EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
}

// The expected count of 15 is the 5 x 3 layer size. Column and row in the gid messages count from
// zero, so "column 4, row 2" is the last cell. The flipped variant expects plain "gid 99": the
// message must show the number without its flip bits. Rewording a reader message means updating
// its fragment here.
INSTANTIATE_TEST_SUITE_P(
    Malformed, TmxBadMaps,
    ::testing::Values(
        BadCase{"no_such_map.tmx", "not found"}, BadCase{"bad_xml.tmx", "bad XML"},
        BadCase{"bad_root.tmx", "not a TMX map"}, BadCase{"bad_base64.tmx", "bad base64"},
        BadCase{"bad_base64_padding.tmx", "bad base64"},
        BadCase{"bad_zlib_truncated.tmx", "truncated"}, BadCase{"bad_zlib_garbage.tmx", "corrupt"},
        BadCase{"bad_gzip_truncated.tmx", "gzip"},
        BadCase{"bad_zlib_too_long.tmx", "larger than the layer"},
        BadCase{"bad_zlib_too_short.tmx", "expected 15 tiles, found 14"},
        BadCase{"bad_zstd.tmx", "unsupported compression"},
        BadCase{"bad_count_csv.tmx", "expected 15 tiles, found 14"},
        BadCase{"bad_count_csv_long.tmx", "more than the expected 15"},
        BadCase{"bad_count_base64.tmx", "partial"},
        BadCase{"bad_count_xml.tmx", "expected 15 tiles, found 13"},
        BadCase{"bad_csv_value.tmx", "bad value"},
        BadCase{"bad_csv_empty_field.tmx", "empty value"},
        BadCase{"bad_csv_too_big.tmx", "bad value"},
        BadCase{"bad_gid.tmx", "gid 99 at column 4, row 2 is beyond every tileset"},
        BadCase{"bad_gid_flipped.tmx", "gid 99"},
        BadCase{"bad_missing_image.tmx", "image not found"},
        BadCase{"bad_no_image.tmx", "has no image"}, BadCase{"bad_missing_tsx.tmx", "no_such.tsx"},
        BadCase{"bad_collection_gap.tmx", "gid 10 at column 1, row 0 is beyond every tileset"},
        BadCase{"bad_collection_image.tmx", "tile 2: image not found"},
        BadCase{"bad_tsx_xml.tmx", "bad XML"},
        BadCase{"bad_tileset_overflow.tmx", "more than the image"},
        BadCase{"bad_tileset_overlap.tmx", "overlaps"}, BadCase{"bad_orientation.tmx", "isometric"},
        BadCase{"bad_infinite.tmx", "infinite"}, BadCase{"bad_chunk.tmx", "chunk"},
        BadCase{"bad_huge.tmx", "more than we read"},
        BadCase{"bad_huge_layer.tmx", "more than we read"},
        BadCase{"bad_size_word.tmx", "not a whole number"},
        BadCase{"bad_size_negative.tmx", "out of range"}, BadCase{"bad_no_data.tmx", "no <data>"}),
    [](const auto& info) { return caseName(info.param.file); });

// Cut and damaged copies of a good map must come back as a map or a message, never as a crash
// or a read past a buffer (the sanitizers watch).
TEST(TmxReader, SurvivesEveryPrefixAndDamagedPayloads) {
    // One file for each kind of payload: zlib, gzip and plain CSV.
    for (const char* file : {"good_zlib.tmx", "good_gzip.tmx", "good_csv.tmx"}) {
        const std::string text = readAll(kDir + file);
        ASSERT_FALSE(text.empty());
        int loaded = 0;
        // Every cut drops at least nine bytes, so part of the closing map tag goes too; dropping
        // only trailing newlines would leave a complete map that loads. The step of 3 keeps the
        // number of parses down.
        for (size_t n = 0; n + 8 < text.size(); n += 3) {
            loaded += TmxMap::parse(std::string_view(text).substr(0, n), kDir) ? 1 : 0;
        }
        EXPECT_EQ(loaded, 0) << file << ": a cut map never loads";
        // Proves that the uncut text loads with the same base folder, so the zero above comes from
        // the cuts and not from, say, an image that isn't found.
        EXPECT_TRUE(TmxMap::parse(text, kDir)) << file;

        // Overwrite each character of the first data payload in turn: what still loads holds
        // every cell of the layer; what does not says which layer is at fault.
        const TmxResult good = TmxMap::parse(text, kDir);
        ASSERT_TRUE(good);
        const perch::TmxLayer& first = good.map->layers.front();
        // The payload lies between the end of the opening data tag and the closing tag. Only its
        // characters are damaged, so the XML around it stays intact and errors have to come from
        // reading the layer.
        const size_t start = text.find("<data");
        const size_t end = text.find("</data>", start);
        ASSERT_NE(start, std::string::npos);
        for (size_t i = text.find('>', start) + 1; i < end; ++i) {
            // In base64, 'A' stands for six clear bits and '/' for six set bits, '9' is valid in
            // both base64 and CSV, and ',' is foreign to base64 but splits a CSV value.
            for (char with : {'A', '/', '9', ','}) {
                // Works on a fresh copy each time, so exactly one character differs from the good
                // text.
                std::string damaged = text;
                damaged[i] = with;
                const TmxResult r = TmxMap::parse(damaged, kDir);
                if (r) {
                    // Damage may go unnoticed, as a changed CSV digit can still name a valid tile.
                    // The reader may then accept the map, but not with a short or long layer.
                    EXPECT_EQ(r.map->layers.front().cells.size(), first.cells.size());
                } else {
                    EXPECT_NE(r.error.find("layer '" + first.name + "'"), std::string::npos)
                        << r.error;
                }
            }
        }
    }
}

TEST(TmxReader, ParsesMapsHeldInMemory) {
    // Both cells are 0 and refer to no tile, so the map is valid without a tileset. The layer
    // gives no size of its own, which makes it 2 x 1 like the map.
    const TmxResult r = TmxMap::parse(
        R"(<map orientation="orthogonal" width="2" height="1" tilewidth="4" tileheight="4">
             <layer name="only"><data encoding="csv">0,0</data></layer></map>)",
        kDir);
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.map->tilesets.empty());
    EXPECT_EQ(r.map->layers.at(0).width, 2) << "a layer takes the map's size by default";
    EXPECT_TRUE(r.map->layers[0].cells[1].empty());
}

// --- the node -----------------------------------------------------------------------------

// A renderer that keeps what it is asked to draw.
class RecordingRenderer : public perch::Renderer {
public:
    // One recorded draw call. The texture is a borrowed pointer, valid only while its owner lives;
    // the vertices are a copy.
    struct Quad {
        const perch::Texture* texture;
        std::vector<perch::Vertex> vertices;
    };
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    // Copies the vertices because the caller's array need only live for the duration of the call.
    // Indices and blend mode are dropped, so tests can check corners and texture coordinates but
    // not how the triangles are joined. Each call adds one entry: tests that compare the number of
    // quads with the number of tiles rely on one call per tile.
    void drawTriangles(const perch::Texture* texture, const perch::Vertex* vertices,
                       int vertexCount, const int* /*indices*/, int /*indexCount*/,
                       perch::BlendMode /*blend*/) override {
        quads.push_back({texture, std::vector<perch::Vertex>(vertices, vertices + vertexCount)});
    }
    // Kept in draw order, which lets a test match entry k with the kth tile.
    std::vector<Quad> quads;
};

// Runs the node against the test data folder and collects the engine's log lines. What it changes
// is process-wide, so it would leak into other tests if TearDown didn't undo it.
class TmxNode : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // Must be read before the next line replaces the paths.
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({kDir});
        // Starts with an empty cache, so textures loaded by earlier tests can't hide a failed
        // load.
        perch::TextureCache::instance().clear();
        // The sink holds a pointer to this fixture and has to be reset before the fixture is
        // destroyed.
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink goes first, so nothing logged during the remaining clean-up reaches logLines.
        // The base class is torn down last, mirroring SetUp.
        perch::resetLogSink();
        perch::TextureCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        StageFixture::TearDown();
    }

    // Grows for the whole test; tests that try several files clear it before each one.
    std::vector<std::string> logLines;

private:
    std::vector<std::string> savedPaths_;
};

TEST_F(TmxNode, LaysOutLayersWithRowZeroAtTheTop) {
    auto map = perch::TileMapNode::create("good_gzip.tmx");
    ASSERT_NE(map, nullptr) << (logLines.empty() ? "" : logLines[0]);
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(map->getMapSize(), perch::Size(5, 3));
    EXPECT_EQ(map->getTileSize(), perch::Size(8, 8));
    // 5 columns and 3 rows of 8 x 8 tiles make 40 x 24.
    EXPECT_EQ(map->getContentSize(), perch::Size(40, 24));

    // One child per tile layer, in file order, named after it.
    ASSERT_EQ(map->getChildrenCount(), 3u);
    EXPECT_EQ(map->getChildren()[0]->getName(), "background2");
    EXPECT_EQ(map->getChildren()[1]->getName(), "background3");
    EXPECT_EQ(map->getChildren()[2]->getName(), "hidden");
    perch::TileLayerNode* ground = map->getLayer("background2");
    perch::TileLayerNode* decor = map->getLayer("background3");
    perch::TileLayerNode* hidden = map->getLayer("hidden");
    ASSERT_TRUE(ground && decor && hidden);
    EXPECT_EQ(map->getLayer("nested"), nullptr);
    EXPECT_EQ(map->getLayer("spawns"), nullptr);
    EXPECT_EQ(map->getLayer("background9"), nullptr);
    // Only filled cells get a sprite: the ground layer fills all 15 cells, the decor layer 4.
    EXPECT_EQ(ground->getChildrenCount(), 15u);
    EXPECT_EQ(decor->getChildrenCount(), 4u);
    EXPECT_TRUE(ground->isVisible());
    // A hidden layer is still built as a node, so the game can show it later; it just starts out
    // invisible.
    EXPECT_FALSE(hidden->isVisible());
    // The file's 0.5 is scaled to the 0 to 255 range: 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(decor->getOpacity(), 128);
    EXPECT_EQ(ground->getOpacity(), 255);
    EXPECT_EQ(ground->getLayerWidth(), 5);
    EXPECT_EQ(ground->getLayerHeight(), 3);
    EXPECT_EQ(ground->getProperties().get("base"), "true");

    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col) {
            perch::Sprite* s = ground->getTileAt(col, row);
            ASSERT_NE(s, nullptr) << col << "," << row;
            EXPECT_EQ(s->getParent(), ground);
            // Row 0 of the file is the top row: y = (H - 1 - row) * tile height.
            EXPECT_EQ(s->getPosition(), perch::Vec2(col * 8.0f, (2 - row) * 8.0f));
            EXPECT_EQ(s->getBoundingBox(), perch::Rect(col * 8.0f, (2 - row) * 8.0f, 8, 8));
            EXPECT_EQ(ground->getPositionAt(col, row), s->getPosition());
            // Traced for column 2 of row 1: index 1 * 5 + 2 = 7, gid 8, local id 7. That is column
            // 3 of row 1 in the image, rectangle (24, 8, 8, 8), drawn at position (16, 8).
            const uint32_t gid = kGround[static_cast<size_t>(row * 5 + col)];
            EXPECT_EQ(ground->getTileGidAt(col, row), gid);
            const uint32_t local = gid - 1;
            EXPECT_EQ(s->getTextureRect(),
                      perch::Rect((local % 4) * 8.0f, (local / 4) * 8.0f, 8, 8));
        }
    }
    // The top-left cell of the file is drawn at the top-left of the map.
    EXPECT_EQ(ground->getTileAt(0, 0)->convertToWorldSpace({0, 8}), perch::Vec2(0, 24));

    // Empty cells and cells out of range.
    EXPECT_EQ(decor->getTileAt(1, 0), nullptr);
    EXPECT_EQ(decor->getTileGidAt(1, 0), 0u);
    // One step outside on each of the four sides.
    for (auto [c, r] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 3}}) {
        EXPECT_EQ(ground->getTileAt(c, r), nullptr);
        EXPECT_EQ(ground->getTileGidAt(c, r), 0u);
    }

    // A tile of the second tileset: its own image, margin and spacing respected.
    perch::Sprite* spacedTile = decor->getTileAt(0, 0);
    ASSERT_NE(spacedTile, nullptr);
    EXPECT_EQ(spacedTile->getTextureRect(), perch::Rect(2, 2, 8, 8));
    // Sprites of one layer may use different textures, as a layer can mix tiles of several
    // tilesets. The width of 30 below identifies spaced.png.
    EXPECT_NE(spacedTile->getTexture(), ground->getTileAt(0, 0)->getTexture());
    EXPECT_EQ(spacedTile->getTexture()->width(), 30);
    perch::Sprite* flipped = decor->getTileAt(4, 0);
    ASSERT_NE(flipped, nullptr);
    EXPECT_TRUE(flipped->isFlippedX());
    EXPECT_FALSE(flipped->isFlippedY());
    // The gid comes back without its flip bit, which has a getter of its own.
    EXPECT_EQ(decor->getTileGidAt(4, 0), 14u);
    EXPECT_EQ(decor->getTileFlipsAt(4, 0), H);
    // Gid 14 is local 5, column 2 of row 1: (2 + 2 * 9, 2 + 1 * 9) = (20, 11). Flipping changes
    // how the rectangle is drawn, not the rectangle.
    EXPECT_EQ(flipped->getTextureRect(), perch::Rect(20, 11, 8, 8));
}

TEST_F(TmxNode, TilesAreOrdinaryNodesTheGameCanChange) {
    auto map = perch::TileMapNode::create("good_csv.tmx");
    ASSERT_NE(map, nullptr);
    // The dispatcher part of this test needs the map in the running scene.
    scene->addChild(map);
    perch::TileLayerNode* ground = map->getLayer("background2");
    perch::Sprite* tile = ground->getTileAt(2, 0);
    ASSERT_NE(tile, nullptr);

    // The game may change a tile's texture, children and visibility; the layer must go on
    // returning the same sprite for that cell.
    EXPECT_TRUE(tile->setTexture(kDir + "spaced.png"));
    auto mark = perch::Node::create();
    tile->addChild(mark);
    tile->setVisible(false);
    EXPECT_EQ(ground->getTileAt(2, 0), tile);
    EXPECT_EQ(tile->getTexture()->width(), 30);
    EXPECT_EQ(mark->getParent(), tile);

    // A tap at the centre of the top row's third cell reaches a listener on that tile.
    tile->setVisible(true);
    tile->setTexture(kDir + "tiles.png");
    // Gives the tile its 8 x 8 size back after the texture swaps, since the listener below uses
    // the content size as its hit area.
    tile->setTextureRect({0, 0, 8, 8});
    map->setPosition(100, 200);
    int began = 0;
    auto listener = perch::TouchListener::create();
    // The listener does its own hit test: it converts the touch into the tile's space and returns
    // false when the point is outside, so that touch isn't claimed. The counter rises only for
    // touches inside the tile.
    listener->onTouchBegan = [&](perch::Touch& t, perch::Event& e) {
        const perch::Vec2 p = e.getCurrentTarget()->convertToNodeSpace(t.location);
        const perch::Size& s = e.getCurrentTarget()->getContentSize();
        if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height) {
            return false;
        }
        ++began;
        return true;
    };
    stage().events().addListener(listener, tile);
    // With the map at (100, 200) the touch is at (20, 20) in the map. The tile at column 2 of row
    // 0 covers 16 to 24 on both axes, so this is its centre.
    stage().events().dispatchTouch(perch::TouchPhase::Began, 0, {100 + 20, 200 + 20});
    // Ends the touch, so that the next Began with the same id 0 is a new one.
    stage().events().dispatchTouch(perch::TouchPhase::Ended, 0, {100 + 20, 200 + 20});
    EXPECT_EQ(began, 1);
    // The bottom row's third cell is another tile.
    stage().events().dispatchTouch(perch::TouchPhase::Began, 0, {100 + 20, 200 + 4});
    stage().events().dispatchTouch(perch::TouchPhase::Ended, 0, {100 + 20, 200 + 4});
    EXPECT_EQ(began, 1);

    // A tile the game removes is no longer handed out.
    tile->removeFromParent();
    // The sprite lookup and the gid lookup differ on purpose: removing a tile takes away its node,
    // while the layer's record of the cell still says gid 3. The raw tile pointer isn't used after
    // the removal, as its parent may have been the last owner.
    EXPECT_EQ(ground->getTileAt(2, 0), nullptr);
    EXPECT_EQ(ground->getTileGidAt(2, 0), 3u);
}

// Tiled's rule: swap the axes (diagonal flip) first, then flip horizontally and vertically.
// For each displayed corner of the tile, work out from that rule which image corner shows
// there, and compare with what the sprite really draws.
TEST_F(TmxNode, FlipsDrawAsTiledShowsThem) {
    auto map = perch::TileMapNode::create("flips.tmx");
    ASSERT_NE(map, nullptr);
    RecordingRenderer rec;
    // Draws straight into the recorder, so neither a window nor a scene is needed.
    map->visit(rec, perch::DrawState{});
    ASSERT_EQ(rec.quads.size(), 9u);
    // Same order as the cells of flips.tmx, whose nine tiles stand in one row: k is both the
    // column and the index of the draw call.
    const uint32_t flips[9] = {0, H, V, H | V, D, D | H, D | V, D | H | V, perch::kTmxRotateHex120};
    for (int k = 0; k < 9; ++k) {
        const auto& quad = rec.quads[static_cast<size_t>(k)];
        ASSERT_EQ(quad.vertices.size(), 4u);
        perch::Sprite* s = map->getLayer("flips")->getTileAt(k, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getPosition(), perch::Vec2(k * 8.0f, 0)) << "same anchor corner for all";
        // Whatever the flips, the tile has to fill exactly its own 8 x 8 cell. A turn about a
        // corner without a matching shift would move it out of there.
        const perch::Rect box = s->getBoundingBox();
        EXPECT_NEAR(box.minX(), k * 8.0f, 1e-4f) << k;
        EXPECT_NEAR(box.minY(), 0.0f, 1e-4f) << k;
        EXPECT_NEAR(box.maxX(), k * 8.0f + 8.0f, 1e-4f) << k;
        EXPECT_NEAR(box.maxY(), 8.0f, 1e-4f) << k;
        for (int du = 0; du <= 1; ++du) {
            for (int dv = 0; dv <= 1; ++dv) {  // image coordinates: v = 0 is the top
                int su = du;
                int sv = dv;
                // Goes from the displayed corner back to the image, so Tiled's steps are undone in
                // reverse: flips first, the axis swap last. Traced for D | H at the displayed top
                // left (0, 0): the horizontal flip gives su = 1, the swap gives (0, 1), the
                // image's bottom-left corner. That is a quarter turn clockwise. The hexagonal bit
                // has no branch, so that tile is expected to look unflipped.
                if (flips[k] & V) {
                    sv = 1 - sv;
                }
                if (flips[k] & H) {
                    su = 1 - su;
                }
                if (flips[k] & D) {
                    std::swap(su, sv);
                }
                // The node's y axis points up while dv counts down from the top. For k = 5, the
                // displayed top-left corner is at (40, 8).
                const perch::Vec2 at(k * 8.0f + du * 8.0f, 8.0f - dv * 8.0f);
                bool found = false;
                for (const perch::Vertex& v : quad.vertices) {
                    // Finds the vertex by where it is drawn, so the test doesn't depend on the
                    // order of the sprite's corners.
                    if (std::abs(v.position.x - at.x) < 1e-3f &&
                        std::abs(v.position.y - at.y) < 1e-3f) {
                        found = true;
                        // Tile 1 is the top-left 8 x 8 of a 32 x 16 image.
                        EXPECT_NEAR(v.uv.x, su * 0.25f, 1e-5f) << "tile " << k;
                        // One tile is 8 / 32 = 0.25 of the image wide and 8 / 16 = 0.5 high, so a
                        // corner's coordinates are 0 or these values.
                        EXPECT_NEAR(v.uv.y, sv * 0.5f, 1e-5f) << "tile " << k;
                    }
                }
                // Without this, a quad that has no vertex at the expected corner would skip the
                // comparisons and pass.
                EXPECT_TRUE(found) << "tile " << k << " corner " << du << dv;
            }
        }
    }
}

// Each collection tile is drawn whole from its own image at its cell's bottom-left corner, so
// a tall one reaches up over the cells above, as Tiled draws it.
TEST_F(TmxNode, ImageCollectionTilesDrawTheirOwnImagesAtTheirOwnSize) {
    for (const char* file : {"collection.tmx", "collection_external.tmx", "old_no_sizes.tmx"}) {
        SCOPED_TRACE(file);
        // The loop reuses one fixture, so lines from the previous file have to go before the check
        // for an empty log.
        logLines.clear();
        auto map = perch::TileMapNode::create(file);
        ASSERT_NE(map, nullptr) << (logLines.empty() ? "" : logLines[0]);
        EXPECT_TRUE(logLines.empty());
        // This map is here only to show that measured tilesets also build sprites. The check takes
        // its last cell, and the rest of the loop body is about the props layer.
        if (std::string(file) == "old_no_sizes.tmx") {
            EXPECT_NE(map->getLayer("background2")->getTileAt(4, 2), nullptr);
            continue;
        }
        perch::TileLayerNode* props = map->getLayer("props");
        ASSERT_NE(props, nullptr);
        // A cell, the size in pixels expected there, and the image's file name.
        struct Want {
            int col, row;
            float w, h;
            const char* image;
        };
        // The tree is 16 x 24 on 8 x 8 cells: from its cell (2, 2) in the bottom row it covers two
        // columns and reaches up through all three rows.
        const Want want[] = {
            {0, 2, 8, 8, "bush.png"}, {2, 2, 16, 24, "tree.png"}, {4, 1, 8, 16, "post.png"}};
        for (const Want& w : want) {
            perch::Sprite* s = props->getTileAt(w.col, w.row);
            ASSERT_NE(s, nullptr) << w.image;
            ASSERT_NE(s->getTexture(), nullptr);
            // Matches part of the key only, as the key also holds the folder.
            EXPECT_NE(s->getTexture()->key().find(w.image), std::string::npos);
            EXPECT_EQ(s->getContentSize(), perch::Size(w.w, w.h)) << w.image;
            const perch::Rect box = s->getBoundingBox();
            const perch::Vec2 corner = props->getPositionAt(w.col, w.row);
            EXPECT_NEAR(box.minX(), corner.x, 1e-4f) << w.image;
            // The cell's bottom-left corner stays fixed and extra height goes upwards. For the
            // tree the corner is (16, 0) and the box ends at y = 24.
            EXPECT_NEAR(box.minY(), corner.y, 1e-4f) << w.image;
            EXPECT_NEAR(box.maxY(), corner.y + w.h, 1e-4f) << w.image;
        }
        EXPECT_EQ(props->getTileAt(1, 2), nullptr);
        RecordingRenderer rec;
        map->visit(rec, perch::DrawState{});
        // The three props come on top of 15 other tiles, at one draw call each.
        EXPECT_EQ(rec.quads.size(), 15u + 3u);
    }
}

TEST_F(TmxNode, FailuresGiveNullAndOneLogLine) {
    // Covers a missing file, maps the reader refuses, and images that can't be used. Each failure
    // is to be logged once, in a line that names the map, so a caller has no need to log it again.
    for (const char* file : {"no_such_map.tmx", "bad_gid.tmx", "bad_zlib_truncated.tmx",
                             "bad_missing_image.tmx", "node_small_image.tmx"}) {
        logLines.clear();
        EXPECT_EQ(perch::TileMapNode::create(file), nullptr) << file;
        ASSERT_EQ(logLines.size(), 1u) << file;
        EXPECT_NE(logLines[0].find(file), std::string::npos) << logLines[0];
    }
    // An image that is no picture: the texture cache says so too.
    logLines.clear();
    EXPECT_EQ(perch::TileMapNode::create("node_bad_image.tmx"), nullptr);
    ASSERT_FALSE(logLines.empty());
    // Here more than one line is allowed, so only the last one is checked.
    EXPECT_NE(logLines.back().find("cannot load image"), std::string::npos) << logLines.back();
}

TEST_F(TmxNode, SubclassesBuildThroughInitWithTmxFile) {
    // Adds nothing of its own; it stands for a game class that can't use create, which builds a
    // plain TileMapNode.
    struct Board : perch::TileMapNode {};
    auto board = std::make_shared<Board>();
    ASSERT_TRUE(board->initWithTmxFile("good_base64.tmx"));
    EXPECT_NE(board->getLayer("background2"), nullptr);
    auto broken = std::make_shared<Board>();
    EXPECT_FALSE(broken->initWithTmxFile("bad_gid.tmx"));
    // A failed init must leave the node without layers, so a half-built map never becomes part of
    // it.
    EXPECT_EQ(broken->getChildrenCount(), 0u);
}

// A large map written on the fly: W x H cells of one gid, in `layers` zlib layers.
std::string writeLargeMap(const std::string& name, int w, int h, int layers, uint32_t gid) {
    // Uncompressed layer data is four bytes per cell, lowest byte first, and starts out zeroed.
    std::vector<uint8_t> plain(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < plain.size(); i += 4) {
        // Only the lowest of the four bytes is written, so gid has to be 255 or less; a larger one
        // would be cut to its low byte.
        plain[i] = static_cast<uint8_t>(gid & 0xFF);
    }
    // compressBound gives the worst case for the buffer. compress then overwrites size with the
    // length really used, to which the buffer is shrunk.
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, plain.data(), plain.size()), Z_OK);
    packed.resize(size);
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Plain base64: three bytes become four characters, and a short last group is padded with '='.
    // Traced for a single last byte 0x78: v is 0x780000, the first six bits are 30 ('e'), the next
    // six are 0 ('A'), giving "eA==".
    for (size_t i = 0; i < packed.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(packed[i]) << 16;
        // Bytes left from i on. The checks against it keep the last group from reading behind the
        // vector.
        const size_t left = packed.size() - i;
        v |= left > 1 ? static_cast<uint32_t>(packed[i + 1]) << 8 : 0;
        v |= left > 2 ? packed[i + 2] : 0;
        b64 += kAlphabet[(v >> 18) & 63];
        b64 += kAlphabet[(v >> 12) & 63];
        b64 += left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        b64 += left > 2 ? kAlphabet[v & 63] : '=';
    }
    // The image path is absolute because the map is written to the temp folder, away from
    // tiles.png. The tileset holds 8 tiles, so gid may be 0 to 8 for a map that is meant to load.
    std::string xml = "<map orientation=\"orthogonal\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) +
                      "\" tilewidth=\"8\" tileheight=\"8\">\n"
                      "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" "
                      "tilecount=\"8\" columns=\"4\"><image source=\"" +
                      kDir + "tiles.png\" width=\"32\" height=\"16\"/></tileset>\n";
    for (int l = 0; l < layers; ++l) {
        // The layers share one payload and differ only in name, so a map with many layers costs
        // just one compression.
        xml += "<layer name=\"l" + std::to_string(l) +
               "\"><data encoding=\"base64\" compression=\"zlib\">" + b64 + "</data></layer>\n";
    }
    xml += "</map>\n";
    const std::string path = ::testing::TempDir() + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the path is returned. The caller deletes the file.
    std::ofstream(path, std::ios::binary) << xml;
    return path;
}

TEST_F(TmxNode, CapsKeepLargeMapsFromCostingUnboundedMemory) {
    // Within what the reader takes, beyond the sprites the node will build.
    const std::string many = writeLargeMap("tmx_many_tiles.tmx", 600, 500, 1, 1);
    // 600 * 500 = 300,000 filled cells load without complaint, so the refusal on the next line
    // comes from the node's own limit and not from the reader.
    EXPECT_TRUE(TmxMap::loadFile(many));
    EXPECT_EQ(perch::TileMapNode::create(many), nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("more than we draw"), std::string::npos) << logLines[0];

    // Each layer within the cap, all of them together beyond it.
    const std::string deep = writeLargeMap("tmx_many_layers.tmx", 1000, 1000, 5, 0);
    const TmxResult r = TmxMap::loadFile(deep);
    // Five layers of 1000 * 1000 make 5,000,000 cells. Every gid is 0, which shows that the
    // reader's total counts cells, empty ones included.
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("over all layers"), std::string::npos) << r.error;
    std::filesystem::remove(many);
    std::filesystem::remove(deep);
}

// A few kilobytes that would inflate to 64 MB, for a layer of 4 tiles: the inflate must stop
// one byte past the layer, having read only the start of the data, however big the bomb.
TEST(TmxInflate, ABombCostsNoMoreThanItsLayer) {
    // 64 * 1024 * 1024 zero bytes, which zlib packs extremely well.
    const std::vector<uint8_t> plain(64u << 20, 0);
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> bomb(size);
    ASSERT_EQ(compress(bomb.data(), &size, plain.data(), plain.size()), Z_OK);
    bomb.resize(size);
    // Makes the limit on consumed bytes below mean something: if the packed data were shorter than
    // 1024 bytes, reading all of it would pass too.
    ASSERT_GT(bomb.size(), 32'000u);

    std::vector<uint8_t> out;
    std::string error;
    size_t consumed = 0;
    // 16 is the 4 tiles times 4 bytes each. The call must fail, report how much input it used, and
    // leave no more than those 16 bytes in out.
    EXPECT_FALSE(perch::inflateExact(bomb, 16, out, error, &consumed));
    EXPECT_NE(error.find("larger than the layer"), std::string::npos) << error;
    EXPECT_LT(consumed, 1024u) << "read on past the layer's bytes";
    EXPECT_LE(out.size(), 16u);
}

// --- the bramble-tmx tool -----------------------------------------------------------------

struct ToolRun {
    // Stays -1 when there is no exit code to report: the pipe didn't open, the tool was ended by a
    // signal, or it isn't built.
    int status = -1;
    std::vector<std::string> lines;
};

// The arguments go through a shell, so callers put single quotes around each path. Without the
// tool this still compiles and returns an empty run.
ToolRun runTool(const std::string& args) {
    ToolRun run;
#ifdef BRAMBLE_TMX_TOOL
    // Standard error is merged in, so the usage message is captured along with the JSON lines.
    const std::string cmd = std::string("'") + BRAMBLE_TMX_TOOL + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return run;
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    // Waits for the tool to finish. The result is a wait status and not the exit code itself,
    // which is why it is unpacked with the wait macros.
    const int st = pclose(p);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream ss(out);
    // A newline at the end of the output doesn't add an empty line, so tests can compare the
    // number of lines with the number of files.
    for (std::string line; std::getline(ss, line);) {
        run.lines.push_back(line);
    }
#else
    (void)args;
#endif
    return run;
}

TEST(TmxTool, ReportsGoodAndBadFilesAsJsonLines) {
#ifndef BRAMBLE_TMX_TOOL
    // Skipping returns from the test, so the empty run of an unbuilt tool isn't judged.
    GTEST_SKIP() << "bramble-tmx is not built";
#endif
    // One good and one bad file: the exit code is 1 as soon as one fails, yet both get a line, in
    // argument order.
    const ToolRun run = runTool("'" + kDir + "good_zlib.tmx' '" + kDir + "bad_gid.tmx'");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);

    rapidjson::Document good;
    // Every line is a complete JSON document and is parsed separately.
    ASSERT_FALSE(good.Parse(run.lines[0].c_str()).HasParseError()) << run.lines[0];
    EXPECT_EQ(std::string(good["file"].GetString()), kDir + "good_zlib.tmx");
    EXPECT_FALSE(good.HasMember("error"));
    EXPECT_STREQ(good["orientation"].GetString(), "orthogonal");
    EXPECT_EQ(good["width"].GetInt(), 5);
    EXPECT_EQ(good["height"].GetInt(), 3);
    EXPECT_EQ(good["tilewidth"].GetInt(), 8);
    EXPECT_EQ(good["tileheight"].GetInt(), 8);
    const auto& layers = good["layers"];
    ASSERT_EQ(layers.Size(), 3u);
    struct Want {
        const char* name;
        unsigned tiles;
        unsigned firstgid;
    };
    // "tiles" counts the filled cells, and "firstgid" is the gid of the first filled cell in row
    // order. It is neither the lowest gid, as background3 also holds a 3 but reports 9, nor a
    // tileset's first gid, as hidden reports 2.
    const Want want[3] = {{"background2", 15, 1}, {"background3", 4, 9}, {"hidden", 1, 2}};
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        EXPECT_STREQ(layers[i]["name"].GetString(), want[i].name);
        EXPECT_EQ(layers[i]["width"].GetInt(), 5);
        EXPECT_EQ(layers[i]["height"].GetInt(), 3);
        EXPECT_STREQ(layers[i]["encoding"].GetString(), "base64");
        EXPECT_STREQ(layers[i]["compression"].GetString(), "zlib");
        EXPECT_EQ(layers[i]["tiles"].GetUint(), want[i].tiles);
        EXPECT_EQ(layers[i]["firstgid"].GetUint(), want[i].firstgid);
    }
    const auto& tilesets = good["tilesets"];
    ASSERT_EQ(tilesets.Size(), 2u);
    EXPECT_EQ(tilesets[0]["firstgid"].GetUint(), 1u);
    EXPECT_EQ(tilesets[0]["tilecount"].GetInt(), 8);
    EXPECT_STREQ(tilesets[0]["name"].GetString(), "tiles");
    EXPECT_EQ(tilesets[1]["firstgid"].GetUint(), 9u);
    EXPECT_EQ(tilesets[1]["tilecount"].GetInt(), 6);
    EXPECT_STREQ(tilesets[1]["name"].GetString(), "spaced");

    rapidjson::Document bad;
    ASSERT_FALSE(bad.Parse(run.lines[1].c_str()).HasParseError()) << run.lines[1];
    EXPECT_EQ(std::string(bad["file"].GetString()), kDir + "bad_gid.tmx");
    EXPECT_NE(std::string(bad["error"].GetString()).find("beyond every tileset"),
              std::string::npos);
    // An error line carries the file and the message, not a partly described map.
    EXPECT_FALSE(bad.HasMember("layers"));
}

TEST(TmxTool, ReportsTheKindOfEveryTileset) {
#ifndef BRAMBLE_TMX_TOOL
    GTEST_SKIP() << "bramble-tmx is not built";
#endif
    const ToolRun run = runTool("'" + kDir + "collection.tmx' '" + kDir + "old_no_sizes.tmx'");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    rapidjson::Document c;
    ASSERT_FALSE(c.Parse(run.lines[0].c_str()).HasParseError()) << run.lines[0];
    const auto& sets = c["tilesets"];
    ASSERT_EQ(sets.Size(), 2u);
    EXPECT_STREQ(sets[0]["kind"].GetString(), "image");
    EXPECT_STREQ(sets[1]["kind"].GetString(), "collection");
    const auto& images = sets[1]["images"];
    ASSERT_EQ(images.Size(), 3u);
    // This id is local to the tileset: the tree's gid 11 minus the first gid 9. The image is given
    // as the map spells it, relative and not resolved.
    EXPECT_EQ(images[1]["id"].GetUint(), 2u);
    EXPECT_STREQ(images[1]["image"].GetString(), "props/tree.png");
    EXPECT_EQ(images[1]["width"].GetInt(), 16);
    EXPECT_EQ(images[1]["height"].GetInt(), 24);

    rapidjson::Document old;
    ASSERT_FALSE(old.Parse(run.lines[1].c_str()).HasParseError()) << run.lines[1];
    const auto& ts = old["tilesets"][0];
    EXPECT_STREQ(ts["kind"].GetString(), "image");
    // The file gives none of these numbers; the tool prints what the reader measured from the
    // image.
    EXPECT_EQ(ts["imagewidth"].GetInt(), 32);
    EXPECT_EQ(ts["imageheight"].GetInt(), 16);
    EXPECT_EQ(ts["columns"].GetInt(), 4);
    EXPECT_EQ(ts["tilecount"].GetInt(), 8);
}

TEST(TmxTool, ExitCodes) {
#ifndef BRAMBLE_TMX_TOOL
    GTEST_SKIP() << "bramble-tmx is not built";
#endif
    const ToolRun ok = runTool("'" + kDir + "good_csv.tmx' '" + kDir + "good_external.tmx'");
    // 0 means that every file was read, 1 that at least one failed, and 2 that the tool was called
    // without files.
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.lines.size(), 2u);
    const ToolRun none = runTool("");
    EXPECT_EQ(none.status, 2);
    ASSERT_EQ(none.lines.size(), 1u);
    EXPECT_NE(none.lines[0].find("usage: bramble-tmx FILE"), std::string::npos);
    // Every file is reported, even after one that fails.
    const ToolRun mixed = runTool("'" + kDir + "bad_xml.tmx' '" + kDir + "good_csv.tmx'");
    EXPECT_EQ(mixed.status, 1);
    ASSERT_EQ(mixed.lines.size(), 2u);
    // The failing file comes first here, so a tool that stopped at the first error would print one
    // line only.
    EXPECT_NE(mixed.lines[1].find("\"orientation\":\"orthogonal\""), std::string::npos);
}

}  // namespace
