#!/usr/bin/env python3
"""Writes the TMX fixtures of the tile-map tests into this folder.

Run it again after changing it and commit what it writes; the tests read the files, not this
script. Standard library only.

saved_by_tiled.tmx is not written here: it is good_external.tmx opened and saved again by Tiled
itself (QT_QPA_PLATFORM=offscreen tiled --export-map good_external.tmx saved_by_tiled.tmx), so
the tests also read a file exactly as the editor writes it.
"""

import base64
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The map every good fixture holds, whatever its encoding: 5 x 3 cells of 8 x 8 pixels.
W, H = 5, 3
TILE = 8
H_FLIP, V_FLIP, D_FLIP, HEX_FLIP = 0x80000000, 0x40000000, 0x20000000, 0x10000000

# Two tilesets: "tiles" (gids 1-8, 4 x 2 tiles, no margin) and "spaced" (gids 9-14, 3 x 2 tiles,
# margin 2, spacing 1).
GROUND = [1 + (r * W + c) % 8 for r in range(H) for c in range(W)]
DECOR = [0] * (W * H)
DECOR[0 * W + 0] = 9
DECOR[0 * W + 4] = 14 | H_FLIP
DECOR[1 * W + 2] = 3 | V_FLIP | D_FLIP
DECOR[2 * W + 4] = 8
HIDDEN = [0] * (W * H)
HIDDEN[2 * W + 1] = 2


def write(name, text, mode="w"):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(text)


def png(width, height, pixel):
    """An RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(struct.pack("4B", *pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


PALETTE = [(230, 159, 0), (86, 180, 233), (0, 158, 115), (240, 228, 66), (0, 114, 178),
           (213, 94, 0), (204, 121, 167), (120, 120, 120)]


def tile_pixel(local_x, local_y, index):
    # A white top-left pixel shows how a tile was turned.
    if local_x == 0 and local_y == 0:
        return (255, 255, 255, 255)
    return PALETTE[index % len(PALETTE)] + (255,)


def sheet(columns, rows, margin, spacing):
    width = 2 * margin + columns * TILE + (columns - 1) * spacing
    height = 2 * margin + rows * TILE + (rows - 1) * spacing

    def pixel(x, y):
        step = TILE + spacing
        cx, lx = divmod(x - margin, step)
        cy, ly = divmod(y - margin, step)
        if x < margin or y < margin or lx >= TILE or ly >= TILE or cx >= columns or cy >= rows:
            return (255, 0, 255, 255)  # gutters in magenta: a tile that shows it is misread
        return tile_pixel(lx, ly, cy * columns + cx)

    return png(width, height, pixel)


TILES_TSX_BODY = ('<image source="{src}" width="32" height="16"/>\n')


def tileset_tiles(src="tiles.png"):
    return ('<tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8" tilecount="8" '
            'columns="4">\n  <properties><property name="kind" value="ground"/></properties>\n'
            '  ' + TILES_TSX_BODY.format(src=src) + '</tileset>\n')


def tileset_spaced():
    return ('<tileset firstgid="9" name="spaced" tilewidth="8" tileheight="8" spacing="1" '
            'margin="2" tilecount="6" columns="3">\n'
            '  <image source="spaced.png" width="30" height="21"/>\n</tileset>\n')


def csv_data(gids):
    rows = [",".join(str(g) for g in gids[r * W:(r + 1) * W]) for r in range(H)]
    return '<data encoding="csv">\n' + ",\n".join(rows) + "\n</data>"


def raw_bytes(gids):
    return b"".join(struct.pack("<I", g) for g in gids)


def b64_data(payload, compression=None):
    attr = ' compression="%s"' % compression if compression else ""
    return ('<data encoding="base64"%s>\n   %s\n</data>' %
            (attr, base64.b64encode(payload).decode("ascii")))


def xml_data(gids):
    tiles = "".join('<tile gid="%d"/>' % g if g else "<tile/>" for g in gids)
    return "<data>" + tiles + "</data>"


def encode(gids, how):
    if how == "csv":
        return csv_data(gids)
    if how == "base64":
        return b64_data(raw_bytes(gids))
    if how == "zlib":
        return b64_data(zlib.compress(raw_bytes(gids)), "zlib")
    if how == "gzip":
        return b64_data(gzip.compress(raw_bytes(gids), mtime=0), "gzip")
    if how == "xml":
        return xml_data(gids)
    raise ValueError(how)


def map_xml(body, width=W, height=H, orientation="orthogonal", extra=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.10" tiledversion="1.10.2" orientation="%s" renderorder="right-down" '
            'width="%s" height="%s" tilewidth="8" tileheight="8" infinite="0"%s>\n%s</map>\n' %
            (orientation, width, height, extra, body))


def layer(name, data, lid=1, attrs="", props=""):
    return ('<layer id="%d" name="%s" width="%d" height="%d"%s>\n%s%s\n</layer>\n' %
            (lid, name, W, H, attrs, props, data))


def good_map(how, tilesets=None):
    tilesets = tilesets if tilesets is not None else tileset_tiles() + tileset_spaced()
    body = ('<properties>\n <property name="level" type="int" value="1"/>\n'
            ' <property name="note">two\nlines</property>\n</properties>\n' + tilesets +
            layer("background2", encode(GROUND, how), 1,
                  props='<properties><property name="base" type="bool" value="true"/>'
                  '</properties>\n') +
            # Kinds of layer the reader passes over, between the tile layers.
            '<objectgroup id="4" name="spawns"><object id="1" x="4" y="4"/></objectgroup>\n'
            '<imagelayer id="5" name="sky"><image source="tiles.png"/></imagelayer>\n'
            '<group id="6" name="folder">\n' +
            layer("nested", encode(GROUND, how), 7) + '</group>\n' +
            layer("background3", encode(DECOR, how), 2, ' opacity="0.5"') +
            layer("hidden", encode(HIDDEN, how), 3, ' visible="0"'))
    return map_xml(body, extra=' nextlayerid="8" nextobjectid="2"')


def bad_maps():
    ts = tileset_tiles()
    one_layer = lambda data: map_xml(ts + layer("background2", data))
    ground = raw_bytes(GROUND)
    zipped = zlib.compress(ground)
    return {
        "bad_xml.tmx": map_xml(ts + layer("background2", csv_data(GROUND)))[:-20],
        "bad_root.tmx": '<?xml version="1.0"?>\n<tileset name="x"/>\n',
        "bad_base64.tmx": one_layer('<data encoding="base64">AAAA!!!!AAAA</data>'),
        "bad_base64_padding.tmx": one_layer('<data encoding="base64">AQAAAA=A</data>'),
        "bad_zlib_truncated.tmx": one_layer(b64_data(zipped[:len(zipped) // 2], "zlib")),
        "bad_zlib_garbage.tmx": one_layer(b64_data(bytes(range(7, 200, 3)), "zlib")),
        "bad_gzip_truncated.tmx": one_layer(
            b64_data(gzip.compress(ground, mtime=0)[:-6], "gzip")),
        "bad_zlib_too_long.tmx": one_layer(b64_data(zlib.compress(ground + ground), "zlib")),
        "bad_zlib_too_short.tmx": one_layer(b64_data(zlib.compress(ground[:-4]), "zlib")),
        "bad_zstd.tmx": one_layer(b64_data(zipped, "zstd")),
        "bad_count_csv.tmx": one_layer(
            '<data encoding="csv">' + ",".join(str(g) for g in GROUND[:-1]) + "</data>"),
        "bad_count_csv_long.tmx": one_layer(
            '<data encoding="csv">' + ",".join(str(g) for g in GROUND + [1]) + "</data>"),
        "bad_count_base64.tmx": one_layer(b64_data(ground + b"\x01\x00")),
        "bad_count_xml.tmx": one_layer(xml_data(GROUND[:-2])),
        "bad_csv_value.tmx": one_layer('<data encoding="csv">1,2,x3' + ",1" * 12 + "</data>"),
        "bad_csv_empty_field.tmx": one_layer(
            '<data encoding="csv">1,,2' + ",1" * 12 + "</data>"),
        "bad_csv_too_big.tmx": one_layer(
            '<data encoding="csv">4294967296' + ",1" * 14 + "</data>"),
        "bad_gid.tmx": one_layer(encode(GROUND[:-1] + [99], "csv")),
        "bad_gid_flipped.tmx": one_layer(encode(GROUND[:-1] + [99 | H_FLIP], "base64")),
        "bad_missing_image.tmx": map_xml(tileset_tiles("no_such.png") +
                                         layer("background2", encode(GROUND, "csv"))),
        # Neither one image nor an image per tile: the tile has only a property.
        "bad_no_image.tmx": map_xml(
            '<tileset firstgid="1" name="pics" tilewidth="8" tileheight="8" tilecount="1" '
            'columns="0"><tile id="0"><properties><property name="x" value="1"/></properties>'
            '</tile></tileset>\n' +
            layer("background2", encode(GROUND, "csv"))),
        # Gid 10 falls in the gap a deleted tile left in the collection.
        "bad_collection_gap.tmx": map_xml(
            COLLECTION + layer("background2", encode([9, 10] + [0] * 13, "csv"))),
        "bad_collection_image.tmx": map_xml(
            COLLECTION.replace("props/tree.png", "props/no_such.png") +
            layer("background2", encode([9] + [0] * 14, "csv"))),
        "bad_missing_tsx.tmx": map_xml('<tileset firstgid="1" source="no_such.tsx"/>\n' +
                                       layer("background2", encode(GROUND, "csv"))),
        "bad_tsx_xml.tmx": map_xml('<tileset firstgid="1" source="tilesets/broken.tsx"/>\n' +
                                   layer("background2", encode(GROUND, "csv"))),
        "bad_tileset_overflow.tmx": map_xml(
            '<tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8" tilecount="9" '
            'columns="4"><image source="tiles.png" width="32" height="16"/></tileset>\n' +
            layer("background2", encode(GROUND, "csv"))),
        "bad_tileset_overlap.tmx": map_xml(
            ts + ts.replace('firstgid="1"', 'firstgid="5"').replace('"tiles"', '"again"') +
            layer("background2", encode(GROUND, "csv"))),
        "bad_orientation.tmx": map_xml(ts + layer("background2", encode(GROUND, "csv")),
                                       orientation="isometric"),
        "bad_infinite.tmx": map_xml(ts + '<layer id="1" name="background2" width="5" '
                                    'height="3"><data encoding="csv"><chunk x="0" y="0" '
                                    'width="16" height="16">1</chunk></data></layer>\n')
        .replace('infinite="0"', 'infinite="1"'),
        "bad_chunk.tmx": map_xml(ts + '<layer id="1" name="background2" width="5" '
                                 'height="3"><data encoding="csv"><chunk x="0" y="0" width="5" '
                                 'height="3">1</chunk></data></layer>\n'),
        "bad_huge.tmx": map_xml(ts + layer("background2", '<data encoding="csv">1</data>'),
                                width=100000, height=100000),
        "bad_huge_layer.tmx": map_xml(
            ts + '<layer id="1" name="background2" width="2000" height="2000">'
            '<data encoding="base64" compression="zlib">eJwDAAAAAAE=</data></layer>\n'),
        "bad_size_word.tmx": map_xml(ts + layer("background2", encode(GROUND, "csv")),
                                     width="five"),
        "bad_size_negative.tmx": map_xml(ts + layer("background2", encode(GROUND, "csv")),
                                         height=-3),
        "bad_no_data.tmx": map_xml(ts + '<layer id="1" name="background2" width="5" '
                                   'height="3"/>\n'),
    }


# An image collection as Tiled writes it: each tile its own image, of its own size, ids with a
# gap where a tile was deleted (gids 9, 11 and 14), tilewidth and tileheight the largest tile.
COLLECTION = (
    '<tileset firstgid="9" name="props" tilewidth="16" tileheight="24" tilecount="3" '
    'columns="0">\n'
    ' <grid orientation="orthogonal" width="1" height="1"/>\n'
    ' <tile id="0">\n  <image width="8" height="8" source="props/bush.png"/>\n </tile>\n'
    ' <tile id="2">\n  <image width="16" height="24" source="props/tree.png"/>\n </tile>\n'
    ' <tile id="5">\n  <image width="8" height="16" source="props/post.png"/>\n </tile>\n'
    '</tileset>\n')


def solid(width, height, colour):
    return png(width, height, lambda x, y: colour + (255,))


def main():
    write("tiles.png", sheet(4, 2, 0, 0), "wb")
    write("spaced.png", sheet(3, 2, 2, 1), "wb")
    # Tiled would write the same: an external tileset in its own folder, its image beside the
    # map, so the image is found relative to the .tsx and not to the map.
    write("tilesets/tiles.tsx",
          '<?xml version="1.0" encoding="UTF-8"?>\n<tileset version="1.10" tiledversion="1.10.2" '
          'name="tiles" tilewidth="8" tileheight="8" tilecount="8" columns="4">\n'
          ' <properties><property name="kind" value="ground"/></properties>\n'
          ' ' + TILES_TSX_BODY.format(src="../tiles.png") + '</tileset>\n')
    write("tilesets/broken.tsx", '<?xml version="1.0"?>\n<tileset name="broken" tilewidth="8"')

    for how in ("csv", "base64", "zlib", "gzip", "xml"):
        write("good_%s.tmx" % how, good_map(how))
    write("good_external.tmx",
          good_map("zlib", '<tileset firstgid="1" source="tilesets/tiles.tsx"/>\n' +
                   tileset_spaced()))

    # Every flip combination of tile 1, left to right: none, H, V, HV, D, DH, DV, DHV, and the
    # hexagonal bit that orthogonal maps ignore.
    flips = [1 | f for f in (0, H_FLIP, V_FLIP, H_FLIP | V_FLIP, D_FLIP, D_FLIP | H_FLIP,
                             D_FLIP | V_FLIP, D_FLIP | H_FLIP | V_FLIP, HEX_FLIP)]
    flips_body = (tileset_tiles() + '<layer id="1" name="flips" width="9" height="1">\n'
                  '<data encoding="csv">' + ",".join(str(g) for g in flips) + "</data>\n"
                  "</layer>\n")
    write("flips.tmx", map_xml(flips_body, width=9, height=1))

    # Read fine, but the tileset image cannot be drawn.
    write("not_an_image.png", "this is not a picture\n")
    write("node_bad_image.tmx", map_xml(tileset_tiles("not_an_image.png") +
                                        layer("background2", encode(GROUND, "csv"))))
    write("node_small_image.tmx", map_xml(
        tileset_tiles("spaced.png").replace('width="32" height="16"', 'width="40" height="40"')
        .replace('tilecount="8" columns="4"', 'tilecount="20" columns="5"') +
        layer("background2", encode(GROUND, "csv"))))

    # Tiled's other two kinds of tileset. Older versions wrote no image size and no counts
    # (Tiled takes them from the image); an image collection gives each tile its own picture.
    write("old_no_sizes.tmx", map_xml(
        '<tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">\n'
        ' <image source="tiles.png"/>\n</tileset>\n' +
        layer("background2", encode(GROUND, "csv"))))
    write("props/bush.png", solid(8, 8, (0, 158, 115)), "wb")
    write("props/tree.png", solid(16, 24, (213, 94, 0)), "wb")
    write("props/post.png", solid(8, 16, (0, 114, 178)), "wb")
    # Bush at (0, 2), tree at (2, 2) (its picture reaches two cells up), post flipped at (4, 1).
    props = [0] * (W * H)
    props[2 * W + 0] = 9
    props[2 * W + 2] = 11
    props[1 * W + 4] = 14 | H_FLIP
    write("collection.tmx", map_xml(
        '<tileset firstgid="1" source="tilesets/tiles.tsx"/>\n' + COLLECTION +
        layer("background2", encode(GROUND, "csv")) +
        layer("props", encode(props, "zlib"), lid=2)))
    # The same collection in a .tsx of its own, its images found beside the .tsx.
    write("tilesets/props.tsx",
          '<?xml version="1.0" encoding="UTF-8"?>\n<tileset version="1.10" '
          'tiledversion="1.10.2" ' + COLLECTION.split(" ", 2)[2]
          .replace("props/", "../props/"))
    write("collection_external.tmx", map_xml(
        '<tileset firstgid="1" source="tilesets/tiles.tsx"/>\n'
        '<tileset firstgid="9" source="tilesets/props.tsx"/>\n' +
        layer("background2", encode(GROUND, "csv")) +
        layer("props", encode(props, "zlib"), lid=2)))

    for name, text in bad_maps().items():
        write(name, text)


if __name__ == "__main__":
    main()
