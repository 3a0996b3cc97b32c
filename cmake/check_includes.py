#!/usr/bin/env python3
"""Fails when an include in src/ runs up the layers, leaves its folder by a
relative path, reaches a third-party library outside the platform part that
adapts it, or components include each other. A component is a header with its
source file (Foo.h + Foo.cpp)."""
import os
import re
import sys
import tempfile

LAYERS = ["platform", "capture", "service", "remote", "app", "ui"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]')
# Third-party headers, by how their names start, and the only files of src/
# that may include them, by how their paths start: the adapters. The layers
# above do not link these libraries, which is enough for GStreamer and QXmpp,
# whose headers are off the compiler's default search path; the others sit in
# the system's own include folder, where any file would find them.
ADAPTERS = {
    "gst/": ["platform/capture/"],
    "glib": ["platform/capture/"],
    "libudev": ["platform/capture/UdevCameraFacts."],
    "QXmpp": ["platform/xmpp/"],
    "miniupnpc/": ["platform/portmap/"],
    "natpmp": ["platform/portmap/"],
    "http_parser": ["platform/http/"],
    "spdlog/": ["platform/Log.", "platform/RollingFileSink."],
    "fmt/": ["platform/Log.", "platform/RollingFileSink."],
    "unicode/": ["platform/MediumDateTime."],
    "qt5keychain/": ["platform/KeychainSecretStore."],
}


def components(src):
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(folder, name), src)
                files.setdefault(os.path.splitext(path)[0], []).append(path)
    return files


def layer_of(path):
    head = path.split(os.sep)[0]
    return LAYERS.index(head) if head in LAYERS else None


def resolve(src, path, included):
    """The file an include names, relative to src/, and why it may not be
    written that way (None when it may). The compiler looks next to the
    including file before the include roots, so a path that leaves the folder
    there would reach any layer, whatever the roots allow."""
    folder = os.path.dirname(path)
    beside = os.path.normpath(os.path.join(folder, included))
    named = os.path.normpath(included)
    if ".." in included.split("/"):
        return beside, "leaves its folder by a relative path"
    if os.path.isfile(os.path.join(src, beside)):
        # main.cpp, in src/ itself, finds the layers' headers by their own names.
        if os.path.dirname(beside) != folder and beside != named:
            return beside, "is found by a path relative to its own folder"
        return beside, None
    return named, None


def foreign(path, included):
    """Why `path` may not include the third-party header `included`, or None."""
    for start, adapters in ADAPTERS.items():
        if included.startswith(start) and not any(path.startswith(a) for a in adapters):
            places = " and ".join(f"src/{a}*" if a.endswith(".") else f"src/{a}" for a in adapters)
            return f"a third-party header that only its adapter includes ({places})"
    return None


def check(src):
    comps = components(src)
    edges = {name: set() for name in comps}
    errors = []
    for name, paths in comps.items():
        for path in paths:
            with open(os.path.join(src, path), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    named = ANY_INCLUDE.match(line)
                    refusal = named and foreign(path, named.group(1))
                    if refusal:
                        errors.append(f"src/{path}:{number}: includes {named.group(1)}, {refusal}")
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    target, refusal = resolve(src, path, included)
                    if refusal:
                        hint = "" if target.startswith("..") else f'; name it from src/ as "{target}"'
                        errors.append(f'src/{path}:{number}: includes "{included}", which {refusal}{hint}')
                    if not target.endswith(".h"):
                        continue
                    target = os.path.splitext(target)[0]
                    if target not in comps:
                        continue  # generated (ui_*.h) or outside src/
                    here, there = layer_of(path), layer_of(target)
                    if here is not None and there is not None and there > here:
                        errors.append(f"src/{path}:{number}: includes {included}, "
                                      f"a layer above {LAYERS[here]}")
                    if target != name:
                        edges[name].add(target)
    return errors + [f"include loop: {' -> '.join(loop)}" for loop in loops(edges)]


def loops(edges):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges[node]):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return found


# A small tree of src/ and the files in it whose include the check must refuse;
# the others must pass. Run before every check, so a change to the rules that
# lets one of these through stops the build too.
SAMPLE = {
    "platform/Base.h": "",
    "platform/capture/Camera.h": "#include <gst/gst.h>\n",
    "platform/Beside.cpp": '#include "capture/Camera.h"\n',
    "capture/Own.h": '#include "platform/Base.h"\n',
    "capture/Own.cpp": '#include "Own.h"\n#include "capture/Own.h"\n',
    "capture/Up.cpp": '#include "../remote/Far.h"\n',
    "capture/Out.cpp": '#include "../../tests/Helper.h"\n',
    "remote/Far.h": "",
    "service/Gst.cpp": "#include <gst/gst.h>\n",
    "service/Log.cpp": "#include <spdlog/spdlog.h>\n",
    "main.cpp": '#include "capture/Own.h"\n#include "remote/Far.h"\n',
}
SAMPLE_REFUSED = {"platform/Beside.cpp", "capture/Up.cpp", "capture/Out.cpp",
                  "service/Gst.cpp", "service/Log.cpp"}


def self_test():
    with tempfile.TemporaryDirectory() as src:
        for path, text in SAMPLE.items():
            os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(src, path), "w", encoding="utf-8") as file:
                file.write(text)
        refused = {error.split(":")[0][len("src/"):] for error in check(src)}
    if refused != SAMPLE_REFUSED:
        return [f"check_includes.py refuses {sorted(refused)} of its sample, not {sorted(SAMPLE_REFUSED)}"]
    return []


def main(src):
    errors = self_test() or check(src)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
