#!/usr/bin/env python3
"""Exports the program's icon for the desktop (run from anywhere):

  org.folvex.Folvex.svg        the 16 x 16 drawing of ../images/make_images.py
                               as squares, one per pixel
  org.folvex.Folvex-N.png      the same drawing at N x N pixels (N = 16, 32,
                               48, 64, 128, 256), each pixel an N/16 square,
                               RGBA with the transparent parts transparent

The drawing is the main window's icon, so the desktop shows the picture the
window shows.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "images"))

import make_images  # noqa: E402

NAME = "org.folvex.Folvex"
SIZES = (16, 32, 48, 64, 128, 256)


def drawing():
    return make_images.tree_icon(16)


def svg(img):
    size = len(img)
    rects = []
    for y, row in enumerate(img):
        x = 0
        while x < len(row):
            c = row[x]
            run = 1
            while x + run < len(row) and row[x + run] == c:
                run += 1
            rgb = make_images.PALETTE[c]
            if rgb is not None:
                rects.append(f'  <rect x="{x}" y="{y}" width="{run}" height="1" '
                             f'fill="#{rgb[0]:02x}{rgb[1]:02x}{rgb[2]:02x}"/>')
            x += run
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size * 8}" height="{size * 8}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
        + "\n".join(rects) + "\n</svg>\n")


def png(img, size):
    scale = size // len(img)
    rows = []
    for row in img:
        line = bytearray(b"\0")
        for c in row:
            rgb = make_images.PALETTE[c]
            pixel = bytes((0, 0, 0, 0)) if rgb is None else bytes(rgb) + b"\xff"
            line += pixel * scale
        rows += [bytes(line)] * scale

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    img = drawing()
    with open(os.path.join(HERE, NAME + ".svg"), "w") as f:
        f.write(svg(img))
    for size in SIZES:
        with open(os.path.join(HERE, f"{NAME}-{size}.png"), "wb") as f:
            f.write(png(img, size))


if __name__ == "__main__":
    main()
