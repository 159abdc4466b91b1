#!/usr/bin/env python3
"""Draws the print settings dialog's pictures into res/pictures/.

The page samples (one per file separation, without and with the file-name box)
and the four wrap-style pictures of the line-wrap list, each at 100 % and, with
the suffix @2x, at 200 %. Every shape is placed on whole pixels of its own scale,
so both sizes stay crisp. Standard library only: run it again after a change and
commit the PNGs.
"""

import os
import struct
import sys
import zlib

# A 16-colour palette; pictures index into it.
PALETTE = {
    "white": (255, 255, 255),
    "paper": (252, 252, 252),
    "edge": (96, 96, 96),
    "shadow": (170, 170, 170),
    "text1": (150, 150, 150),   # the first file's rows
    "text2": (95, 95, 95),      # the second file's rows
    "rule": (40, 40, 40),
    "box": (0, 0, 0),
    "name": (70, 70, 150),      # the file name inside its box
    "cream": (255, 251, 240),   # the wrap pictures' ground
    "row": (64, 64, 64),
    "cont": (0, 0, 176),        # the continuation of a wrapped line
    "margin": (176, 176, 176),  # the right edge of the body
    "cut": (208, 0, 0),
}
NAMES = list(PALETTE)
assert len(NAMES) <= 16


class Picture:
    def __init__(self, width, height, ground):
        self.w, self.h = width, height
        self.px = [[NAMES.index(ground)] * width for _ in range(height)]

    def fill(self, x, y, w, h, colour):
        c = NAMES.index(colour)
        for yy in range(max(0, y), min(self.h, y + h)):
            row = self.px[yy]
            for xx in range(max(0, x), min(self.w, x + w)):
                row[xx] = c

    def frame(self, x, y, w, h, colour, t=1):
        self.fill(x, y, w, t, colour)
        self.fill(x, y + h - t, w, t, colour)
        self.fill(x, y, t, h, colour)
        self.fill(x + w - t, y, t, h, colour)

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = b"".join(b"\x00" + bytes((row[i] << 4 | (row[i + 1] if i + 1 < self.w else 0))
                                        for i in range(0, self.w, 2)) for row in self.px)
        palette = b"".join(bytes(PALETTE[n]) for n in NAMES)
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 4, 3, 0, 0, 0))
                + chunk(b"PLTE", palette)
                + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


# ---- Page samples: 56 x 80 for one page, 112 x 80 for two pages side by side ----

PAGE_W, PAGE_H = 50, 74   # one thumbnail page, at 100 %
ROW = 4                   # the pitch of the text rows, at 100 %


class Page:
    """One thumbnail page at scale s, with a cursor that runs down its rows."""

    def __init__(self, pic, left, top, s):
        self.pic, self.s = pic, s
        self.x, self.y = left * s, top * s
        pic.fill(self.x + s, self.y + s, PAGE_W * s, PAGE_H * s, "shadow")
        pic.fill(self.x, self.y, PAGE_W * s, PAGE_H * s, "paper")
        pic.frame(self.x, self.y, PAGE_W * s, PAGE_H * s, "edge")
        self.inner_x = self.x + 5 * s
        self.inner_w = (PAGE_W - 10) * s
        self.cursor = self.y + 5 * s
        self.bottom = self.y + (PAGE_H - 5) * s

    def rows(self, lengths, colour):
        s = self.s
        bar = 2 if s == 1 else 3   # finer bars at 200 %, on the same pitch
        for frac in lengths:
            if self.cursor + ROW * s > self.bottom:
                return
            self.pic.fill(self.inner_x, self.cursor, max(s, self.inner_w * frac // 10), bar, colour)
            self.cursor += ROW * s

    def gap(self, rows=1, rule=None):
        s = self.s
        if rule:
            y = self.cursor + (ROW * s) // 2 - s
            if rule == "solid":
                self.pic.fill(self.inner_x, y, self.inner_w, s, "rule")
            else:
                for x in range(self.inner_x, self.inner_x + self.inner_w, 3 * s):
                    self.pic.fill(x, y, 2 * s if s == 1 else 3, s, "rule")
        self.cursor += rows * ROW * s

    def name_box(self):
        s = self.s
        h = 7 * s
        self.pic.frame(self.inner_x, self.cursor, self.inner_w, h, "box", 1)
        self.pic.fill(self.inner_x + 3 * s, self.cursor + 2 * s + (0 if s == 1 else 1), self.inner_w // 2,
                      2 if s == 1 else 3, "name")
        self.cursor += h + s


FIRST = [10, 9, 10, 6, 10, 8, 4]
SECOND = [10, 7, 10, 10, 9, 10, 5, 10, 8, 10, 6, 10, 9, 3, 10, 7, 10, 8]


def page_sample(kind, header, s):
    if kind == "Page":
        pic = Picture(112 * s, 80 * s, "white")
        first = Page(pic, 2, 2, s)
        first.rows(FIRST + [10, 7, 10, 9, 3], "text1")
        second = Page(pic, 58, 2, s)
        if header:
            second.name_box()
        second.rows(SECOND, "text2")
        return pic
    pic = Picture(56 * s, 80 * s, "white")
    page = Page(pic, 2, 2, s)
    page.rows(FIRST, "text1")
    if kind == "Single":
        page.gap(1)
    elif kind == "Double":
        page.gap(2)
    elif kind == "Solid":
        page.gap(1, "solid")
    elif kind == "Dotted":
        page.gap(1, "dotted")
    if header:
        page.name_box()
    page.rows(SECOND, "text2")
    return pic


# ---- Wrap styles: 16 x 14 on cream ----

def wrap_picture(style, s):
    pic = Picture(16 * s, 14 * s, "cream")
    bar = 2 if s == 1 else 3
    edge = 13 * s
    for y in range(0, 14 * s, 2 * s):
        pic.fill(edge, y, s, s, "margin")
    left = 1 * s

    def row(y, x0, x1, colour):
        pic.fill(x0, y * s, x1 - x0, bar, colour)

    if style == 0:    # continuation rows start at the left edge
        row(2, left, edge, "row"); row(6, left, 8 * s, "cont"); row(10, left, 10 * s, "row")
    elif style == 1:  # continuation rows end at the right edge
        row(2, left, edge, "row"); row(6, 6 * s, edge, "cont"); row(10, left, 10 * s, "row")
    elif style == 2:  # continuation rows keep the line's indent
        row(2, 5 * s, edge, "row"); row(6, 5 * s, 10 * s, "cont"); row(10, left, 9 * s, "row")
    else:             # the rest of a long line is cut off at the edge
        row(2, left, edge, "row"); pic.fill(edge + s, 1 * s, 2 * s, bar + 2 * s, "cut")
        row(6, left, 9 * s, "row"); row(10, left, 11 * s, "row")
    return pic


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "pictures")
    os.makedirs(out, exist_ok=True)
    pictures = {}
    for header in (1, 2):
        for kind in ("Page", "Single", "Double", "Cont", "Solid", "Dotted"):
            pictures[f"{kind}{header}"] = lambda s, k=kind, h=header: page_sample(k, h == 2, s)
    for i in range(4):
        pictures[f"Wrap{i}"] = lambda s, i=i: wrap_picture(i, s)
    for name, draw in pictures.items():
        for s, suffix in ((1, ""), (2, "@2x")):
            with open(os.path.join(out, f"{name}{suffix}.png"), "wb") as f:
                f.write(draw(s).png())
    return 0


if __name__ == "__main__":
    sys.exit(main())
