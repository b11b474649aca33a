#!/usr/bin/env python3
"""Draws the program's pictures as XPM files (run from anywhere):

  icon147.xpm   16 x 16  the main window's icon: a folder with its tree
  icon145.xpm   32 x 32  the same picture, larger, for the About page
  anim151.xpm   96 x 16  six 16 x 16 frames of a turning wheel on pure blue,
                         the transparent colour of the animation
  hand134.xpm   32 x 32  a pointing hand, two colours, hot spot (6, 0)

  make_images.py --preview out.png   also writes the four pictures, enlarged,
                                     side by side into a PNG to look at.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = {
    ".": None,  # transparent
    "k": (0x00, 0x00, 0x00),
    "w": (0xFF, 0xFF, 0xFF),
    "y": (0xFF, 0xD8, 0x40),  # folder
    "o": (0xC8, 0x90, 0x10),  # folder shade
    "l": (0x30, 0x50, 0xA0),  # tree lines
    "g": (0xA0, 0xA0, 0xA0),  # file
    "B": (0x00, 0x00, 0xFF),  # mask blue of the animation
    "1": (0xFF, 0xF0, 0x60),  # wheel: the leading spoke ...
    "2": (0xFF, 0xB0, 0x20),
    "3": (0xC0, 0x60, 0x10),
    "4": (0x70, 0x70, 0x80),  # ... and the resting ones
}


def blank(width, height, fill="."):
    return [[fill] * width for _ in range(height)]


def rect(img, x0, y0, x1, y1, c):
    """Fills the rectangle from (x0, y0) to (x1, y1), both included."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = c


def frame_rect(img, x0, y0, x1, y1, edge, inside):
    rect(img, x0, y0, x1, y1, edge)
    if x1 - x0 >= 2 and y1 - y0 >= 2:
        rect(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside)


TREE = [
    "kkkkk...........",
    "kyyyykkkkkk.....",
    "kyyyyyyyyyk.....",
    "kyyyyyyyyyk.....",
    "koooooooooK.....",
    "kkkkkkkkkkk.....",
    "..l.............",
    "..l...kkk.......",
    "..l..kyyykkkk...",
    "..lllkyyyyyyk...",
    "..l..kooooook...",
    "..l..kkkkkkkk...",
    "..l.............",
    "..lllkkkkkk.....",
    ".....kwgggk.....",
    ".....kkkkkk.....",
]


def tree_icon(size):
    """A folder with a tree that leads to a folder and a file; the large
    icon is the small one drawn with pixels twice as large."""
    scale = size // 16
    img = blank(size, size)
    for y, row in enumerate(TREE):
        for x, c in enumerate(row.replace("K", "k")):
            rect(img, x * scale, y * scale, x * scale + scale - 1, y * scale + scale - 1, c)
    return img


def wheel_frame(step):
    """Six spokes round the middle; the leading one is spoke `step`."""
    img = blank(16, 16, "B")
    shades = {0: "1", 1: "2", 2: "3"}  # the spoke and the two behind it
    for spoke in range(6):
        angle = math.radians(spoke * 60 - 90)
        cx, cy = 7.5 + 5.0 * math.cos(angle), 7.5 + 5.0 * math.sin(angle)
        colour = shades.get((step - spoke) % 6, "4")
        for y in range(16):
            for x in range(16):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 3.3:
                    img[y][x] = colour
    return img


def animation_strip():
    frames = [wheel_frame(step) for step in range(6)]
    return [sum((frame[y] for frame in frames), []) for y in range(16)]


HAND = [
    ".....kk.........",
    "....kwwk........",
    "....kwwk........",
    "....kwwk........",
    "....kwwk........",
    "....kwwkkk......",
    "....kwwkwwkkk...",
    "....kwwkwwkwwkk.",
    ".kk.kwwkwwkwwkwk",
    "kwwkkwwwwwwwwwwk",
    "kwwwkwwwwwwwwwwk",
    ".kwwkwwwwwwwwwwk",
    "..kwwwwwwwwwwwwk",
    "..kwwwwwwwwwwwwk",
    "...kwwwwwwwwwwwk",
    "...kwwwwwwwwwwk.",
    "....kwwwwwwwwwk.",
    "....kwwwwwwwwwk.",
    ".....kwwwwwwwk..",
    ".....kwwwwwwwk..",
    ".....kkkkkkkkk..",
]


def hand_cursor():
    img = blank(32, 32)
    for y, row in enumerate(HAND):
        for x, c in enumerate(row):
            img[y][x] = c
    return img


def write_xpm(name, img, hotspot=None):
    used = sorted({c for row in img for c in row})
    width, height = len(img[0]), len(img)
    values = f"{width} {height} {len(used)} 1"
    if hotspot:
        values += f" {hotspot[0]} {hotspot[1]}"
    lines = ["/* XPM */", f"static const char* {name.split('.')[0]}[] = {{", f'"{values}",']
    for c in used:
        rgb = PALETTE[c]
        colour = "None" if rgb is None else "#%02X%02X%02X" % rgb
        lines.append(f'"{c} c {colour}",')
    lines += [f'"{"".join(row)}",' for row in img]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_preview(path, images, zoom=6):
    gap = 4
    width = sum(len(img[0]) * zoom + gap for img in images)
    height = max(len(img) for img in images) * zoom
    canvas = [[(0xE0, 0xE0, 0xE0)] * width for _ in range(height)]
    left = 0
    for img in images:
        for y, row in enumerate(img):
            for x, c in enumerate(row):
                rgb = PALETTE[c]
                if rgb is None:
                    continue
                for dy in range(zoom):
                    for dx in range(zoom):
                        canvas[y * zoom + dy][left + x * zoom + dx] = rgb
        left += len(img[0]) * zoom + gap
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in canvas)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    images = {
        "icon147.xpm": (tree_icon(16), None),
        "icon145.xpm": (tree_icon(32), None),
        "anim151.xpm": (animation_strip(), None),
        "hand134.xpm": (hand_cursor(), (6, 0)),
    }
    for name, (img, hotspot) in images.items():
        write_xpm(name, img, hotspot)
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        write_preview(sys.argv[2], [img for img, _ in images.values()])


if __name__ == "__main__":
    main()
