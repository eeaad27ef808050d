#!/usr/bin/env python3
"""Draws the window icon (a white cross on a teal rounded square) as a
multi-size .ico with PNG images. Usage: scripts/draw_icon.py assets/branding/kalventora.ico"""
import struct
import sys
import zlib

TEAL = (0, 121, 107)
WHITE = (255, 255, 255)


def coverage(size, x, y, samples=4):
    """Fractions of the pixel covered by the square and by the cross."""
    square = cross = 0
    radius = 0.22 * size
    inset = 0.04 * size
    arm, half = 0.60 * size, 0.11 * size
    c = size / 2
    for sy in range(samples):
        for sx in range(samples):
            px = x + (sx + 0.5) / samples
            py = y + (sy + 0.5) / samples
            lo, hi = inset + radius, size - inset - radius
            dx = max(lo - px, 0, px - hi)
            dy = max(lo - py, 0, py - hi)
            inside = px >= inset and px <= size - inset and py >= inset and py <= size - inset
            if inside and dx * dx + dy * dy <= radius * radius:
                square += 1
                horizontal = abs(py - c) <= half and abs(px - c) <= arm / 2
                vertical = abs(px - c) <= half and abs(py - c) <= arm / 2
                if horizontal or vertical:
                    cross += 1
    n = samples * samples
    return square / n, cross / n


def png(size):
    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            sq, cr = coverage(size, x, y)
            mix = cr / sq if sq else 0
            rgb = [round(TEAL[i] * (1 - mix) + WHITE[i] * mix) for i in range(3)]
            row += bytes(rgb + [round(255 * sq)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main(path):
    sizes = [16, 24, 32, 48, 64, 128, 256]
    images = [png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
