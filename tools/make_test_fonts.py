#!/usr/bin/env python3
"""Writes the tiny fonts the glyph renderer's tests read (standard library only).

    tools/make_test_fonts.py [OUTPUT_FOLDER]     (default: tests/fixtures/fonts)

few.ttf       TrueType with a Unicode map of four characters (space, A, B, I) and no '?',
              plus E, whose outline data is cut short so FreeType fails to load it.
symbol.ttf    The same outlines behind a symbol-only (3,0) character map.
nohhea.ttf    A TrueType file lacking its required 'hhea' table: FreeType refuses it
              with an error other than "unknown file format".
bitmap.bdf    A bitmap-only BDF face with a Unicode registry.
notafont.ttf  Plain text under a font's name.
"""
import os
import struct
import sys

UNITS_PER_EM = 1000


def rect(x0, y0, x1, y1):
    # One clockwise contour (TrueType fills clockwise outlines).
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


# (name, advance, contours or None for an empty glyph, broken)
GLYPHS = [
    (".notdef", 500, [rect(50, 0, 450, 700)], False),
    ("space", 300, None, False),
    ("A", 600, [rect(100, 0, 500, 700)], False),
    ("B", 600, [rect(100, 0, 500, 300), rect(100, 400, 500, 700)], False),
    ("I", 300, [rect(100, 0, 200, 700)], False),
    ("E", 600, [rect(100, 0, 500, 700)], True),
]
UNICODE_MAP = {0x20: 1, 0x41: 2, 0x42: 3, 0x49: 4, 0x45: 5}
SYMBOL_MAP = {0xF020: 1, 0xF041: 2, 0xF042: 3, 0xF049: 4}


def glyph_record(contours, broken):
    if contours is None:
        return b""
    pts = [p for c in contours for p in c]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    if broken:
        return out  # flags and coordinates missing: the outline runs past its record
    out += bytes([0x01] * len(pts))  # on-curve, 16-bit x and y deltas
    px = py = 0
    for x, _ in pts:
        out += struct.pack(">h", x - px)
        px = x
    for _, y in pts:
        out += struct.pack(">h", y - py)
        py = y
    return out


def pad4(b):
    return b + b"\0" * ((4 - len(b) % 4) % 4)


def cmap_format4(mapping):
    codes = sorted(mapping)
    segs = [(c, c, mapping[c]) for c in codes] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    ends = b"".join(struct.pack(">H", s[1]) for s in segs)
    starts = b"".join(struct.pack(">H", s[0]) for s in segs)
    deltas = b"".join(struct.pack(">H", (s[2] - s[0]) & 0xFFFF if s[0] != 0xFFFF else 1) for s in segs)
    offsets = b"\0\0" * n
    search = 2 * (1 << (n.bit_length() - 1))
    selector = n.bit_length() - 1
    body = (struct.pack(">HHHH", 2 * n, search, selector, 2 * n - search)
            + ends + b"\0\0" + starts + deltas + offsets)
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def name_table(family, style, psname):
    records = [(1, family), (2, style), (4, family + " " + style), (6, psname)]
    strings = b""
    recs = b""
    for nid, text in records:
        data = text.encode("utf-16-be")
        recs += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(data), len(strings))
        strings += data
    return struct.pack(">HHH", 0, len(records), 6 + 12 * len(records)) + recs + strings


def sfnt(tables):
    tags = sorted(tables)
    n = len(tags)
    search = 16 * (1 << (n.bit_length() - 1))
    header = struct.pack(">IHHHH", 0x00010000, n, search, n.bit_length() - 1, 16 * n - search)
    offset = 12 + 16 * n
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        padded = pad4(data)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += struct.pack(">4sIII", tag.encode(), checksum, offset + len(body), len(data))
        body += padded
    return header + directory + body


def truetype(platform_encoding, mapping, drop=None):
    records = [glyph_record(c, b) for _, _, c, b in GLYPHS]
    loca = [0]
    glyf = b""
    for r in records:
        glyf += pad4(r) if r else b""
        loca.append(len(glyf))
    all_pts = [p for _, _, c, _ in GLYPHS if c for cc in c for p in cc]
    xs = [p[0] for p in all_pts]
    ys = [p[1] for p in all_pts]
    head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                       UNITS_PER_EM, 0, 0, min(xs), min(ys), max(xs), max(ys), 0, 8, 2, 1, 0)
    ng = len(GLYPHS)
    hhea = struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0,
                       max(g[1] for g in GLYPHS), 0, 0, max(xs), 1, 0, 0, 0, 0, 0, 0, 0, ng)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, ng, 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", adv, 0) for _, adv, _, _ in GLYPHS)
    sub = cmap_format4(mapping)
    cmap = struct.pack(">HHHHI", 0, 1, 3, platform_encoding, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {
        "head": head, "hhea": hhea, "hmtx": hmtx, "cmap": cmap,
        "loca": b"".join(struct.pack(">I", o) for o in loca), "glyf": glyf,
        "name": name_table("GlyphTest", "Regular", "GlyphTest-Regular"), "post": post,
        "maxp": maxp,
    }
    tables.pop(drop, None)
    return sfnt(tables)


BDF = """STARTFONT 2.1
FONT -test-glyphtest-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 4
FONT_ASCENT 8
FONT_DESCENT 0
CHARSET_REGISTRY "ISO10646"
CHARSET_ENCODING "1"
ENDPROPERTIES
CHARS 2
STARTCHAR question
ENCODING 63
SWIDTH 1000 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
3C
42
02
0C
10
00
10
00
ENDCHAR
STARTCHAR A
ENCODING 65
SWIDTH 1000 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
18
24
42
7E
42
42
42
00
ENDCHAR
ENDFONT
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fixtures", "fonts")
    os.makedirs(out, exist_ok=True)
    files = {
        "few.ttf": truetype(1, UNICODE_MAP),
        "symbol.ttf": truetype(0, SYMBOL_MAP),
        "nohhea.ttf": truetype(1, UNICODE_MAP, drop="hhea"),
        "bitmap.bdf": BDF.encode("ascii"),
        "notafont.ttf": b"This is not a font, only text under a font's name.\n",
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
