#!/usr/bin/env python3
"""Writes the small board fixtures: flat-colour images, barrier layouts and 7 x 9 maps.

Run from anywhere; files land beside this script. Only the standard library is used."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y from the top."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def flat(rgba):
    return lambda x, y: rgba


def write(path, text):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


png("imgs/common/ui_common_1.png", 60, 60, flat((90, 60, 30, 255)))     # footprint
png("imgs/common/ui_common_2.png", 80, 80, flat((230, 230, 220, 255)))  # blank
png("imgs/common/ui_common_3.png", 80, 80, flat((240, 100, 40, 255)))   # colour 1
png("imgs/common/ui_common_4.png", 80, 80, flat((245, 220, 60, 255)))   # colour 2
png("imgs/common/ui_common_5.png", 80, 80, flat((30, 130, 200, 255)))   # colour 3
png("imgs/digits.png", 100, 16, lambda x, y: (0, 0, 0, 255 if (x % 10) < 8 else 0))
# Map tileset: ground, diamond, barrier spot.
png("tmx/board_tiles.png", 240, 80,
    lambda x, y: [(120, 170, 90, 255), (80, 200, 255, 255), (200, 120, 80, 255)][x // 80])

write("ui/Node_Barrier.csb", """<?xml version="1.0" encoding="UTF-8"?>
<layout version="1">
  <Widget name="Node_Barrier" size="80,80">
    <Panel name="Panel_Barrier" percentSize="1,1" bgColor="#884422">
      <TextAtlas name="Txt_Count" text="0" image="imgs/digits.png" itemWidth="10" itemHeight="16"
                 startChar="0" percentPosition="0.5,0.5"/>
    </Panel>
  </Widget>
</layout>
""")
# Leads the search paths in the test of a layout that lacks the barrier panel.
write("no_panel/ui/Node_Barrier.csb", """<?xml version="1.0" encoding="UTF-8"?>
<layout version="1">
  <Widget name="Node_Barrier" size="80,80"/>
</layout>
""")

W, H = 7, 9


def layer(lid, name, gid, hole=None):
    rows = []
    for r in range(H):
        rows.append(",".join("0" if (c, r) == hole else str(gid) for c in range(W)))
    return (' <layer id="%d" name="%s" width="%d" height="%d">\n  <data encoding="csv">\n%s\n'
            '</data>\n </layer>\n') % (lid, name, W, H, ",\n".join(rows))


def tmx(path, layers):
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.10" orientation="orthogonal" renderorder="right-down" width="%d" '
            'height="%d" tilewidth="80" tileheight="80" infinite="0">\n'
            ' <tileset firstgid="1" name="board" tilewidth="80" tileheight="80" tilecount="3" '
            'columns="3">\n  <image source="board_tiles.png" width="240" height="80"/>\n'
            ' </tileset>\n') % (W, H)
    write(path, head + "".join(layers) + "</map>\n")


# A decoration layer first, so the board's layers are not at z-orders 0, 1, 2.
tmx("tmx/board.tmx", [layer(1, "ground", 1), layer(2, "background2", 1),
                      layer(3, "background3", 2), layer(4, "background4", 3)])
tmx("tmx/no_barrier_layer.tmx", [layer(1, "background2", 1), layer(2, "background3", 2)])
tmx("tmx/diamond_hole.tmx", [layer(1, "background2", 1), layer(2, "background3", 2, hole=(3, 4)),
                             layer(3, "background4", 3)])
