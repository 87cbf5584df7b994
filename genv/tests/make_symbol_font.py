#!/usr/bin/env python3
"""make_symbol_font.py - a symbol font as Windows ships them (Wingdings, Webdings,
Marlett): only a Mac Roman and a Windows Symbol character map. Made from a Debian font
with Debian's python3-fonttools: the symbol map puts the font's U+2600... symbols at
U+F020...U+F07E (where symbol fonts keep them), the Mac Roman map its ASCII letters.

    make_symbol_font.py FROM.ttf TO.ttf
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def main(source, target):
    font = TTFont(source)
    unicode_map = font.getBestCmap()
    symbols = {}
    for code in range(0xF020, 0xF07F):
        glyph = unicode_map.get(0x2600 + code - 0xF020)
        if glyph is not None:
            symbols[code] = glyph
    mac = CmapSubtable.newSubtable(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = {code: unicode_map[code] for code in range(0x20, 0x7F) if code in unicode_map}
    symbol = CmapSubtable.newSubtable(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    symbol.cmap = symbols
    font["cmap"].tables = [mac, symbol]
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_symbol_font.py FROM.ttf TO.ttf")
    main(sys.argv[1], sys.argv[2])
