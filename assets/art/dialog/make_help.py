#!/usr/bin/env python3
"""Writes the how-to-play picture of the help dialog, in English and in Chinese.

    python3 assets/art/dialog/make_help.py    (then: tools/make-assets.sh art)

Six illustrated panels in two columns, each a small scene drawn from the game's own art (tiles,
bird, diamond, barrier, energy button, footprints) with a short text under it, and one line
about the end of a game below them. The pictures are shared; only the texts differ, so the
Chinese twin (res_cn/) is the same file with other words.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.dirname(HERE)

W, H = 540, 700
COLS, ROWS = 2, 3
GAP = 12
PANEL_W = (W - GAP) // COLS          # 264
PANEL_H = 212
FOOTER_Y = ROWS * PANEL_H + (ROWS - 1) * GAP + 8
INK = "#2D3A4A"
PANEL_FILL = "#EAF6FF"
ACCENT = "#FF9F43"

TEXTS = {
    "en": {
        "font": 'font-family="Comfortaa" font-weight="bold"',
        "size": 16.5,
        "panels": [
            ["Tap a free cell next to", "the bird: it hops there", "and paints it its colour."],
            ["3 or more touching cells", "of one colour vanish", "and score points."],
            ["Clear again on the next", "hop for a combo: your", "points are multiplied!"],
            ["2 clears give 1 energy.", "Hold the energy button", "to hop back (up to 5)."],
            ["Diamonds pop up now and", "then: hop on one to take", "it. New birds cost some!"],
            ["A bramble blocks its cell.", "Clear cells next to it", "as often as it shows."],
        ],
        "footer": "No free cell next to the bird? Game over!",
    },
    "cn": {
        "font": 'font-family="WenQuanYi Micro Hei" font-weight="normal"',
        "size": 18,
        "panels": [
            ["点击小鸟旁边的空格，", "小鸟跳过去，", "涂上它带着的颜色。"],
            ["同一种颜色的格子", "连成3个或更多", "就会消除并得分。"],
            ["每一跳都消除就是连击，", "连得越多，", "得分倍数越高！"],
            ["每消除2次得1点能量。", "按住能量按钮，", "小鸟沿脚印后退（最多5步）。"],
            ["钻石会不时出现，", "跳上去就能收集，", "攒钻石换新小鸟！"],
            ["荆棘会挡住格子。", "在它旁边消除格子，", "次数达到数字就能打破。"],
        ],
        "footer": "小鸟旁边没有空格时，游戏就结束了！",
    },
}


def piece(rel, x, y, w, h, extra=""):
    """Another SVG of the art folder, drawn into the box (x, y, w, h)."""
    with open(os.path.join(ART, rel)) as f:
        src = f.read()
    src = re.sub(r"<title>.*?</title>", "", src, flags=re.S)
    m = re.search(r"<svg\b[^>]*>", src)
    view = re.search(r'viewBox="([^"]*)"', m.group(0))
    if view:
        box = view.group(1)
    else:
        sw = re.search(r'\bwidth="([\d.]+)"', m.group(0)).group(1)
        sh = re.search(r'\bheight="([\d.]+)"', m.group(0)).group(1)
        box = f"0 0 {sw} {sh}"
    inner = src[m.end():src.rindex("</svg>")]
    return (f'<svg x="{x}" y="{y}" width="{w}" height="{h}" viewBox="{box}" {extra}>'
            f"{inner}</svg>")


def tile(kind, x, y, s=56):
    names = {0: "common/tile_blank.svg", 1: "common/tile_colour1.svg",
             2: "common/tile_colour2.svg", 3: "common/tile_colour3.svg"}
    out = piece(names[kind], x, y, s, s)
    if kind:
        out += piece(f"common/tile_glyph{kind}.svg", x, y, s, s)
    return out


def sparkle(cx, cy, r, fill="#FFCF33"):
    k = r * 0.22
    return (f'<path d="M{cx} {cy - r} Q{cx + k} {cy - k} {cx + r} {cy} Q{cx + k} {cy + k} {cx} '
            f'{cy + r} Q{cx - k} {cy + k} {cx - r} {cy} Q{cx - k} {cy - k} {cx} {cy - r} Z" '
            f'fill="{fill}"/>')


def arrow(x1, y1, x2, y2, lift=26, color="#FF6B6B"):
    mx, my = (x1 + x2) / 2, min(y1, y2) - lift
    return (f'<path d="M{x1} {y1} Q{mx} {my} {x2} {y2}" fill="none" stroke="{color}" '
            f'stroke-width="5" stroke-linecap="round"/>'
            f'<path d="M{x2 - 9} {y2 - 11} L{x2 + 3} {y2 + 2} L{x2 - 13} {y2 + 5} Z" '
            f'fill="{color}"/>')


def label(x, y, text, size=22, fill="#FFFFFF", stroke=INK, anchor="middle"):
    return (f'<text x="{x}" y="{y}" font-family="Comfortaa" font-weight="bold" '
            f'font-size="{size}" text-anchor="{anchor}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{size / 7:.1f}" paint-order="stroke" '
            f'stroke-linejoin="round">{text}</text>')


# Each scene draws inside its panel's picture area: 264 x 124 from the panel's top left.

def scene_move():
    out = [tile(0, 26, 52), tile(1, 150, 52), tile(0, 206, 52)]
    out.append(piece("birds/bird_1_pip_body.svg", 16, 10, 76, 76))
    out.append(piece("common/tip_colour1.svg", 82, 4, 34, 34))
    out.append(arrow(92, 46, 168, 44, lift=34))
    out.append(sparkle(196, 58, 8))
    return "".join(out)


def scene_group():
    out = [tile(3, 20, 40), tile(3, 78, 40), tile(3, 136, 40), tile(2, 194, 40)]
    for cx, cy, r in ((30, 40, 10), (104, 100, 8), (160, 38, 9), (74, 30, 6)):
        out.append(sparkle(cx, cy, r))
    out.append(label(106, 30, "+3", size=24, fill="#B6F05A", stroke="#2E7D32"))
    return "".join(out)


def scene_combo():
    # A first clear, then a second one on the very next hop: twice the points.
    out = [tile(2, 12, 62, 40), tile(2, 52, 62, 40), tile(2, 92, 62, 40)]
    out.append(label(72, 50, "×1", size=24, fill="#FFFFFF"))
    out.append(arrow(140, 84, 168, 84, lift=0, color=ACCENT))
    out.append(tile(1, 180, 30, 36))
    out.append(tile(1, 180, 66, 36))
    out.append(tile(1, 216, 66, 36))
    out.append(label(234, 52, "×2", size=28, fill="#FFCF33"))
    out.append(sparkle(176, 28, 8))
    out.append(sparkle(254, 104, 7))
    return "".join(out)


def scene_energy():
    # The energy button, the bar it fills, and the bird walking back along its footprints.
    out = [piece("ui/btn_energy.svg", 10, 18, 84, 84)]
    out.append('<rect x="108" y="14" width="144" height="24" rx="12" fill="#3A4A5E" '
               'stroke="#FFFFFF" stroke-width="3"/>')
    out.append('<rect x="113" y="19" width="64" height="14" rx="7" fill="#FFB020"/>')
    for i in range(1, 5):
        out.append(f'<rect x="{111 + i * 27.6:.1f}" y="19" width="2" height="14" '
                   f'fill="#FFFFFF" opacity="0.45"/>')
    for i, x in enumerate((150, 182, 214)):
        out.append(piece("common/footprint.svg", x, 52 + (i % 2) * 6, 34, 34,
                         f'opacity="{0.45 + i * 0.25:.2f}"'))
    out.append(piece("birds/bird_1_pip_body.svg", 102, 44, 50, 50))
    out.append(arrow(238, 100, 140, 100, lift=-16, color=ACCENT))
    return "".join(out)


def scene_diamond():
    out = [tile(0, 32, 56), tile(0, 150, 56)]
    out.append(piece("common/diamond.svg", 148, 40, 60, 60))
    out.append(piece("birds/bird_2_sky_body.svg", 22, 14, 76, 76))
    out.append(arrow(96, 48, 170, 42, lift=30))
    out.append(sparkle(214, 42, 9, "#FFFFFF"))
    out.append(label(224, 108, "+5", size=22, fill="#B6F05A", stroke="#2E7D32"))
    return "".join(out)


def scene_barrier():
    out = [tile(0, 100, 8, 52), tile(2, 44, 62, 52), tile(0, 156, 62, 52)]
    out.append(piece("board/barrier.svg", 100, 62, 52, 52))
    out.append(f'<text x="126" y="96" font-family="Comfortaa" font-weight="bold" '
               f'font-size="17" text-anchor="middle" fill="#3B2A52">3</text>')
    for cx, cy in ((56, 66), (86, 100)):
        out.append(sparkle(cx, cy, 8))
    out.append(label(186, 52, "-1", size=24, fill="#FFFFFF"))
    return "".join(out)


SCENES = [scene_move, scene_group, scene_combo, scene_energy, scene_diamond, scene_barrier]


def panel(index, lang):
    col, row = index % COLS, index // COLS
    x, y = col * (PANEL_W + GAP), row * (PANEL_H + GAP)
    t = TEXTS[lang]
    out = [f'<g transform="translate({x} {y})">',
           f'<rect x="0" y="0" width="{PANEL_W}" height="{PANEL_H}" rx="22" '
           f'fill="{PANEL_FILL}"/>',
           f'<g transform="translate(0 4)">{SCENES[index]()}</g>',
           f'<circle cx="22" cy="22" r="15" fill="{ACCENT}" stroke="#FFFFFF" '
           f'stroke-width="3"/>',
           f'<text x="22" y="30" font-family="Comfortaa" font-weight="bold" font-size="20" '
           f'text-anchor="middle" fill="#FFFFFF">{index + 1}</text>']
    line_h = t["size"] * 1.38
    top = 152
    for i, line in enumerate(t["panels"][index]):
        out.append(f'<text x="{PANEL_W / 2}" y="{top + i * line_h:.1f}" {t["font"]} '
                   f'font-size="{t["size"]}" text-anchor="middle" fill="{INK}">{line}</text>')
    out.append("</g>")
    return "".join(out)


def picture(lang):
    t = TEXTS[lang]
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
             f'viewBox="0 0 {W} {H}">',
             f"<title>how to play: six illustrated panels and the end of a game"
             f"{' (Chinese)' if lang == 'cn' else ''}</title>"]
    parts += [panel(i, lang) for i in range(COLS * ROWS)]
    parts.append(f'<rect x="0" y="{FOOTER_Y}" width="{W}" height="{H - FOOTER_Y}" rx="20" '
                 f'fill="#FFE3C2"/>')
    parts.append(f'<text x="{W / 2}" y="{FOOTER_Y + (H - FOOTER_Y) / 2 + t["size"] * 0.36:.1f}" '
                 f'{t["font"]} font-size="{t["size"] + 1}" text-anchor="middle" '
                 f'fill="#A14F12">{t["footer"]}</text>')
    parts.append("</svg>\n")
    return "\n".join(parts)


def main():
    for lang, folder in (("en", "dialog"), ("cn", "dialog_cn")):
        path = os.path.join(ART, folder, "help_content.svg")
        with open(path, "w") as f:
            f.write(picture(lang))
        print(f"  {os.path.relpath(path, ART)}")


if __name__ == "__main__":
    main()
