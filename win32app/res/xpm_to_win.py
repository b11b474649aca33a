#!/usr/bin/env python3
"""Turns the program's XPM pictures (res/images/) into the files the Windows
resource compiler takes:

  xpm_to_win.py ico  IN.xpm OUT.ico   an icon, 32 bits with its AND mask
  xpm_to_win.py cur  IN.xpm OUT.cur   a two-colour cursor, hot spot from
                                      the XPM header
  xpm_to_win.py bmp  IN.xpm OUT.bmp   a 24-bit bitmap; transparent pixels
                                      become pure blue, the animation's
                                      mask colour
"""

import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"([^"]*)"', f.read())
    head = strings[0].split()
    width, height, ncolors, cpp = (int(v) for v in head[:4])
    hotspot = (int(head[4]), int(head[5])) if len(head) >= 6 else (0, 0)
    colors = {}
    for line in strings[1:1 + ncolors]:
        key, rest = line[:cpp], line[cpp:].split()
        value = rest[rest.index("c") + 1]
        colors[key] = None if value.lower() == "none" else (
            int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16))
    rows = strings[1 + ncolors:1 + ncolors + height]
    pixels = [[colors[row[x * cpp:(x + 1) * cpp]] for x in range(width)] for row in rows]
    return width, height, hotspot, pixels


def and_mask(width, height, pixels):
    """Bottom-up rows of 1 bit per pixel, each padded to 32 bits; 1 means
    transparent."""
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if pixels[y][x] is None:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def icon_image(width, height, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            p = pixels[y][x]
            xor += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
    return header + bytes(xor) + and_mask(width, height, pixels)


def cursor_image(width, height, pixels):
    """Monochrome: XOR white where the picture is white, AND set where it
    is transparent."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    stride = ((width + 31) // 32) * 4
    xor = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            p = pixels[y][x]
            if p is not None and sum(p) > 384:
                row[x // 8] |= 0x80 >> (x % 8)
        xor += row
    return header + palette + bytes(xor) + and_mask(width, height, pixels)


def directory(kind, width, height, image, hotspot):
    planes, bits = (1, 32) if kind == 1 else hotspot
    return (struct.pack("<HHH", 0, kind, 1) +
            struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, planes, bits,
                        len(image), 22) + image)


def bitmap(width, height, pixels):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            p = pixels[y][x] or (0, 0, 255)
            row += bytes((p[2], p[1], p[0]))
        data += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 0, 0, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info)) + info + data


def main():
    kind, source, target = sys.argv[1:4]
    width, height, hotspot, pixels = read_xpm(source)
    if kind == "ico":
        out = directory(1, width, height, icon_image(width, height, pixels), None)
    elif kind == "cur":
        out = directory(2, width, height, cursor_image(width, height, pixels), hotspot)
    elif kind == "bmp":
        out = bitmap(width, height, pixels)
    else:
        sys.exit("unknown kind " + kind)
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
