#!/usr/bin/env python3
"""Draws the programs' window icon (a tulip on a green leaf, 64 x 64) as
plonix.png and writes its pixels into ../program_icon_data.h, one 32-bit
0xAARRGGBB value a pixel, row by row: the programs make the icon from them
at start without a picture decoder (reading a PNG through Qt's image reader
first loads every image format plug-in installed)."""
import math
import os
import struct
import zlib

SIZE = 64


def pixel(x, y):
    cx, cy = x + 0.5, y + 0.5
    # rounded square in dark green
    r = 12
    dx = max(abs(cx - 32) - (32 - r), 0)
    dy = max(abs(cy - 32) - (32 - r), 0)
    if dx * dx + dy * dy > r * r:
        return (0, 0, 0, 0)
    colour = (34, 110, 58, 255)
    # stem
    if abs(cx - 32) < 2.2 and 30 < cy < 56:
        colour = (150, 210, 110, 255)
    # leaf
    if ((cx - 40) / 9) ** 2 + ((cy - 46) / 4) ** 2 < 1:
        colour = (150, 210, 110, 255)
    # tulip cup: a half ellipse with three points on top
    if ((cx - 32) / 14) ** 2 + ((cy - 24) / 11) ** 2 < 1 and cy > 20:
        colour = (232, 48, 72, 255)
    for px in (20, 32, 44):
        if cy <= 22 and cy >= 9 and abs(cx - px) < (cy - 9) * 0.62:
            colour = (232, 48, 72, 255)
    return colour


rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "plonix.png"), "wb") as f:
    f.write(png)
argb = [(a << 24) | (r << 16) | (g << 8) | b for y in range(SIZE) for (r, g, b, a) in (pixel(x, y) for x in range(SIZE))]
with open(os.path.join(here, "..", "program_icon_data.h"), "w") as f:
    f.write("#pragma once\n\n// The programs' window icon (icons/plonix.png, drawn by icons/make_icon.py):\n"
            "// %d x %d pixels, row by row, each as 0xAARRGGBB (QImage::Format_ARGB32).\n\n" % (SIZE, SIZE))
    f.write("inline constexpr int kProgramIconSize = %d;\n\n" % SIZE)
    f.write("inline constexpr unsigned int kProgramIconPixels[] = {\n")
    for i in range(0, len(argb), 8):
        f.write("    " + ", ".join("0x%08x" % v for v in argb[i:i + 8]) + ",\n")
    f.write("};\n")
