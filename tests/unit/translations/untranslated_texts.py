#!/usr/bin/env python3
"""Fails on a text a user would see that does not go through Qt's translation
functions. A small scanner, not a parser: it reads the program's sources
statement by statement and reports a string literal that reads like words
(two words or more) where no translation function takes it.

Where users meet texts:
- every window file (src/ui) and the application's files (src/app), where
  windows, tray, notifications and the terminal verbs are written; a form's
  (.ui) text marked as not to be translated;
- anywhere in src/, what an alert, a notification or a terminal message shows.
Log texts stay English: a statement that writes to the log is skipped, as are
the exceptions listed below (texts that are data, not prose).

Usage: untranslated_texts.py SOURCE_DIR    (exit status 1 on a finding)"""
import pathlib
import re
import sys

# Folders whose every prose literal is seen by a user unless it is logged.
WINDOW_FOLDERS = ("src/ui", "src/app")
# Calls whose texts a user sees wherever they are written.
SHOWN = re.compile(r"\b(alerts\.(show|confirm|showErrorSheet)|\.notify|std::f?printf|std::fputs|std::puts)\s*\(")
# Statements that only write the log (or describe for it), or name things.
LOGGED = re.compile(r"\bLog::|\bLogSafe::|setObjectName|objectName\(\)|findChild|qputenv|QKeySequence")
# Style sheets are code.
STYLE = re.compile(r"[{}]|\bpx\b|#[0-9a-fA-F]{3}")
TRANSLATED = re.compile(r"\b(tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\($")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
PROSE = re.compile(r"[A-Za-z]{2,}[,.;:]? +[A-Za-z]")

# (file, literal) pairs that are data a user may see but nobody translates.
ALLOWED = {
    # The default camera name, a saved value like any name the user types.
    ("src/app/TerminalCommands.cpp", "My Cam"),
    ("src/ui/WizardController.cpp", "My Cam"),
    ("src/ui/CamWizardController.cpp", "My Cam"),
    # Machine-readable lines of the --diagnose report: "ok AREA: text".
    ("src/app/DiagnoseCommand.cpp", "^(ok|warn|fail|unknown) [a-z-]+: .*$"),
    ("src/app/StationHealth.cpp", "%1 %2: %3\\n"),
    ("src/app/Defaults.cpp", "My Webcam"),
    # What the main window's camera list holds, for the log.
    ("src/app/CameraList.cpp", "Array lengths = %1, %2, %3, %4"),
    # Written when the log itself cannot be: part of the log.
    ("src/platform/RollingFileSink.cpp",
     "zelvanor: cannot write the log file %s (%s): lines are lost until it can be written again\\n"),
}
# Files whose texts all go to the log: a headless station speaks only there.
ALLOWED_FILES = {"src/app/Headless.cpp"}


def strip_comments(text):
    """Blanks the comments out, keeping the lines and the literals."""
    token = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', re.S)

    def blank(match):
        kept = match.group(0)
        return kept if kept[0] in "\"'" else re.sub(r"[^\n]", " ", kept)

    return token.sub(blank, text)


def statements(text):
    """Yields (line, statement) for each piece of code up to a ; { or }."""
    start = 0
    line = 1
    in_string = False
    i = 0
    while i < len(text):
        c = text[i]
        if in_string:
            if c == "\\":
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c == "'":
            # A character literal: skip it whole ('"' or '\'').
            end = text.find("'", i + 2 if text[i + 1] == "\\" else i + 1)
            i = end if end > 0 else i
        elif c in ";{}":
            yield line, text[start:i]
            line += text.count("\n", start, i + 1)
            start = i + 1
        i += 1
    yield line, text[start:]


def opening_quote(text):
    """Where the literal that ends text (with its closing quote) begins."""
    i = len(text) - 2
    while i >= 0:
        if text[i] == '"':
            backslashes = 0
            while i - 1 - backslashes >= 0 and text[i - 1 - backslashes] == "\\":
                backslashes += 1
            if backslashes % 2 == 0:
                return i
        i -= 1
    return 0


def literal_is_translated(statement, position):
    # The literal (or the first of adjacent literals) opens a translation call.
    before = statement[:position].rstrip()
    while before.endswith('"'):
        before = before[: opening_quote(before)].rstrip()
    if before.endswith(","):
        # translate("Context", "text"): the text follows the context.
        head = before[:-1].rstrip()
        if head.endswith('"'):
            return bool(TRANSLATED.search(head[: opening_quote(head)].rstrip()))
    return bool(TRANSLATED.search(before))


# A form's texts are translated unless marked notr="true".
UNTRANSLATED_FORM_TEXT = re.compile(r'<string[^>]*\bnotr="true"[^>]*>([^<]*)</string>')


def form_findings(root):
    for path in sorted((root / "src").rglob("*.ui")):
        relative = path.relative_to(root).as_posix()
        text = path.read_text(encoding="utf-8")
        for match in UNTRANSLATED_FORM_TEXT.finditer(text):
            if PROSE.search(match.group(1)):
                at = text.count("\n", 0, match.start()) + 1
                yield f"{relative}:{at}: \"{match.group(1)}\""


def findings(root):
    yield from form_findings(root)
    for path in sorted((root / "src").rglob("*.cpp")):
        relative = path.relative_to(root).as_posix()
        if relative in ALLOWED_FILES:
            continue
        in_window_folder = relative.startswith(WINDOW_FOLDERS)
        text = strip_comments(path.read_text(encoding="utf-8"))
        for line, statement in statements(text):
            if LOGGED.search(statement):
                continue
            if not in_window_folder and not SHOWN.search(statement):
                continue
            for match in LITERAL.finditer(statement):
                literal = match.group(1)
                if not PROSE.search(literal) or STYLE.search(literal) or (relative, literal) in ALLOWED:
                    continue
                if literal_is_translated(statement, match.start()):
                    continue
                at = line + statement[: match.start()].count("\n")
                yield f"{relative}:{at}: \"{literal}\""


# The scanner's own check: in the fixture it finds these and nothing else.
FIXTURE_FINDINGS = [
    'src/ui/Window.ui:4: "Found in a form"',
    'src/service/Client.cpp:4: "Found in an alert"',
    'src/ui/Window.cpp:4: "Found in a window"',
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    fixture = list(findings(pathlib.Path(__file__).resolve().parent / "fixture"))
    if fixture != FIXTURE_FINDINGS:
        print("the scanner is broken: in its fixture it found", fixture)
        return 1
    found = list(findings(pathlib.Path(sys.argv[1])))
    for finding in found:
        print(finding)
    if found:
        print(f"{len(found)} text(s) a user sees are not translated: wrap them in tr() or "
              "QCoreApplication::translate(), or log them")
        return 1
    print("every text a user sees goes through a translation function")
    return 0


if __name__ == "__main__":
    sys.exit(main())
