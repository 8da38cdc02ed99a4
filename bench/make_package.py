#!/usr/bin/env python3
"""Makes a benchmark installer bundle without the package builder: installer.dat and
one zlib payload per non-empty fork, written the way the builder writes them. Beside it,
the tree an installation of it produces (data forks, and AppleDouble ._NAME sidecars for
Finder information and resource forks), packed as a .tar.gz at the same zlib level, so
that extracting it is the same work as installing the bundle.

Usage: make_package.py OUT INSTALLER [--files N] [--megabytes M] [--big-fork-gb G]
                       [--small LO-HI] [--zeros] [--compressed] [--compressed-files]
                       [--no-archive] [--tree-only]

--small LO-HI makes every file a text of LO to HI bytes (no resource forks, no Finder
information), the shape of a source tree; --compressed-files makes every file random
bytes, as already-compressed files are; --big-fork-gb G adds one fork of G GiB, of
text and noise, of zero bytes with --zeros, or of random bytes with --compressed.

The window module (InstallerUI.so) beside INSTALLER, when there is one, goes into the
bundle with it. --tree-only makes the tree and its .tar.gz alone, for a bundle that
mkinstaller is to build from the tree.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "pylib"))
import appledouble  # noqa: E402

LEVEL = 6  # zlib's default level, as the payloads and gzip both use it
CHUNK = 1 << 20


class Content:
    """Deterministic bytes of three kinds: text, structured binary, compressed."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        words = [
            "".join(self.random.choice("abcdefghijklmnopqrstuvwxyz")
                    for _ in range(self.random.randint(2, 10)))
            for _ in range(5000)
        ]
        lines = []
        size = 0
        while size < 4 << 20:
            line = " ".join(self.random.choice(words) for _ in range(self.random.randint(4, 14)))
            lines.append(line)
            size += len(line) + 1
        self.corpus = ("\n".join(lines) + "\n").encode()
        self.nibbles = bytes.maketrans(bytes(range(256)), bytes((b & 0x0F) * 17 for b in range(256)))

    def text(self, n):
        out = bytearray()
        while len(out) < n:
            start = self.random.randrange(0, len(self.corpus) - 1)
            out += self.corpus[start:start + min(n - len(out), 64 << 10)]
        return bytes(out[:n])

    def binary(self, n):
        raw = self.random.randbytes(n).translate(self.nibbles)
        # Runs of zero bytes, as in tables and padding.
        out = bytearray(raw)
        for _ in range(n // 4096):
            at = self.random.randrange(0, max(1, n - 512))
            out[at:at + 256] = bytes(256)
        return bytes(out)

    def compressed(self, n):
        return self.random.randbytes(n)

    def of_kind(self, kind, n):
        return {"text": self.text, "binary": self.binary, "compressed": self.compressed}[kind](n)


class Package:
    def __init__(self, resources, tree):
        self.resources = resources
        self.tree = tree
        self.counter = 0
        self.lines = []

    def payload(self, chunks):
        """Compresses an iterable of byte chunks into the next payload file."""
        self.counter += 1
        name = "data%d.dat" % self.counter
        if self.resources is None:
            for _ in chunks:
                pass
            return name
        packer = zlib.compressobj(LEVEL)
        with open(os.path.join(self.resources, name), "wb") as out:
            for chunk in chunks:
                out.write(packer.compress(chunk))
            out.write(packer.flush())
        return name

    def add_file(self, folder, name, data_chunks, resource=b"", codes=(0, 0, 0)):
        path = os.path.join(self.tree, folder, name)
        attrs = 'name="%s" file_type="%d" creator_type="%d" fdflags="%d"' % ((name,) + codes)
        size = 0
        with open(path, "wb") as out:
            chunks = list(data_chunks) if not callable(data_chunks) else data_chunks()
            def tee():
                nonlocal size
                for chunk in chunks:
                    out.write(chunk)
                    size += len(chunk)
                    yield chunk
            dname = self.payload(tee())
        if size > 0:
            attrs += ' dname="%s"' % dname
        else:
            if self.resources is not None:
                os.remove(os.path.join(self.resources, dname))
            self.counter -= 1
        if resource:
            attrs += ' rname="%s"' % self.payload([resource])
        # The lengths of both forks, as the builder writes them.
        if size > 0:
            attrs += ' dsize="%d"' % size
        if resource:
            attrs += ' rsize="%d"' % len(resource)
        if resource or any(codes):
            with open(os.path.join(self.tree, folder, "._" + name), "wb") as out:
                out.write(appledouble.sidecar(appledouble.file_info(*codes), resource))
        self.lines.append("<install_file %s />" % attrs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("installer")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--big-fork-gb", type=float, default=0)
    parser.add_argument("--small", default="")
    parser.add_argument("--zeros", action="store_true")
    parser.add_argument("--compressed", action="store_true")
    parser.add_argument("--compressed-files", action="store_true")
    parser.add_argument("--no-archive", action="store_true")
    parser.add_argument("--tree-only", action="store_true")
    args = parser.parse_args()

    app = os.path.join(args.out, "Bench.app")
    resources = None if args.tree_only else os.path.join(app, "Contents", "Resources")
    macos = os.path.join(app, "Contents", "MacOS")
    tree = os.path.join(args.out, "tree")
    os.makedirs(os.path.join(tree, "Bench"), exist_ok=True)
    if not args.tree_only:
        for folder in (resources, macos):
            os.makedirs(folder, exist_ok=True)
        shutil.copy(args.installer, os.path.join(macos, "Installer"))
        module = os.path.join(os.path.dirname(args.installer), "InstallerUI.so")
        if os.path.exists(module):
            shutil.copy(module, macos)

    content = Content(7)
    rng = random.Random(11)
    package = Package(resources, tree)
    # Sizes roughly log-normal, scaled so that they add up to the target.
    if args.small:
        low, high = (int(v) for v in args.small.split("-"))
        sizes = [rng.randint(low, high) for _ in range(args.files)]
        kinds = ["text"] * args.files
        with_resource = set()
    else:
        weights = [rng.lognormvariate(0, 1.2) for _ in range(args.files)]
        total = args.megabytes << 20
        sizes = [max(1, int(total * w / sum(weights))) for w in weights]
        kinds = rng.choices(["text", "binary", "compressed"], weights=[55, 25, 20], k=args.files)
        if args.compressed_files:
            kinds = ["compressed"] * args.files
        with_resource = set(rng.sample(range(args.files), k=max(1, args.files // 100)))

    package.lines.append('<install_folder name="Bench" fdflags="0" >')
    per_folder = 50
    for index in range(args.files):
        if index % per_folder == 0:
            if index:
                package.lines.append("</install_folder>")
            folder = "Part%02d" % (index // per_folder)
            os.makedirs(os.path.join(tree, "Bench", folder), exist_ok=True)
            package.lines.append('<install_folder name="%s" fdflags="0" >' % folder)
        name = "file%04d.%s" % (index, {"text": "txt", "binary": "bin", "compressed": "gz"}[kinds[index]])
        data = content.of_kind(kinds[index], sizes[index])
        resource = content.binary(rng.randint(1 << 10, 256 << 10)) if index in with_resource else b""
        codes = (0x54455854, 0x74747874, 0) if index % 10 == 0 and not args.small else (0, 0, 0)
        package.add_file(os.path.join("Bench", folder), name, [data], resource, codes)
    package.lines.append("</install_folder>")

    if args.big_fork_gb > 0:
        remaining = int(args.big_fork_gb * (1 << 30))
        def big():
            left = remaining
            i = 0
            while left > 0:
                n = min(CHUNK, left)
                if args.zeros:
                    yield bytes(n)
                elif args.compressed:
                    yield content.compressed(n)
                else:
                    yield content.text(n) if i % 3 else content.compressed(n)
                left -= n
                i += 1
        package.add_file("Bench", "big.bin", big)
    package.lines.append("</install_folder>")

    if not args.tree_only:
        with open(os.path.join(resources, "installer.dat"), "w") as out:
            out.write('<xml version="1.0">\n')
            out.write('<installer steps="0" min_os_version="0" silent="1" run_end_script="0" >\n')
            out.write('<install_item location="application" domain="current_user" '
                      'replace="always">\n')
            out.write("\n".join(package.lines) + "\n")
            out.write("</install_item>\n</installer>\n\n</xml>\n")

    if args.no_archive:
        return
    archive = os.path.join(args.out, "bench.tar.gz")
    with open(archive, "wb") as out:
        tar = subprocess.Popen(["tar", "-C", tree, "-cf", "-", "Bench"], stdout=subprocess.PIPE)
        subprocess.run(["gzip", "-%d" % LEVEL, "-c"], stdin=tar.stdout, stdout=out, check=True)
        tar.wait()


if __name__ == "__main__":
    main()
