#!/usr/bin/env python3
"""Draws Orlith's icon set and writes it to resources/icons/.

The mark is four rounded blue tiles in a 2x2 grid on a near-white field, darkest at the top
left and lightest at the bottom right, joined by short light-blue links. Each size is drawn on
its own pixel grid (margins, gaps, tiles and links land on whole pixels) so the straight edges
stay sharp at 16 px instead of being a downscaled blur; only the rounded corners are
anti-aliased.

The output is deterministic: the same script writes the same bytes every time, so the committed
images only change when the artwork does. The 32 px image is also compiled into the shell as the
default window icon, so rerunning this script changes the executable too.

Usage: tools/make_icons.py [output folder]   (default: resources/icons beside this script)
"""

import os
import struct
import sys
import zlib

FIELD = (0xF5, 0xF8, 0xFC)
LINK = (0xA8, 0xD1, 0xF7)
# Row-major: top left, top right, bottom left, bottom right.
TILES = (
    (0x0B, 0x3C, 0x8C),
    (0x16, 0x64, 0xC8),
    (0x2B, 0x82, 0xE6),
    (0x63, 0xAE, 0xF6),
)

# The order of the images inside icon.ico: the 32 px image comes first because that is the one
# the window system picks for most surfaces.
ICO_ORDER = (32, 16, 24, 48, 64, 256)


def layout(size):
    """Whole-pixel geometry for one size: margin, gap, tile edge, link thickness, corner radius."""
    margin = max(1, round(size * 0.075))
    gap = max(2, round(size / 8))
    tile = (size - 2 * margin - gap) // 2
    # Whatever rounding left over goes into the gap so the grid stays centred.
    gap = size - 2 * margin - 2 * tile
    # A link has the tile's parity so it sits exactly on the tile's centre line.
    link = tile % 2 + 2 * max(1, round((tile / 5.5 - tile % 2) / 2))
    radius = max(1.25, tile * 0.24)
    return margin, gap, tile, link, radius


def rounded_rect_distance(x, y, rect, radius):
    """Signed distance from (x, y) to a rounded rectangle (negative inside)."""
    x0, y0, x1, y1 = rect
    half_w = (x1 - x0) / 2
    half_h = (y1 - y0) / 2
    qx = abs(x - (x0 + half_w)) - (half_w - radius)
    qy = abs(y - (y0 + half_h)) - (half_h - radius)
    outside = (max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2) ** 0.5
    return outside + min(max(qx, qy), 0.0) - radius


SUBSAMPLES = 8


def coverage(px, py, rect, radius):
    """Fraction of pixel (px, py) inside the shape: exact away from edges, 8x8 samples near them."""
    d = rounded_rect_distance(px + 0.5, py + 0.5, rect, radius)
    if d <= -0.75:
        return 1.0
    if d >= 0.75:
        return 0.0
    inside = 0
    for sy in range(SUBSAMPLES):
        y = py + (sy + 0.5) / SUBSAMPLES
        for sx in range(SUBSAMPLES):
            x = px + (sx + 0.5) / SUBSAMPLES
            if rounded_rect_distance(x, y, rect, radius) <= 0.0:
                inside += 1
    return inside / (SUBSAMPLES * SUBSAMPLES)


def paint(canvas, size, rect, radius, colour):
    x0, y0, x1, y1 = rect
    for py in range(max(0, int(y0) - 1), min(size, int(y1) + 2)):
        row = canvas[py]
        for px in range(max(0, int(x0) - 1), min(size, int(x1) + 2)):
            a = coverage(px, py, rect, radius)
            if a <= 0.0:
                continue
            base = row[px]
            row[px] = tuple(b + (c - b) * a for b, c in zip(base, colour))


def draw(size):
    """Returns the image as rows of (r, g, b) floats in 0..255; every pixel is opaque."""
    margin, gap, tile, link, radius = layout(size)
    canvas = [[FIELD] * size for _ in range(size)]
    origins = (margin, margin + tile + gap)

    # Links first, reaching into the tiles so the tiles' own edges are the only seams.
    for i, o in enumerate(origins):
        along = o + (tile - link) / 2
        # Horizontal link of row i, vertical link of column i.
        paint(canvas, size, (margin + tile - 1, along, margin + tile + gap + 1, along + link), 0.0,
              LINK)
        paint(canvas, size, (along, margin + tile - 1, along + link, margin + tile + gap + 1), 0.0,
              LINK)

    for index, colour in enumerate(TILES):
        x = origins[index % 2]
        y = origins[index // 2]
        paint(canvas, size, (x, y, x + tile, y + tile), radius, colour)
    return canvas


def to_rgba(canvas):
    out = bytearray()
    for row in canvas:
        for r, g, b in row:
            out += bytes((round(r), round(g), round(b), 255))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 0:
            pred = 0
        elif kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) // 2
        else:
            pred = paeth(a, b, c)
        out[i] = (x - pred) & 0xFF
    return out


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(size, rgba):
    stride = size * 4
    prev = bytes(stride)
    raw = bytearray()
    for y in range(size):
        row = rgba[y * stride:(y + 1) * stride]
        # The usual heuristic: the filter whose output has the smallest sum of signed bytes.
        best = min(
            (sum(v if v < 128 else 256 - v for v in filter_row(k, row, prev, 4)), k)
            for k in range(5))[1]
        raw.append(best)
        raw += filter_row(best, row, prev, 4)
        prev = row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def encode_ico(images):
    """images: (size, png bytes) in directory order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, png in images:
        edge = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return directory + entries + b"".join(png for _, png in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "icons")
    os.makedirs(out_dir, exist_ok=True)

    pngs = {size: encode_png(size, to_rgba(draw(size))) for size in (16, 24, 32, 48, 64, 128, 256)}
    files = {"%dx%d.png" % (s, s): pngs[s] for s in (16, 24, 32, 48, 64, 256)}
    files["128x128.png"] = pngs[128]
    files["128x128@2x.png"] = pngs[256]
    files["icon.ico"] = encode_ico([(s, pngs[s]) for s in ICO_ORDER])

    for name, data in sorted(files.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%-16s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
