#!/usr/bin/env python3
"""Fails when an include in src/ runs up the layers or components include each
other. A component is a header with its source file (Foo.h + Foo.cpp)."""
import os
import re
import sys

LAYERS = ["platform", "capture", "service", "remote", "app", "ui"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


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


def main(src):
    comps = components(src)
    edges = {name: set() for name in comps}
    errors = []
    for name, paths in comps.items():
        for path in paths:
            with open(os.path.join(src, path), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match or not match.group(1).endswith(".h"):
                        continue
                    target = os.path.splitext(match.group(1))[0]
                    if target not in comps:
                        continue  # generated (ui_*.h) or outside src/
                    here, there = layer_of(path), layer_of(target)
                    if here is not None and there is not None and there > here:
                        errors.append(f"src/{path}:{number}: includes {match.group(1)}, "
                                      f"a layer above {LAYERS[here]}")
                    if target != name:
                        edges[name].add(target)
    errors += [f"include loop: {' -> '.join(loop)}" for loop in loops(edges)]
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
