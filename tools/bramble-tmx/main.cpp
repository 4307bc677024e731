// bramble-tmx FILE...: one JSON line per map with what the engine reads from it, so a designer
// can check a map saved by Tiled before it goes into the game.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/tilemap/TmxMap.h"

namespace {

constexpr const char* kUsage = "usage: bramble-tmx FILE...\n";

// Passing the length explicitly means a string with an embedded zero byte is written whole, with
// that byte escaped, instead of being cut short there.
void writeString(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& s) {
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

// Builds one complete JSON object for one file. The compact Writer adds no line breaks and escapes
// those inside strings, so the result stays on a single line and main can print one line per map.
std::string report(const std::string& file, const perch::TmxResult& result) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("file");
    writeString(w, file);
    // A failed load gives an object with just "file" and "error", so a reader can tell the cases
    // apart by the "error" key. Returning here also keeps the dereference of result.map below from
    // running without a map.
    if (!result) {
        w.Key("error");
        writeString(w, result.error);
        w.EndObject();
        return buffer.GetString();
    }
    const perch::TmxMap& map = *result.map;
    w.Key("orientation");
    writeString(w, map.orientation);
    w.Key("width");
    w.Int(map.width);
    w.Key("height");
    w.Int(map.height);
    w.Key("tilewidth");
    w.Int(map.tileWidth);
    w.Key("tileheight");
    w.Int(map.tileHeight);
    w.Key("layers");
    w.StartArray();
    for (const perch::TmxLayer& layer : map.layers) {
        // Counts the non-empty cells and keeps the gid of the first one in stored order, which
        // need not be the lowest. Two empty cells followed by gids 5 and 7 give tiles 2 and
        // firstgid 5; a layer with no filled cell reports 0 for both.
        unsigned tiles = 0;
        uint32_t firstGid = 0;
        for (const perch::TmxCell& c : layer.cells) {
            if (!c.empty()) {
                if (tiles == 0) {
                    firstGid = c.gid;
                }
                ++tiles;
            }
        }
        w.StartObject();
        w.Key("name");
        writeString(w, layer.name);
        w.Key("width");
        w.Int(layer.width);
        w.Key("height");
        w.Int(layer.height);
        w.Key("encoding");
        writeString(w, layer.encoding);
        w.Key("compression");
        writeString(w, layer.compression.empty() ? "none" : layer.compression);
        w.Key("tiles");
        w.Uint(tiles);
        w.Key("firstgid");
        w.Uint(firstGid);
        w.EndObject();
    }
    w.EndArray();
    w.Key("tilesets");
    w.StartArray();
    for (const perch::TmxTileset& ts : map.tilesets) {
        w.StartObject();
        w.Key("firstgid");
        w.Uint(ts.firstGid);
        w.Key("tilecount");
        w.Int(ts.tileCount);
        w.Key("name");
        writeString(w, ts.name);
        // How the tiles are cut: from one image ("image") or each its own ("collection").
        w.Key("kind");
        writeString(w, ts.isCollection() ? "collection" : "image");
        // The keys that follow depend on "kind": a collection lists an image per tile, while the
        // other kind has one image with its size and columns.
        if (ts.isCollection()) {
            w.Key("images");
            w.StartArray();
            for (const perch::TmxTileImage& image : ts.images) {
                w.StartObject();
                w.Key("id");
                w.Uint(image.id);
                w.Key("image");
                writeString(w, image.imageSource);
                w.Key("width");
                w.Int(image.width);
                w.Key("height");
                w.Int(image.height);
                w.EndObject();
            }
            w.EndArray();
        } else {
            w.Key("image");
            writeString(w, ts.imageSource);
            w.Key("imagewidth");
            w.Int(ts.imageWidth);
            w.Key("imageheight");
            w.Int(ts.imageHeight);
            w.Key("columns");
            w.Int(ts.columns);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The return value copies the text into a std::string before buffer, which owns it, is
    // destroyed.
    return buffer.GetString();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Help is recognised only as the sole argument; next to other arguments, -h is taken as a file
    // name.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int status = 0;
    // A failed file sets the exit status to 1 but does not stop the loop, so later files are still
    // reported. With one bad map among three, three lines are printed and the status is 1.
    for (int i = 1; i < argc; ++i) {
        const std::string file = argv[i];
        const perch::TmxResult result = perch::TmxMap::loadFile(file);
        if (!result) {
            status = 1;
        }
        std::printf("%s\n", report(file, result).c_str());
        // Flushing per file lets a reader on a pipe see each line before the next map is loaded.
        std::fflush(stdout);
    }
    return status;
}
