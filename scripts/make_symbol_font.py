#!/usr/bin/python3
"""Builds assets/fonts/KalventoraSymbols-Regular.ttf: the symbols of the
interface's texts that the Persian typeface lacks, taken from DejaVu Sans
(Debian fonts-dejavu-core, free licence kept beside the file), with the
fullwidth plus, which no packaged font draws, shown as the plus sign.
Needs Debian's python3-fonttools. Usage: scripts/make_symbol_font.py"""
import pathlib
from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TARGET = pathlib.Path(__file__).resolve().parent.parent / "assets/fonts/KalventoraSymbols-Regular.ttf"
FAMILY = "Kalventora Symbols"
SYMBOLS = "+←↳↶↻⇄⇆⋯⌄⌫▣▤▦▧▲▼○●◫◷☰☷⚙⚠✎✓❯"
FULLWIDTH_PLUS = 0xFF0B

font = TTFont(SOURCE)
options = subset.Options()
options.name_IDs = ["*"]
options.notdef_outline = True
options.layout_features = []
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[ord(c) for c in SYMBOLS])
subsetter.subset(font)

plus = font.getBestCmap()[ord("+")]
for table in font["cmap"].tables:
    if table.isUnicode():
        table.cmap[FULLWIDTH_PLUS] = plus

names = font["name"]
for record in list(names.names):
    if record.nameID in (1, 16):
        names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
    elif record.nameID == 4:
        names.setName(FAMILY, 4, record.platformID, record.platEncID, record.langID)
    elif record.nameID == 6:
        names.setName("KalventoraSymbols-Regular", 6, record.platformID, record.platEncID, record.langID)
    elif record.nameID == 3:
        names.setName(FAMILY + " Regular", 3, record.platformID, record.platEncID, record.langID)
font.save(str(TARGET))
