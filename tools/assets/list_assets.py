#!/usr/bin/env python3
"""Prints the Markdown table of generated images (path, size, what) for assets/README.md."""
import os
import re
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    rows = []
    with open(os.path.join(ROOT, "assets", "art", "manifest.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            src, out = line.rstrip("\n").split("\t")
            with open(os.path.join(ROOT, "assets", "art", src)) as s:
                m = re.search(r"<title>(.*?)</title>", s.read())
            what = m.group(1) if m else ""
            base = "res_cn" if out.startswith("cn:") else "res"
            rel = out.removeprefix("cn:")
            w, h = png_size(os.path.join(ROOT, base, rel))
            rows.append((f"{base}/{rel}", f"{w}×{h}", what))
    digits = os.path.join(ROOT, "res", "imgs", "digits")
    for name in sorted(os.listdir(digits)):
        w, h = png_size(os.path.join(digits, name))
        rows.append((f"res/imgs/digits/{name}", f"{w}×{h}", f"digit atlas, 16 cells of {w // 16}×{h} from '+'"))
    rows.sort(key=lambda r: (r[0].startswith("res_cn"), r[0]))
    print("| Path | Size | What |")
    print("|---|---|---|")
    for r in rows:
        print(f"| `{r[0]}` | {r[1]} | {r[2]} |")


if __name__ == "__main__":
    main()
