#!/usr/bin/env python3
"""Draws Korvel's application icon: a tuning ring on a dark tile, with one dot
per degree of the 5-limit just scale placed at its true pitch around the octave
(so the gaps are unequal, unlike a clock face), the root in amber.

Writes korvel.svg (the scalable icon) and korvel-48.png, korvel-256.png (the
fixed sizes the hicolor theme asks for) beside this script, from the same
shapes. Plain Python, no image library; run it after changing a shape and
commit the three outputs.
"""
import math
import os
import struct
import zlib

SIZE = 256  # the drawing's own units
BACKGROUND = (0x1D, 0x24, 0x33)
RING = (0xF0, 0xA8, 0x30)
DOT = (0xF6, 0xE7, 0xC8)
CENTRE = (0xF0, 0xA8, 0x30)
CENTER_X = CENTER_Y = 128
TILE_RADIUS = 48
RING_RADIUS = 82
RING_WIDTH = 10
DOT_RADIUS = 11
ROOT_RADIUS = 16
CENTRE_RADIUS = 24
RATIOS = [(1, 1), (16, 15), (9, 8), (6, 5), (5, 4), (4, 3), (45, 32), (3, 2), (8, 5), (5, 3), (9, 5), (15, 8)]


def dots():
    """(x, y, radius, colour) of each scale degree, clockwise from the top."""
    result = []
    for index, (num, den) in enumerate(RATIOS):
        angle = 2 * math.pi * math.log2(num / den)
        x = CENTER_X + RING_RADIUS * math.sin(angle)
        y = CENTER_Y - RING_RADIUS * math.cos(angle)
        result.append((x, y, ROOT_RADIUS if index == 0 else DOT_RADIUS, RING if index == 0 else DOT))
    return result


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def write_svg(path):
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % ((SIZE,) * 4),
        '  <title>Korvel</title>',
        '  <rect width="%d" height="%d" rx="%d" fill="%s"/>' % (SIZE, SIZE, TILE_RADIUS, hex_colour(BACKGROUND)),
        '  <circle cx="%d" cy="%d" r="%d" fill="none" stroke="%s" stroke-width="%d"/>'
        % (CENTER_X, CENTER_Y, RING_RADIUS, hex_colour(RING), RING_WIDTH),
    ]
    for x, y, radius, colour in dots():
        parts.append('  <circle cx="%.2f" cy="%.2f" r="%d" fill="%s"/>' % (x, y, radius, hex_colour(colour)))
    parts.append('  <circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (CENTER_X, CENTER_Y, CENTRE_RADIUS, hex_colour(CENTRE)))
    parts.append('</svg>')
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(parts) + "\n")


def inside_tile(x, y):
    # A rounded square: inside when the point, pulled into the inner square, lies
    # within the corner radius.
    cx = min(max(x, TILE_RADIUS), SIZE - TILE_RADIUS)
    cy = min(max(y, TILE_RADIUS), SIZE - TILE_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= TILE_RADIUS ** 2


def colour_at(x, y, degree_dots):
    """The colour of the topmost shape at a point in drawing units, or None."""
    for dx, dy, radius, colour in reversed(degree_dots):
        if (x - dx) ** 2 + (y - dy) ** 2 <= radius ** 2:
            return colour
    distance = math.hypot(x - CENTER_X, y - CENTER_Y)
    if distance <= CENTRE_RADIUS:
        return CENTRE
    if abs(distance - RING_RADIUS) <= RING_WIDTH / 2:
        return RING
    if inside_tile(x, y):
        return BACKGROUND
    return None


def write_png(path, pixels_per_side, samples=4):
    degree_dots = dots()
    scale = SIZE / pixels_per_side
    rows = []
    for row in range(pixels_per_side):
        line = bytearray([0])  # filter type: none
        for column in range(pixels_per_side):
            red = green = blue = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = colour_at((column + (sx + 0.5) / samples) * scale,
                                       (row + (sy + 0.5) / samples) * scale, degree_dots)
                    if colour:
                        red += colour[0]; green += colour[1]; blue += colour[2]; covered += 1
            if covered:
                line += bytes([round(red / covered), round(green / covered), round(blue / covered),
                               round(255 * covered / samples ** 2)])
            else:
                line += bytes(4)
        rows.append(bytes(line))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", pixels_per_side, pixels_per_side, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                   chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_svg(os.path.join(here, "korvel.svg"))
    for pixels in (48, 256):
        write_png(os.path.join(here, "korvel-%d.png" % pixels), pixels)
