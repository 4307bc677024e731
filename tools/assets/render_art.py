#!/usr/bin/env python3
"""Renders every SVG named in assets/art/manifest.txt to its PNG under res/ or res_cn/.

The PNG takes the SVG's own width and height. Each PNG is then squeezed with pngquant
(palette, near-lossless) and optipng when they are installed.
"""
import concurrent.futures as cf
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "assets", "art")


def targets():
    with open(os.path.join(ART, "manifest.txt")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            src, out = line.split("\t")
            base = "res_cn" if out.startswith("cn:") else "res"
            yield os.path.join(ART, src), os.path.join(ROOT, base, out.removeprefix("cn:"))


def size_of(svg_path):
    with open(svg_path) as f:
        head = f.read(600)
    m = re.search(r'<svg[^>]*\bwidth="([\d.]+)"[^>]*\bheight="([\d.]+)"', head)
    return int(float(m.group(1))), int(float(m.group(2)))


def render(job):
    src, out = job
    w, h = size_of(src)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", out, src], check=True)
    if shutil.which("pngquant"):
        # exit code 98/99: the palette version would be larger or too lossy; keep the original
        subprocess.run(["pngquant", "--quality=88-100", "--speed", "1", "--strip", "--force",
                        "--skip-if-larger", "--ext", ".png", out], check=False)
    if shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", out], check=True)
    return out, w, h


def main():
    jobs = list(targets())
    only = sys.argv[1:]
    if only:
        jobs = [j for j in jobs if any(o in j[0] or o in j[1] for o in only)]
    with cf.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as ex:
        for out, w, h in ex.map(render, jobs):
            print(f"  {os.path.relpath(out, ROOT)} {w}x{h}")


if __name__ == "__main__":
    main()
