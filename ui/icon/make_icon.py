#!/usr/bin/env python3
"""Draws the program's icon and writes tervane-line-changer.ico beside this script.

The picture: a sheet of text lines, one of them marked as changed, with a round arrow badge.
Every size is drawn from the same shapes, with 4x4 supersampling; 256 px is stored as PNG, the
smaller sizes as 32-bit bitmaps with an AND mask, which every Windows version reads.

Run it again after changing the drawing: python3 ui/icon/make_icon.py
"""
import math
import os
import struct
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
SUPERSAMPLE = 4

PAPER = (255, 255, 255, 255)
EDGE = (70, 78, 90, 255)
TEXT = (138, 146, 158, 255)
CHANGED = (36, 110, 220, 255)
BADGE = (240, 140, 0, 255)
BADGE_EDGE = (170, 90, 0, 255)
ARROW = (255, 255, 255, 255)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def arc_arrow(cx, cy, r, width, start, end):
    """A ring segment from angle start to end (degrees, clockwise from 12 o'clock)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2:
            return False
        angle = math.degrees(math.atan2(x - cx, cy - y)) % 360
        return start <= angle <= end
    return inside


def layers(size):
    """Shapes in unit coordinates, back to front. Small sizes get fewer, bolder lines."""
    shapes = [
        (rounded_rect(0.12, 0.04, 0.80, 0.96, 0.06), EDGE),
        (rounded_rect(0.16, 0.08, 0.76, 0.92, 0.03), PAPER),
    ]
    rows = [0.20, 0.36, 0.52, 0.68] if size < 32 else [0.18, 0.29, 0.40, 0.51, 0.62, 0.73]
    changed_row = rows[1] if size < 32 else rows[2]
    thickness = 0.075 if size < 32 else 0.05
    for row, length in zip(rows, [0.48, 0.40, 0.46, 0.30, 0.42, 0.26]):
        colour = CHANGED if row == changed_row else TEXT
        shapes.append((rounded_rect(0.23, row, 0.23 + (0.46 if row == changed_row else length),
                                    row + thickness, thickness / 2), colour))
    cx, cy, r = 0.72, 0.72, 0.26
    shapes += [
        (circle(cx, cy, r), BADGE_EDGE),
        (circle(cx, cy, r - 0.025), BADGE),
        (arc_arrow(cx, cy, 0.13, 0.06, 40, 300), ARROW),
    ]
    # The arrow head at the end of the ring (300 degrees), pointing along the turn.
    tip = math.radians(300)
    px, py = cx + 0.13 * math.sin(tip), cy - 0.13 * math.cos(tip)
    tangent = (math.cos(tip), math.sin(tip))  # the clockwise direction at the tip
    normal = (math.sin(tip), -math.cos(tip))
    head = 0.085
    shapes.append((polygon([
        (px + tangent[0] * head, py + tangent[1] * head),
        (px + normal[0] * head, py + normal[1] * head),
        (px - normal[0] * head, py - normal[1] * head),
    ]), ARROW))
    return shapes


def draw(size):
    shapes = layers(size)
    pixels = []
    step = 1.0 / (size * SUPERSAMPLE)
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = (px * SUPERSAMPLE + sx + 0.5) * step
                    y = (py * SUPERSAMPLE + sy + 0.5) * step
                    colour = (0, 0, 0, 0)
                    for inside, fill in shapes:
                        if inside(x, y):
                            colour = fill
                    alpha = colour[3] / 255.0
                    acc[0] += colour[0] * alpha
                    acc[1] += colour[1] * alpha
                    acc[2] += colour[2] * alpha
                    acc[3] += alpha
            n = SUPERSAMPLE * SUPERSAMPLE
            a = acc[3] / n
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(c / n / a)) for c in acc[:3]) + (int(round(a * 255)),))
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    images = [png(draw(s)) if s >= 256 else bitmap(draw(s)) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        edge = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tervane-line-changer.ico")
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
