#!/usr/bin/env python3
"""Writes the three coloured tiles, their marks and the colour tips.

    python3 assets/art/common/make_tiles.py    (then: tools/make-assets.sh art)

A tile is only its coloured face; its mark (circle, triangle, star) is a picture of its own that
the board draws above the footprints, so a footprint never hides which colour a tile is. The
colours are spread in lightness (gold, vermilion, deep blue against the cream blank tile) so
they stay apart in greyscale, and each mark keeps at least 3:1 against its face; `--report`
prints the contrast figures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

BLANK = "#FFF7E8"
# colour: (name, face, lip, mark fill, mark outline, shape)
COLOURS = {
    1: ("vermilion", "#D9480F", "#9E3208", "#FFFFFF", "#7A2606", "circle"),
    2: ("gold", "#F2B21C", "#B37F08", "#5C3A00", "#FFF1C2", "triangle"),
    3: ("deep blue", "#1A4595", "#0E2A62", "#FFFFFF", "#0B1F47", "star"),
}


def shape(kind, cx, cy, r, fill, stroke, width):
    common = (f'fill="{fill}" stroke="{stroke}" stroke-width="{width:.2f}" '
              'stroke-linejoin="round" paint-order="stroke"')
    if kind == "circle":
        return f'<circle cx="{cx}" cy="{cy}" r="{r * 0.9:.2f}" {common}/>'
    if kind == "triangle":
        pts = []
        for i in range(3):
            a = math.radians(-90 + 120 * i)
            pts.append(f"{cx + r * 1.12 * math.cos(a):.2f},{cy + 3 + r * 1.12 * math.sin(a):.2f}")
        return f'<polygon points="{" ".join(pts)}" {common}/>'
    pts = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        rr = r * (1.08 if i % 2 == 0 else 0.46)
        pts.append(f"{cx + rr * math.cos(a):.2f},{cy + 1 + rr * math.sin(a):.2f}")
    return f'<polygon points="{" ".join(pts)}" {common}/>'


def tile(n):
    name, face, lip, *_ = COLOURS[n]
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80" viewBox="0 0 80 80">
  <title>colour {n} tile: {name} (its mark is tile_glyph{n})</title>
  <rect x="3" y="3" width="74" height="74" rx="15" fill="{lip}"/>
  <rect x="3" y="3" width="74" height="68" rx="15" fill="{face}"/>
  <rect x="10" y="7" width="60" height="15" rx="7.5" fill="#FFFFFF" opacity="0.22"/>
</svg>
"""


def glyph(n):
    name, _, _, fill, stroke, kind = COLOURS[n]
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80" viewBox="0 0 80 80">
  <title>colour {n} mark: {kind} on {name}</title>
  {shape(kind, 40, 38, 17, fill, stroke, 3.4)}
</svg>
"""


def tip(n):
    name, face, lip, fill, stroke, kind = COLOURS[n]
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">
  <title>colour tip: colour {n}, {name}, {kind} mark</title>
  <circle cx="48" cy="51" r="42" fill="#2D3A4A" opacity="0.25"/>
  <circle cx="48" cy="47" r="42" fill="#FFFFFF" stroke="#2D3A4A" stroke-width="3"/>
  <circle cx="48" cy="47" r="34" fill="{lip}"/>
  <circle cx="48" cy="45" r="33" fill="{face}"/>
  <ellipse cx="48" cy="26" rx="20" ry="8" fill="#FFFFFF" opacity="0.25"/>
  {shape(kind, 48, 44, 21, fill, stroke, 4.0)}
</svg>
"""


def luminance(hex_colour):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def report():
    faces = [("blank", BLANK)] + [(COLOURS[n][0], COLOURS[n][1]) for n in (2, 1, 3)]
    for (an, a), (bn, b) in zip(faces, faces[1:]):
        print(f"{an} vs {bn}: {contrast(a, b):.2f}:1")
    for n, (name, face, _, fill, _, kind) in COLOURS.items():
        print(f"{kind} mark vs {name}: {contrast(fill, face):.2f}:1")


def main():
    if "--report" in sys.argv:
        report()
        return
    for n in COLOURS:
        for stem, make in (("tile_colour", tile), ("tile_glyph", glyph), ("tip_colour", tip)):
            with open(os.path.join(HERE, f"{stem}{n}.svg"), "w") as f:
                f.write(make(n))
    report()


if __name__ == "__main__":
    main()
