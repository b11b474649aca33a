#!/usr/bin/env python3
"""Writes the GB18030 tables of listing/Gb18030.cpp as a C++ source file.

The source is the build host's Python "gb18030" codec. It follows the first
edition of the standard; the later editions moved 19 characters, listed in
REVISIONS, and those are set here explicitly, so the table is the same
whichever edition the codec follows. The result is checked before it is
written: every code point from U+0080 to U+FFFF but the surrogates has exactly
one code, no two share one, and every code is well formed.

Layout (declared in listing/Gb18030Table.h):
- the two-byte codes of the Basic Multilingual Plane, one slice per page of
  256 code points, from the first to the last code point of the page that
  has one; 0 in a slice marks a code point that has a four-byte code;
- the four-byte codes of the Basic Multilingual Plane as runs: the first code
  point of each run and the linear number of its code, the following code
  points of the run taking the following numbers.
The supplementary planes need no table: U+10000 + n has the code numbered
189000 + n.
"""

import sys

# (two-byte code, private-use code point, revised code point, four-byte code).
# The revised code point takes the two-byte code, the private-use one the
# four-byte code that the revised one had in the first edition.
REVISIONS = [
    # Second edition.
    (0xA8BC, 0xE7C7, 0x1E3F, 0x8135F437),
    # Third edition: vertical forms.
    (0xA6D9, 0xE78D, 0xFE10, 0x84318236),
    (0xA6DA, 0xE78E, 0xFE12, 0x84318238),
    (0xA6DB, 0xE78F, 0xFE11, 0x84318237),
    (0xA6DC, 0xE790, 0xFE13, 0x84318239),
    (0xA6DD, 0xE791, 0xFE14, 0x84318330),
    (0xA6DE, 0xE792, 0xFE15, 0x84318331),
    (0xA6DF, 0xE793, 0xFE16, 0x84318332),
    (0xA6EC, 0xE794, 0xFE17, 0x84318333),
    (0xA6ED, 0xE795, 0xFE18, 0x84318334),
    (0xA6F3, 0xE796, 0xFE19, 0x84318335),
    # Third edition: ideographs.
    (0xFE59, 0xE81E, 0x9FB4, 0x82359037),
    (0xFE61, 0xE826, 0x9FB5, 0x82359038),
    (0xFE66, 0xE82B, 0x9FB6, 0x82359039),
    (0xFE67, 0xE82C, 0x9FB7, 0x82359130),
    (0xFE6D, 0xE832, 0x9FB8, 0x82359131),
    (0xFE7E, 0xE843, 0x9FB9, 0x82359132),
    (0xFE90, 0xE854, 0x9FBA, 0x82359133),
    (0xFEA0, 0xE864, 0x9FBB, 0x82359134),
]

SUPPLEMENTARY_LINEAR = 189000


def linear(code):
    """The number of a four-byte code, counted from 81 30 81 30."""
    b = code.to_bytes(4, "big")
    return (((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30)


def fail(message):
    sys.exit("make_gb18030_table.py: " + message)


def codes_of_bmp():
    codes = {}
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        encoded = chr(cp).encode("gb18030")
        if len(encoded) not in (2, 4):
            fail("U+%04X has a code of %d bytes" % (cp, len(encoded)))
        codes[cp] = int.from_bytes(encoded, "big")
    for pair, private, revised, four in REVISIONS:
        codes[revised] = pair
        codes[private] = four
    return codes


def check(codes):
    seen = {}
    for cp, code in codes.items():
        if code in seen:
            fail("U+%04X and U+%04X share the code %X" % (seen[code], cp, code))
        seen[code] = cp
        if code <= 0xFFFF:
            lead, trail = code >> 8, code & 0xFF
            if not (0x81 <= lead <= 0xFE and (0x40 <= trail <= 0x7E or 0x80 <= trail <= 0xFE)):
                fail("U+%04X has the malformed code %04X" % (cp, code))
        elif not 0 <= linear(code) < SUPPLEMENTARY_LINEAR:
            fail("U+%04X has the four-byte code %08X outside the plane's" % (cp, code))
    # The supplementary planes follow from the rule above; a sample of them
    # checks that the codec agrees.
    for cp in (0x10000, 0x20087, 0x2A6D6, 0x10FFFF):
        code = int.from_bytes(chr(cp).encode("gb18030"), "big")
        if linear(code) != SUPPLEMENTARY_LINEAR + cp - 0x10000:
            fail("U+%04X has the code %08X" % (cp, code))


def tables(codes):
    pages = []
    two_byte = []
    for page in range(256):
        lows = [low for low in range(256) if codes.get(page << 8 | low, 0x10000) <= 0xFFFF]
        if not lows:
            pages.append((0, 1, 0))
            continue
        first, last = min(lows), max(lows)
        pages.append((len(two_byte), first, last))
        for low in range(first, last + 1):
            code = codes.get(page << 8 | low, 0x10000)
            two_byte.append(code if code <= 0xFFFF else 0)
    if len(two_byte) > 0xFFFF:
        fail("the two-byte table outgrew its 16-bit index")
    runs = []
    for cp in sorted(codes):
        code = codes[cp]
        if code <= 0xFFFF:
            continue
        number = linear(code)
        if runs and runs[-1][2] == cp - 1 and runs[-1][3] == number - 1:
            runs[-1][2:] = [cp, number]
        else:
            runs.append([cp, number, cp, number])
    return pages, two_byte, [(run[0], run[1]) for run in runs]


def rows(values, per_line):
    for i in range(0, len(values), per_line):
        yield "    " + " ".join(values[i:i + per_line])


def main():
    if len(sys.argv) != 2:
        fail("usage: make_gb18030_table.py OUTPUT.cpp")
    codes = codes_of_bmp()
    check(codes)
    pages, two_byte, runs = tables(codes)
    out = [
        "// Written by listing/make_gb18030_table.py from the build host's codec.",
        '#include "listing/Gb18030Table.h"',
        "",
        "namespace folvex::gb18030 {",
        "",
        "const Page kPages[256] = {",
        *rows(["{%d, %d, %d}," % page for page in pages], 8),
        "};",
        "",
        "const std::uint16_t kTwoByte[%d] = {" % len(two_byte),
        *rows(["0x%04X," % code for code in two_byte], 12),
        "};",
        "",
        "const FourByteRun kFourByteRuns[%d] = {" % len(runs),
        *rows(["{0x%04X, %d}," % run for run in runs], 6),
        "};",
        "",
        "const std::size_t kFourByteRunCount = %d;" % len(runs),
        "",
        "}  // namespace folvex::gb18030",
        "",
    ]
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
