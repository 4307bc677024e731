#!/usr/bin/env python3
"""Writes the board map tmx/map1_2.tmx: an orthogonal Tiled map of 7 x 9 cells of 80 px.

Layers (bottom to top): background2, the ground under every cell (tile 1); background3,
a diamond on every cell (tile 2, hidden by the game until a diamond appears);
background4, a barrier spot on every cell (tile 3, hidden; it gives each barrier's place).
The tileset is embedded and uses the image beside the map.
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H, TILE = 7, 9, 80
LAYERS = [("background2", 1), ("background3", 2), ("background4", 3)]


def csv(gid):
    rows = [",".join([str(gid)] * W) for _ in range(H)]
    return ",\n".join(rows)


def main():
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<map version="1.10" tiledversion="1.10.1" orientation="orthogonal" renderorder="right-down" '
        f'width="{W}" height="{H}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" '
        f'nextlayerid="{len(LAYERS) + 1}" nextobjectid="1">',
        f' <tileset firstgid="1" name="board" tilewidth="{TILE}" tileheight="{TILE}" tilecount="3" columns="3">',
        f'  <image source="map1_2_tiles.png" width="{3 * TILE}" height="{TILE}"/>',
        ' </tileset>',
    ]
    for i, (name, gid) in enumerate(LAYERS, start=1):
        out += [f' <layer id="{i}" name="{name}" width="{W}" height="{H}">',
                '  <data encoding="csv">', csv(gid), '</data>', ' </layer>']
    out.append('</map>')
    path = os.path.join(ROOT, "res", "tmx", "map1_2.tmx")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("  res/tmx/map1_2.tmx")


if __name__ == "__main__":
    main()
