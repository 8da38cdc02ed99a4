#!/usr/bin/env python3
"""Checks that an installed tree is a faithful copy of its source: the same folders and
files, each file with the same data fork, resource fork, file type, creator and Finder
flags, each folder with the same Finder flags. Forks and Finder information live in
AppleDouble sidecars (._NAME beside the object).

Usage: check_tree.py SOURCE INSTALLED
Prints what differs and exits 1, or prints a summary and exits 0.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "pylib"))
import appledouble  # noqa: E402

def describe_file(path):
    info, fork = appledouble.read(path)
    file_type, creator, flags = appledouble.finder_fields(info)
    with open(path, "rb") as f:
        data = f.read()
    return {"data": data, "resource fork": fork, "type": file_type, "creator": creator,
            "flags": flags}


def describe_folder(path):
    info, _fork = appledouble.read(path)
    return {"flags": appledouble.folder_flags(info)}


def entries(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith("._"))


def compare(source, installed, problems, counts):
    if os.path.isdir(source):
        if not os.path.isdir(installed):
            problems.append(f"missing folder {installed}")
            return
        counts["folders"] += 1
        if describe_folder(source) != describe_folder(installed):
            problems.append(f"{installed}: folder flags {describe_folder(installed)} "
                            f"instead of {describe_folder(source)}")
        want, have = entries(source), entries(installed)
        for extra in sorted(set(have) - set(want)):
            problems.append(f"unexpected {os.path.join(installed, extra)}")
        for name in want:
            compare(os.path.join(source, name), os.path.join(installed, name), problems, counts)
        return
    if not os.path.isfile(installed):
        problems.append(f"missing file {installed}")
        return
    counts["files"] += 1
    a, b = describe_file(source), describe_file(installed)
    for key in a:
        if a[key] != b[key]:
            shown = (lambda v: f"{len(v)} bytes") if key in ("data", "resource fork") else repr
            problems.append(f"{installed}: {key} {shown(b[key])} instead of {shown(a[key])}")
        elif key == "resource fork" and a[key]:
            counts["resource forks"] += 1


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = []
    counts = {"folders": 0, "files": 0, "resource forks": 0}
    compare(sys.argv[1], sys.argv[2], problems, counts)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{sys.argv[2]}: {counts['folders']} folders, {counts['files']} files, "
          f"{counts['resource forks']} resource forks, Finder information as the source")
    return 0


if __name__ == "__main__":
    sys.exit(main())
