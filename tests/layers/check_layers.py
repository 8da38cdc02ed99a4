#!/usr/bin/env python3
"""Checks every #include of src/ against the layer table of docs/architecture.md.

A folder may include its own headers, the folders its row names after '->', and
platform/MacTypes.h; outside libraries only as its row names them after ';'. Standard
C++ headers (lower-case names without extension or folder) are always allowed outside platform/, where '*'
allows every system header. A header under a detail/ folder is private to the folder
that holds it. Prints one line per violation and exits 1 when there is any.
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
DOC = os.path.join(ROOT, "docs", "architecture.md")
SRC = os.path.join(ROOT, "src")
ROW = re.compile(r"^(?P<layer>[a-z_]+/(?:[a-z_]+/)?)\s.*?->\s*(?P<rule>.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".cpp", ".in")
STANDARD = re.compile(r"[a-z_]+")  # <cstdio>, <string_view>: no folder, no extension, no capitals


def read_table():
    text = open(DOC, encoding="utf-8").read()
    section = text[text.index("## Layers"):]
    block = section[section.index("```") + 3:]
    block = block[:block.index("```")]
    table = {}
    for line in block.splitlines():
        m = ROW.match(line.strip())
        if not m:
            continue
        folders, _, libraries = m.group("rule").partition(";")
        table[m.group("layer").rstrip("/")] = (
            {f.strip() for f in folders.split(",") if f.strip() and f.strip() != "*"},
            {l.strip() for l in libraries.replace(",", " ").split() if l.strip()}
            | ({"*"} if "*" in folders else set()),
        )
    return table


def layer_of(relpath):
    """The layer a source path or an include path belongs to, and whether it is private."""
    parts = relpath.split("/")
    depth = 2 if parts[0] == "platform" and len(parts) > 2 else 1
    return "/".join(parts[:depth]), "detail" in parts[depth:-1]


def main():
    table = read_table()
    # platform/MacTypes.h, the program's basic types, stands below every folder.
    table.setdefault("platform", (set(), set()))
    if len(table) == 1:
        print(f"{DOC}: no layer table found")
        return 1
    problems = []
    for folder, _, files in os.walk(SRC):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, SRC).replace(os.sep, "/")
            layer, _ = layer_of(rel)
            if layer not in table:
                problems.append(f"src/{rel}: folder {layer}/ has no row in the layer table of docs/architecture.md")
                continue
            folders, libraries = table[layer]
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, target = m.groups()
                where = f"src/{rel}:{number}"
                if kind == '"':
                    if target == "platform/MacTypes.h" or "/" not in target:
                        continue
                    target_layer, private = layer_of(target)
                    if target_layer == layer:
                        continue
                    if private:
                        problems.append(f"{where}: includes {target}, private to {target_layer}/")
                    elif target_layer not in folders:
                        problems.append(f"{where}: {layer}/ may not include {target} ({target_layer}/ is not below it in the layer table)")
                elif "*" in libraries:
                    continue
                elif not STANDARD.fullmatch(target):
                    if target not in libraries:
                        problems.append(f"{where}: {layer}/ may not include <{target}> (only platform/ includes system headers; outside libraries are listed per folder)")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
