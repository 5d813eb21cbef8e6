#!/usr/bin/python3
"""Writes the pinyin reading table of the game-resource page from Unihan's readings.

gen_charlib.py UNIHAN_DIR OUTPUT

One line per GBK double-byte code from 0x8140 to 0xFD9B, in code order: the code in decimal,
"=", then the character's readings without tones, lower case, sorted and comma-separated (empty
for codes that are no character with a reading). Lines end with CR LF.

Readings: every field of the character itself, then the everyday fields (not the historical
dictionary) of its traditional forms, so that a simplified character that merged several
traditional ones is found under their common readings but not under their literary ones; at most
five, the first found first.
"""
import bz2
import os
import sys
import unicodedata

FIRST, LAST = 0x8140, 0xFD9B
FIELDS = ("kHanyuPinlu", "kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")
EVERYDAY_FIELDS = FIELDS[:-1]
MAX_READINGS = 5
# Readings that operators search by and that the fields above lack.
SUPPLEMENT = {"\u4e50": ("luo", "yao")}


def plain(syllable):
    """A toned syllable as lower-case Latin letters; ü becomes v, as pinyin is typed."""
    out = []
    for ch in unicodedata.normalize("NFD", syllable.lower().replace("ü", "v")):
        if "a" <= ch <= "z":
            out.append(ch)
    return "".join(out)


def field_syllables(field, value):
    syllables = []
    for item in value.split():
        if field == "kHanyuPinlu":
            item = item.split("(")[0]
        elif ":" in item:
            item = item.split(":", 1)[1]
        syllables.extend(item.split(","))
    return syllables


def read_unihan(path):
    rows = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            rows.setdefault(int(cp[2:], 16), {})[field] = value
    return rows


def main():
    src, out = sys.argv[1], sys.argv[2]
    readings = read_unihan(os.path.join(src, "Unihan_Readings.txt.bz2"))
    variants = read_unihan(os.path.join(src, "Unihan_Variants.txt.bz2"))

    def ordered(cp, fields=FIELDS):
        found = []
        for field in fields:
            for s in field_syllables(field, readings.get(cp, {}).get(field, "")):
                p = plain(s)
                if p and p not in found:
                    found.append(p)
        return found

    lines = []
    for code in range(FIRST, LAST + 1):
        text = ""
        try:
            ch = bytes([code >> 8, code & 0xFF]).decode("gbk")
        except UnicodeDecodeError:
            ch = ""
        if len(ch) == 1:
            cp = ord(ch)
            found = ordered(cp)
            for v in variants.get(cp, {}).get("kTraditionalVariant", "").split():
                vcp = int(v[2:], 16)
                if vcp != cp:
                    found += [p for p in ordered(vcp, EVERYDAY_FIELDS) if p not in found]
            found += [p for p in SUPPLEMENT.get(ch, ()) if p not in found]
            text = ",".join(sorted(found[:MAX_READINGS]))
        lines.append("%d=%s\r\n" % (code, text))
    with open(out + ".tmp", "w", encoding="ascii", newline="") as f:
        f.writelines(lines)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
