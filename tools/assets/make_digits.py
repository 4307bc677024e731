#!/usr/bin/env python3
"""Digit atlases for the text-atlas widgets, drawn with the game's own font.

Each atlas is one row of equal cells holding the characters '+' to ':' in ASCII order
("+,-./0123456789:"), so a widget needs only the cell size and the start character '+'.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FONT = os.path.join(ROOT, "res", "fonts", "font_1.ttf")
# ImageMagick's own (a stand-in may come first on PATH); Debian also names it convert-im6.
CONVERT = next((p for p in ("/usr/bin/convert", "/usr/bin/convert-im6") if os.path.exists(p)),
               "/usr/bin/convert")
CHARS = "+,-./0123456789:"

# name: cell width, cell height, point size, fill, outline, outline width, y nudge
ATLASES = {
    "digits_score": (40, 60, 50, "#FFFFFF", "#2D3A4A", 9, 0),
    "digits_big": (58, 88, 76, "#FFD23F", "#2D3A4A", 12, 0),
    "digits_small": (25, 38, 31, "#FFFFFF", "#2D3A4A", 7, 0),
    # "+N" of a collected diamond: it rises over the green hedge, so a dark outline, not green
    "digits_plus": (28, 42, 34, "#B6FF5C", "#2D3A4A", 9, 0),
    "digits_barrier": (20, 30, 27, "#3B2A52", None, 0, 0),
}


def cell(path, ch, w, h, pt, fill, outline, ow, dy):
    cmd = [CONVERT, "-size", f"{w}x{h}", "xc:none", "-font", FONT, "-pointsize", str(pt), "-gravity", "center"]
    off = f"+0{dy:+d}"
    if outline:
        cmd += ["-stroke", outline, "-strokewidth", str(ow), "-fill", outline, "-annotate", off, ch]
    # a hairline of the fill colour thickens the font's strokes a little, for legibility
    cmd += ["-stroke", fill, "-strokewidth", str(max(1.5, pt / 24)), "-fill", fill, "-annotate", off, ch, path]
    subprocess.run(cmd, check=True)


def main():
    out_dir = os.path.join(ROOT, "res", "imgs", "digits")
    os.makedirs(out_dir, exist_ok=True)
    for name, params in ATLASES.items():
        with tempfile.TemporaryDirectory() as tmp:
            cells = []
            for i, ch in enumerate(CHARS):
                p = os.path.join(tmp, f"{i:02d}.png")
                cell(p, ch, *params)
                cells.append(p)
            out = os.path.join(out_dir, name + ".png")
            subprocess.run([CONVERT, *cells, "+append", "-strip", out], check=True)
            subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", out], check=False)
            print(f"  {os.path.relpath(out, ROOT)} cell {params[0]}x{params[1]}, {len(CHARS)} cells from '+'")


if __name__ == "__main__":
    sys.exit(main())
