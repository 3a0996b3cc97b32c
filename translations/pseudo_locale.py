#!/usr/bin/env python3
"""Writes the pseudo-locale: every source text of a .ts file, about 40 % longer
and with accents, so clipped or untranslated texts stand out in the windows.
Placeholders (%1, %n), mnemonics (&), entities and tags are kept as they are.

Usage: pseudo_locale.py SOURCE.ts OUTPUT.ts"""
import re
import sys
import xml.etree.ElementTree as ET

ACCENTED = str.maketrans(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "àƀçđéƒĝĥîĵķĺɱñöþǫŕšţûṽŵẋýžÀƁÇĐÉƑĜĤÎĴĶĹṀÑÖÞǪŔŠŢÛṼŴẊÝŽ")
# What must reach the program unchanged: placeholders, tags, entities, "&&".
KEPT = re.compile(r"%(?:n|L?\d+)|<[^>]*>|&[a-zA-Z#0-9]+;|&&")


def pseudo_line(line):
    if not line.strip():
        return line
    parts = []
    last = 0
    letters = 0
    for match in KEPT.finditer(line):
        text = line[last:match.start()]
        letters += len(text)
        parts.append(text.translate(ACCENTED))
        parts.append(match.group(0))
        last = match.end()
    text = line[last:]
    letters += len(text)
    parts.append(text.translate(ACCENTED))
    padding = max(1, round(letters * 0.4) - 2)
    return "[" + "".join(parts) + " " + "~" * (padding - 1) + "]"


def pseudo(text):
    return "\n".join(pseudo_line(line) for line in text.split("\n"))


def main(source, output):
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "en_XA")
    for message in root.iter("message"):
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.attrib.clear()
        numerus = message.get("numerus") == "yes"
        source_text = message.findtext("source") or ""
        if numerus:
            for form in list(translation):
                translation.remove(form)
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = pseudo(source_text)
            translation.text = None
        else:
            translation.text = pseudo(source_text)
    tree.write(output, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
