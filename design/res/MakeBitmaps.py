#!/usr/bin/env python3
"""Draws the 24x24 palette images as 16-colour BMP files: the seven of the design-time package
here, and the schema metadata data set's, which the runtime library carries, in runtime/.

Run from this folder after changing a picture; the build embeds the .bmp files as they are.
The lower left pixel holds the background colour, which the environment shows transparent.
"""

import struct

# The 16 standard colours, index order of a 4-bit BMP palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GRAY, RED, LIME, YELLOW, BLUE, \
    FUCHSIA, AQUA, WHITE = range(16)
SIZE = 24
BACKGROUND = FUCHSIA


class Picture:
    def __init__(self):
        self.px = [[BACKGROUND] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and line is not None:
                    self.set(x, y, line)
                elif fill is not None:
                    self.set(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, fill=None, line=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0:
                    inner = ((x - cx) / max(rx - 1, 0.5)) ** 2 + ((y - cy) / max(ry - 1, 0.5)) ** 2
                    if inner > 1.0 and line is not None:
                        self.set(x, y, line)
                    elif fill is not None:
                        self.set(x, y, fill)

    def cylinder(self, x0, x1, top, bottom, body, rim):
        cx, rx = (x0 + x1) / 2, (x1 - x0) / 2
        self.ellipse(cx, bottom, rx, 2.5, fill=body, line=BLACK)
        self.rect(x0, top, x1, bottom, fill=body)
        self.vline(x0, top, bottom, BLACK)
        self.vline(x1, top, bottom, BLACK)
        self.ellipse(cx, top, rx, 2.5, fill=rim, line=BLACK)

    def grid(self, x0, y0, x1, y1, header, cell):
        self.rect(x0, y0, x1, y1, fill=cell, line=BLACK)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, fill=header)
        for y in range(y0 + 4, y1, 4):
            self.hline(x0, x1, y, GRAY)
        for x in range(x0 + 6, x1, 6):
            self.vline(x, y0 + 4, y1 - 1, GRAY)

    def arrow_right(self, x0, x1, y, c):
        for t in range(3):
            self.hline(x0, x1 - 3, y + t - 1, c)
        for d in range(5):
            self.vline(x1 - 4 + d, y - 4 + d, y + 4 - d, c)

    def bmp(self):
        row_bytes = SIZE // 2
        pixels = bytearray()
        for y in range(SIZE - 1, -1, -1):  # bottom-up rows
            row = self.px[y]
            for x in range(0, SIZE, 2):
                pixels.append((row[x] << 4) | row[x + 1])
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        offset = 14 + 40 + len(palette)
        info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, row_bytes * SIZE, 2835, 2835, 16, 0)
        header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        return header + info + palette + bytes(pixels)


def session():
    p = Picture()
    p.ellipse(8, 8, 6, 6, fill=YELLOW, line=BLACK)   # key bow
    p.ellipse(8, 8, 2, 2, fill=BACKGROUND, line=BLACK)
    for t in range(3):
        p.hline(12, 21, 8 + t, OLIVE)
    p.hline(12, 21, 8, BLACK)
    p.hline(12, 21, 10, BLACK)
    p.vline(17, 11, 14, BLACK)
    p.vline(20, 11, 15, BLACK)
    p.cylinder(3, 14, 16, 21, TEAL, AQUA)
    return p


def database():
    p = Picture()
    p.cylinder(4, 19, 4, 19, TEAL, AQUA)
    p.hline(5, 18, 9, NAVY)
    p.hline(5, 18, 14, NAVY)
    return p


def stored_proc():
    p = Picture()
    p.cylinder(2, 13, 6, 20, TEAL, AQUA)
    # a yellow bolt: code that runs inside the server
    for i, x in enumerate(range(20, 14, -1)):
        p.hline(x - 2, x, 2 + i, YELLOW)
    p.hline(14, 20, 8, YELLOW)
    for i, x in enumerate(range(19, 13, -1)):
        p.hline(x - 2, x, 9 + i, YELLOW)
    p.set(14, 15, BLACK)
    return p


def update_sql():
    p = Picture()
    p.grid(1, 6, 16, 21, NAVY, WHITE)
    # a pencil from the upper right
    for i in range(10):
        p.set(22 - i, 1 + i, BLACK)
        p.set(22 - i, 2 + i, RED)
        p.set(22 - i, 3 + i, MAROON)
        p.set(22 - i, 4 + i, BLACK)
    p.set(12, 12, BLACK)
    p.set(11, 13, BLACK)
    return p


def query():
    p = Picture()
    p.grid(1, 1, 16, 16, NAVY, WHITE)
    p.ellipse(15, 15, 5, 5, fill=AQUA, line=BLACK)   # magnifier
    for i in range(4):
        p.set(19 + i, 19 + i, BLACK)
        p.set(20 + i, 19 + i, GRAY)
    return p


def table():
    p = Picture()
    p.grid(1, 3, 22, 20, NAVY, WHITE)
    return p


def batch_move():
    p = Picture()
    p.cylinder(1, 8, 4, 19, TEAL, AQUA)
    p.cylinder(15, 22, 4, 19, GREEN, LIME)
    p.arrow_right(8, 16, 12, RED)
    return p


def sql_metadata():
    p = Picture()
    p.cylinder(1, 10, 4, 19, TEAL, AQUA)
    # a list of names beside the database: the catalog it reads
    p.rect(12, 2, 22, 21, fill=WHITE, line=BLACK)
    p.rect(13, 3, 21, 5, fill=NAVY)
    for y in range(8, 21, 3):
        p.hline(14, 20 if y % 2 else 18, y, BLACK)
    return p


# Images the runtime library carries, for classes the design-time package has no image of.
RUNTIME_PICTURES = {"TKZQSQLMETADATA": sql_metadata}

PICTURES = {
    "TKZQSESSION": session, "TKZQDATABASE": database, "TKZQSTOREDPROC": stored_proc,
    "TKZQUPDATESQL": update_sql, "TKZQQUERY": query, "TKZQTABLE": table,
    "TKZQBATCHMOVE": batch_move,
}

if __name__ == "__main__":
    for folder, pictures in (("", PICTURES), ("runtime/", RUNTIME_PICTURES)):
        for name, draw in pictures.items():
            picture = draw()
            picture.set(0, SIZE - 1, BACKGROUND)
            with open(folder + name + ".bmp", "wb") as f:
                f.write(picture.bmp())
