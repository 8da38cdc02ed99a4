#!/usr/bin/env python3
"""Checks the AppleDouble sidecar "._NAME" of a file with readers that share no code
with the program: a reader written here from the published AppleDouble format
(RFC 1740), and The Unarchiver (lsar/unar), which reads AppleDouble entries stored
under __MACOSX/ in a zip archive the way archives made on the Mac carry them.

usage: check_appledouble.py {python|unar} FILE TYPE CREATOR FLAGS RESOURCE_BYTES_FILE
Exit 0: the reader sees the expected type, creator, Finder flags and resource fork.
Exit 77: the reader is not installed. Anything else: a mismatch (printed).
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "pylib"))
import appledouble  # noqa: E402


def parse_appledouble(blob):
    """Returns (finder_info_bytes, resource_fork_bytes) of an AppleDouble file."""
    finder, resource = appledouble.parse(blob)
    if finder is None:
        raise ValueError("no Finder information")
    return finder, resource


def check(label, got, expected):
    if got != expected:
        def short(value):
            text = repr(value)
            return text if len(text) <= 80 else text[:77] + "..."
        extra = ""
        if isinstance(got, bytes) and isinstance(expected, bytes):
            extra = " (%d bytes, expected %d)" % (len(got), len(expected))
        print("%s: got %s, expected %s%s" % (label, short(got), short(expected), extra))
        return False
    return True


def main():
    reader, path, ftype, creator, flags, resource_file = sys.argv[1:7]
    flags = int(flags)
    with open(resource_file, "rb") as f:
        resource = f.read()
    folder, name = os.path.split(path)
    with open(os.path.join(folder, "._" + name), "rb") as f:
        sidecar = f.read()
    with open(path, "rb") as f:
        data = f.read()

    if reader == "python":
        finder, fork = parse_appledouble(sidecar)
        ok = check("type", finder[0:4], ftype.encode("latin-1"))
        ok &= check("creator", finder[4:8], creator.encode("latin-1"))
        ok &= check("flags", struct.unpack(">H", finder[8:10])[0], flags)
        ok &= check("resource fork", fork, resource)
        return 0 if ok else 1

    if shutil.which("lsar") is None or shutil.which("unar") is None:
        print("lsar/unar not installed")
        return 77
    with tempfile.TemporaryDirectory() as work:
        archive = os.path.join(work, "t.zip")
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr(name, data)
            z.writestr("__MACOSX/._" + name, sidecar)
        listing = json.loads(subprocess.run(["lsar", "-j", archive], check=True,
                                            capture_output=True).stdout)
        forks = [e for e in listing["lsarContents"]
                 if e.get("XADIsResourceFork") and e.get("XADFileName") == name]
        if len(forks) != 1:
            print("lsar saw no resource fork for", name, json.dumps(listing, indent=1))
            return 1
        entry = forks[0]
        ok = check("type", entry.get("XADFileType"), struct.unpack(">I", ftype.encode("latin-1"))[0])
        ok &= check("creator", entry.get("XADFileCreator"),
                    struct.unpack(">I", creator.encode("latin-1"))[0])
        ok &= check("flags", entry.get("XADFinderFlags", 0), flags)
        ok &= check("resource length", entry.get("MacDataLength"), len(resource))
        # Extracted on a system without forks, unar writes the fork as an AppleDouble
        # file of its own beside the data.
        out = os.path.join(work, "out")
        subprocess.run(["unar", "-q", "-forks", "visible", "-o", out, archive], check=True,
                       capture_output=True)
        with open(os.path.join(out, name), "rb") as f:
            ok &= check("data fork", f.read(), data)
        with open(os.path.join(out, name + ".rsrc"), "rb") as f:
            _, fork = parse_appledouble(f.read())
        ok &= check("resource fork (extracted)", fork, resource)
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
