#!/usr/bin/env python3
"""Writes the home screen's scenery as SVG: the sky (a plain gradient that can be stretched to any
screen), the sun and the ground (drawn at their own shape, placed by the layout), so tall and wide
screens show a round sun and round berries. Same look as imgs/bg/home_bg.png.

    python3 assets/art/layouts/make_home_scenery.py && assets/art/layouts/render.sh
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
NAVY = "#2D3A4A"


def write(name, w, h, title, body):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">\n  <title>{title}</title>\n{body}</svg>\n')


def sky():
    return ('  <defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#3FC3FF"/><stop offset="1" stop-color="#B5EEFF"/>'
            '</linearGradient></defs>\n  <rect width="640" height="960" fill="url(#sky)"/>\n')


def sun():
    c = 120
    return (f'  <circle cx="{c}" cy="{c}" r="110" fill="#FFFFFF" opacity="0.25"/>'
            f'<circle cx="{c}" cy="{c}" r="88" fill="#FFFFFF" opacity="0.25"/>\n'
            f'  <circle cx="{c}" cy="{c}" r="70" fill="#FFE66D"/>'
            f'<circle cx="{c}" cy="{c}" r="56" fill="#FFEF94"/>\n')


def band(rng, w, base, amp, colour):
    d = f"M0 {base}"
    x = 0
    while x < w:
        peak = base - rng.uniform(0, amp)
        end = base + rng.uniform(-4, 6)
        d += f" Q{x + 40:.1f} {peak:.1f} {x + 80:.1f} {end:.1f}"
        x += 80
    return f'  <path d="{d} V330 H0 Z" fill="{colour}"/>\n'


def bush(x, y, s):
    out = f'  <g transform="translate({x} {y}) scale({s})">'
    for cx, cy, r in ((-50, -30, 50), (0, -37, 61), (50, -43, 72), (92, -30, 50)):
        out += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#3A9A4F"/>'
    out += '<rect x="-90" y="-54" width="190" height="54" fill="#3A9A4F"/>'
    for cx in (-56, -6, 44, 84):
        out += f'<ellipse cx="{cx}" cy="-86" rx="22" ry="10.8" fill="#4DB35E" opacity="0.6"/>'
    return out + "</g>\n"


def berries(x, y):
    out = f'  <g transform="translate({x} {y}) scale(0.9)">'
    for cx, cy in ((0, 0), (9, -3), (4, 8), (-7, 6), (13, 7), (-3, -9), (8, -12)):
        out += (f'<circle cx="{cx}" cy="{cy}" r="6.2" fill="#5B2C83" stroke="{NAVY}" '
                f'stroke-width="1.6"/><circle cx="{cx - 1.8}" cy="{cy - 2}" r="1.8" '
                f'fill="#FFFFFF" opacity="0.7"/>')
    return out + "</g>\n"


def flower(x, y, s, petal):
    out = f'  <g transform="translate({x:.1f} {y:.1f}) scale({s:.2f})">'
    for px, py in ((0, -7), (6.7, -2.2), (4.1, 5.7), (-4.1, 5.7), (-6.7, -2.2)):
        out += f'<circle cx="{px}" cy="{py}" r="5.2" fill="{petal}"/>'
    return out + '<circle r="4" fill="#FFCF33"/></g>\n'


def ground():
    w = 960
    rng = random.Random(11)
    body = band(rng, w, 70, 70, "#A6E58F")
    body += band(rng, w, 150, 60, "#7FD36A")
    body += band(rng, w, 230, 40, "#5CBF5A")
    for x, s in ((30, 0.8), (230, 0.7), (470, 0.95), (720, 0.75), (920, 0.85)):
        body += bush(x, 296, s)
    for x, y in ((20, 225), (120, 245), (300, 235), (420, 215), (560, 240), (660, 222),
                 (820, 238), (900, 212)):
        body += berries(x, y)
    for _ in range(34):
        body += flower(rng.uniform(10, w - 10), rng.uniform(268, 320), rng.uniform(0.55, 0.8),
                       rng.choice(("#FFFFFF", "#FFF3A6", "#FFD6E7")))
    body += f'  <rect y="310" width="{w}" height="20" fill="#4DB35E"/>\n'
    return body


write("home_sky.svg", 640, 960, "home sky", sky())
write("home_sun.svg", 240, 240, "home sun", sun())
write("home_ground.svg", 960, 330, "home ground", ground())
