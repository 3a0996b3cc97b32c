#!/usr/bin/env python3
"""Fails when a translation misses a text of the sources: lupdate reads the
sources into a copy of translations/zelvanor_LANG.ts, and every message must
then have a finished translation with the same placeholders (%1, %n) as its
source text.

Usage: translation_complete.py LUPDATE SOURCE_DIR LANG    (exit status 1 on a finding)"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:n|L?\d+)")


def problems(ts):
    for context in ET.parse(ts).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            where = f"{name}: \"{source[:60]}\""
            if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
                yield f"{where}: not translated"
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")] or [translation.text or ""]
            for form in forms:
                if not form.strip():
                    yield f"{where}: empty translation"
                elif sorted(set(PLACEHOLDER.findall(form))) != sorted(set(PLACEHOLDER.findall(source))):
                    yield f"{where}: placeholders differ in \"{form[:60]}\""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    lupdate, root, language = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    committed = root / "translations" / f"zelvanor_{language}.ts"
    with tempfile.TemporaryDirectory() as directory:
        ts = pathlib.Path(directory) / committed.name
        shutil.copy(committed, ts)
        subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete", str(root / "src"),
                        "-ts", str(ts)], check=True)
        found = list(problems(ts))
    for problem in found:
        print(problem)
    if found:
        print(f"{committed.name}: {len(found)} message(s) to translate; "
              "run the build's update-translations target and translate them")
        return 1
    print(f"{committed.name}: every text of the sources is translated")
    return 0


if __name__ == "__main__":
    sys.exit(main())
