#!/usr/bin/env python3
"""Writes the seed corpus of a fuzz target: small valid inputs of every form the parser
knows, and a few damaged ones, each one file. Nothing binary is kept in the tree; the
corpus is made afresh here.

    fuzz/seeds.py TARGET OUTDIR      (TARGET: package, xml, strings, infoplist, appledouble,
                                      png, payload, archive, paths, or all: OUTDIR/TARGET
                                      for each)
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "pylib"))
import appledouble  # noqa: E402

TARGETS = ("package", "xml", "strings", "infoplist", "appledouble", "png", "payload", "archive",
           "paths")


def description(installer_attributes, body):
    return ('<xml version="1.0">\n<installer %s >\n%s</installer>\n\n</xml>\n'
            % (installer_attributes, body)).encode("utf-8")


def package_seeds():
    example = description(
        'steps="126" min_os_version="0" silent="0" run_end_script="1"',
        '<install_item location="screensaver" domain="current_user" replace="always">\n'
        '<install_folder name="Example.saver" fdflags="0" >\n'
        '<install_folder name="Contents" fdflags="0" >\n'
        '<install_file name="Info.plist" file_type="1413830740" creator_type="0" '
        'fdflags="0" dname="data1.dat" />\n'
        '</install_folder>\n</install_folder>\n</install_item>\n')
    seeds = {"example": example}
    keywords = ""
    for location in ("custom", "application", "desktop", "screensaver", "startup",
                     "shutdown", "Desktop", ""):
        for domain, replace in (("system", "never"), ("all_users", "always"),
                                ("current_user", "if_newer"), ("network", "x"),
                                ("classic", "never")):
            keywords += ('<install_item location="%s" domain="%s" replace="%s">\n'
                         '<install_file name="f" file_type="1095782476" creator_type="4294967295"'
                         ' fdflags="65535" dname="data1.dat" rname="data2.dat" />\n'
                         '</install_item>\n' % (location, domain, replace))
    seeds["keywords"] = description('steps="4294967295" min_os_version="-1" silent="2" '
                                    'run_end_script="2"', keywords)
    seeds["escapes"] = description(
        'steps=" 42abc" min_os_version="+7" silent="0x10" run_end_script=""',
        '<install_item location="custom">\n'
        '<install_folder name="R&amp;D &lt;&gt;&quot;&apos;&#x0a;&#x0d;&#xe9;&#X41;&#x;'
        '&#x123456789012345678901234567890;&amp;lt;&#65;a&b" fdflags="-1" >\n'
        '<install_file name="/Library/Fonts/X" dname="" rname="" />\n'
        '<install_file name="&#x00;cut" file_type="99999999999999999999" />\n'
        '<install_file name="." /><install_file name=".." /><install_file name="" />\n'
        '<install_folder name="a/b"><install_file name="inner"><install_file name="x"/>'
        '</install_file></install_folder>\n'
        '</install_folder>\n</install_item>\n')
    seeds["raw-utf8"] = description('silent="1"', '<install_item><install_file name="'
                                    'caf\u00e9 \u20ac" /><install_file name="\u65e5" />'
                                    '</install_item>\n')
    seeds["no-wrapper"] = b'<installer silent="1"><install_item/></installer>\n'
    seeds["declaration-first"] = b'<?xml version="1.0"?>\n' + example
    seeds["comment-first"] = b"<!-- c -->" + example
    seeds["two-installers"] = description('steps="2"', "") .replace(
        b"</xml>", b'<installer steps="4" ><install_item/></installer></xml>')
    seeds["misplaced"] = description(
        "", '<install_file name="top" />\n<install_item><install_item/>'
        '<install_folder name="f"><install_item/></install_folder>text<![CDATA[x]]>'
        '<?pi x?></install_item>\n')
    depth = 60
    seeds["deep"] = description(
        'silent="1"', "<install_item>" + '<install_folder name="d">' * depth +
        '<install_file name="leaf" />' + "</install_folder>" * depth + "</install_item>\n")
    seeds["utf16"] = example.decode("ascii").encode("utf-16")
    seeds["empty-installer"] = b'<xml><installer/></xml>'
    seeds["stray-lt"] = b"<xml><installer <</xml>"
    seeds["empty"] = b""
    # Forms that are not well-formed, each of a description that loads otherwise.
    seeds["text-after-root"] = example + b"junk"
    seeds["second-root"] = example + b"<xml/>"
    seeds["repeated-attribute"] = example.replace(b'silent="0"', b'silent="0" silent="1"')
    seeds["lt-in-value"] = example.replace(b'name="Contents"', b'name="a<b"')
    seeds["control-byte"] = example.replace(b'name="Contents"', b'name="a\x01b"')
    seeds["nul-and-after"] = example + b"\0<xml/>"
    seeds["not-utf8"] = example.replace(b'name="Contents"', b'name="caf\xe9"')
    # Negative settings were written as their unsigned form, which reads back saturated.
    seeds["regression-negative-settings"] = description(
        'steps="-126" min_os_version="-1" silent="-2" run_end_script="-1"', "")
    # A value of "&#x" without ';' took quadratic time to decode. 4 MB: the fuzzer reads
    # the first 1 MB of it, the smoke run the whole of it (scripts/fuzz).
    seeds["regression-quadratic-decode"] = description(
        'silent="1"', '<install_item><install_file name="%s" /></install_item>\n'
        % ("&#x" * 1400000))
    return seeds


def strings_seeds():
    table = ('/* Window texts */\n"1000" = "Install";\n// a comment\n"2007" = "Quit";\n'
             '"esc" = "a\\n\\t\\r\\"\\\\\\\'\\a\\b\\f\\v\\U00e9\\u20AC\\101\\7";\n'
             'bare = word_$+/:.-;\n"self";\n')
    return {
        "utf8": table.encode("utf-8"),
        "utf8-bom": b"\xef\xbb\xbf" + table.encode("utf-8"),
        "utf16le": b"\xff\xfe" + table.encode("utf-16-le"),
        "utf16be": b"\xfe\xff" + table.encode("utf-16-be"),
        "braces": b'{ "1000" = "A"; "1001" = "B"; }',
        "odd-utf16": b"\xff\xfe\x22\x00\x61",
        "open-comment": b'"a" = "b"; /* never ends',
        "no-semicolon": b'"a" = "b"',
        "bad-escape": b'"a" = "\\U";',
        "non-ascii": "\"2015\" = \"caf\u00e9 \u65e5\u672c\";".encode("utf-8"),
        "invalid-utf8": b'"a" = "\xc3\x28";',
        "empty": b"",
    }


def infoplist_seeds():
    plist = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
             '<plist version="1.0">\n<dict>\n'
             '<key>CFBundleDevelopmentRegion</key><string>French</string>\n'
             '<key>CFBundleExecutable</key><string>Installer</string>\n'
             '<key>CFBundleName</key><string>Caf\u00e9 &amp; Co</string>\n'
             '<key>Number</key><integer>3</integer>\n'
             '<key>Nested</key><dict><key>a</key><string>b</string></dict>\n'
             '<key>Last</key>\n</dict>\n</plist>\n')
    return {
        "plist": plist.encode("utf-8"),
        "bare-dict": b"<dict><key>CFBundleName</key><string>X</string></dict>",
        "no-dict": b'<plist version="1.0"><array/></plist>',
        "broken": b"<plist><dict><key>a</key><string>b</dict>",
        "empty": b"",
    }


def appledouble_seeds():
    info = b"TEXTttxt\x01\x00" + b"\0" * 22
    fork = b"resource fork bytes" * 3
    return {
        "standard": appledouble.build([(9, 50, 32, info), (2, 82, len(fork), fork)]),
        "standard-empty-fork": appledouble.build([(9, 50, 32, info), (2, 82, 0, b"")]),
        "version1": appledouble.build([(9, 50, 32, info), (2, 82, len(fork), fork)],
                                version=0x00010000),
        "reversed": appledouble.build([(2, 100, len(fork), fork), (9, 50, 32, info)]),
        "long-info": appledouble.build([(9, 50, 60, info + b"x" * 28), (2, 110, 5, b"fork!")]),
        "fork-only": appledouble.build([(2, 38, len(fork), fork)]),
        "info-only": appledouble.build([(9, 38, 32, info)]),
        "other-entries": appledouble.build([(3, 62, 4, b"name"), (9, 66, 32, info),
                                      (1, 98, 3, b"abc"), (2, 101, 4, b"rsrc")]),
        "far-entry": appledouble.build([(9, 50, 32, info), (2, 600, 8, b"faraway!")]),
        "past-end": appledouble.build([(9, 50, 32, info), (2, 82, 4096, b"short")]),
        "short-info": appledouble.build([(9, 50, 16, info[:16])]),
        "repeated": appledouble.build([(9, 62, 32, info), (9, 94, 32, info)]),
        "bad-magic": b"\x00\x05\x16\x00" + appledouble.build([(9, 50, 32, info)])[4:],
        "header-only": appledouble.build([])[:26],
        "many-entries": struct.pack(">II", 0x00051607, 0x00020000) + b"\0" * 16 +
                        struct.pack(">H", 0xFFFF),
        "empty": b"",
    }


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def png(width, height, depth, color, extra=b"", interlace=0, pixel=None):
    """A PNG whose samples come from pixel(x, y, channel) (default: a small pattern)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    maximum = (1 << depth) - 1
    if pixel is None:
        def pixel(x, y, c):
            return (x * 7 + y * 13 + c * 29) % (maximum + 1)

    def row(xs, y):
        bits, count, out = 0, 0, bytearray()
        for x in xs:
            for c in range(channels):
                value = pixel(x, y, c)
                if depth == 16:
                    out += struct.pack(">H", value)
                elif depth == 8:
                    out.append(value)
                else:
                    bits = (bits << depth) | value
                    count += depth
                    if count == 8:
                        out.append(bits)
                        bits, count = 0, 0
        if count:
            out.append(bits << (8 - count))
        return b"\0" + bytes(out)

    raw = b""
    if interlace:
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, width, dx))
            if xs:
                for y in range(y0, height, dy):
                    raw += row(xs, y)
    else:
        for y in range(height):
            raw += row(range(width), y)
    header = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + appledouble.png_chunk(b"IHDR", header) + extra +
            appledouble.png_chunk(b"IDAT", zlib.compress(raw)) + appledouble.png_chunk(b"IEND", b""))


def png_seeds():
    palette = appledouble.png_chunk(b"PLTE", bytes(range(48)))
    seeds = {}
    for depth in (1, 2, 4, 8, 16):
        seeds["grey%d" % depth] = png(5, 3, depth, 0)
    for depth in (1, 2, 4, 8):
        seeds["palette%d" % depth] = png(4, 3, depth, 3, palette,
                                         pixel=lambda x, y, c: (x + y) % 2)
    seeds["palette-trns"] = png(4, 3, 8, 3, palette + appledouble.png_chunk(b"tRNS", b"\x00\x80\xff"),
                                pixel=lambda x, y, c: (x + y) % 3)
    seeds["rgb8"] = png(3, 2, 8, 2)
    seeds["rgb16"] = png(3, 2, 16, 2)
    seeds["rgba8"] = png(3, 2, 8, 6)
    seeds["rgba16"] = png(2, 2, 16, 6)
    seeds["grey-alpha"] = png(3, 3, 8, 4)
    seeds["rgb-trns"] = png(3, 2, 8, 2, appledouble.png_chunk(b"tRNS", struct.pack(">HHH", 7, 13, 29)))
    seeds["grey-trns"] = png(3, 2, 4, 0, appledouble.png_chunk(b"tRNS", struct.pack(">H", 0)))
    seeds["rgba-bkgd"] = png(3, 2, 8, 6, appledouble.png_chunk(b"bKGD", struct.pack(">HHH", 255, 0, 0)))
    seeds["palette-bkgd"] = png(4, 3, 8, 3, palette + appledouble.png_chunk(b"tRNS", b"\x00") +
                                appledouble.png_chunk(b"bKGD", b"\x01"), pixel=lambda x, y, c: x % 2)
    seeds["gamma"] = png(3, 2, 8, 2, appledouble.png_chunk(b"gAMA", struct.pack(">I", 45455)))
    seeds["interlaced"] = png(9, 9, 8, 6, interlace=1)
    seeds["interlaced-grey2"] = png(10, 3, 2, 0, interlace=1)
    seeds["text"] = png(1, 1, 8, 0, appledouble.png_chunk(b"tEXt", b"Comment\0hello"))
    whole = png(3, 2, 8, 2)
    seeds["truncated"] = whole[:-20]
    seeds["bad-crc"] = whole[:40] + bytes([whole[40] ^ 1]) + whole[41:]
    seeds["signature-only"] = whole[:8]
    # Headers that claim more than the decoder takes, with valid checksums.
    for name, width, height in (("too-wide", 16385, 1), ("too-many-pixels", 16384, 16384),
                                ("widest", 0x7FFFFFFF, 1)):
        header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
        seeds[name] = whole[:8] + appledouble.png_chunk(b"IHDR", header) + whole[33:]
    # Regressions: inputs that once made the decoder misbehave.
    # A tEXt chunk claiming 1.9 GB, which libpng allocated whole before reading it.
    seeds["regression-huge-text-chunk"] = (
        png(1, 1, 8, 0)[:33] + struct.pack(">I", 0x73524742) + b"tEXtComment\0hello" +
        b"\xe6\xff\xae\x24\x00\x00\x00\x0aIDATx\x9c\x89PNG\r\n\x1a\n")
    return seeds


def runs(*parts):
    """Bytes from hexadecimal strings and counts of zero bytes, in order."""
    return b"".join(bytes.fromhex(p) if isinstance(p, str) else bytes(p) for p in parts)


def payload_seeds():
    text = b"The payload of a fork, compressed with zlib.\n" * 40
    zeros = bytes(200000)
    pseudo = bytes((i * 1103515245 + 12345) >> 16 & 0xFF for i in range(3000))
    stream = zlib.compress(text)
    dictionary = zlib.compressobj(zdict=b"payload fork zlib")
    with_dictionary = dictionary.compress(text) + dictionary.flush()
    raw = zlib.compressobj(wbits=-15)
    gzip = zlib.compressobj(wbits=31)
    return {
        "text": stream,
        "zeros": zlib.compress(zeros, 9),
        "pseudo-random": zlib.compress(pseudo),
        "stored": zlib.compress(text, 0),
        "empty-fork": zlib.compress(b""),
        "truncated": stream[:-4],
        "cut-in-half": stream[:len(stream) // 2],
        "trailing-bytes": stream + b"after the end",
        "bad-adler": stream[:-1] + bytes([stream[-1] ^ 0xFF]),
        "preset-dictionary": with_dictionary,
        "raw-deflate": raw.compress(text) + raw.flush(),
        "gzip": gzip.compress(text) + gzip.flush(),
        "two-streams": stream + zlib.compress(b"second"),
        "empty": b"",
        # Streams whose distance code set zlib refuses and ISA-L accepts: the first
        # decodes to nothing, the second to data, both with a matching Adler-32.
        "isal-lenient-empty": bytes.fromhex("78daedc13101000000c2a0f54f6d067f7400000001"),
        "isal-lenient-data": bytes.fromhex("78daedc13101000000c2a0f54f6d067fb0") +
                             bytes(193) + bytes.fromhex("80d7000d6d0001"),
        # Regression: a stream ISA-L stops on with an invalid symbol after filling its
        # output, leaving its count of room below zero; that count once claimed 219
        # bytes more output than the buffer held, and they were written out.
        "regression-isal-room-below-zero": runs(
            "78daedc13101", 3, "c2a0f54f6d067fb0", 130, "21", 3, "10", 158, "a4", 105, "20",
            26, "01", 67, "a4", 97, "08", 314, "01", 111, "fc13", 2, "e060", 11),
    }


def archive(payloads, entries=None, version=1):
    """A payload archive of the streams payloads; entries, when given, as (offset, length)
    pairs in place of the ones that fit them."""
    head = b"INSTPAYS" + struct.pack("<II", version, 0)
    body = b"".join(payloads)
    if entries is None:
        entries, offset = [], len(head)
        for payload in payloads:
            entries.append((offset, len(payload)))
            offset += len(payload)
    index = b"".join(struct.pack("<QQ", o, n) + bytes(32) for o, n in entries)
    return (head + body + index +
            struct.pack("<QQ", len(entries), len(head) + len(body)) + b"INSTPIDX")


def archive_seeds():
    streams = [zlib.compress(b"first payload\n" * 20), zlib.compress(b""),
               zlib.compress(bytes(range(256)))]
    valid = archive(streams)
    return {
        "three": valid,
        "none": archive([]),
        "one-empty-entry": archive([b""]),
        "version-2": archive(streams, version=2),
        "overlapping": archive(streams, [(16, 20), (30, 4)]),
        "out-of-order": archive(streams, [(40, 4), (16, 4)]),
        "into-the-index": archive(streams, [(16, 4000)]),
        "count-too-large": valid[:-24] + struct.pack("<QQ", 4, 16) + b"INSTPIDX",
        "truncated": valid[:-5],
        "head-only": valid[:16],
    }


def paths_seeds():
    names = [b"/Library/Fonts/X", b"/Library//Fonts/", b"/", b"///", b"relative/name",
             b"Macintosh HD:Library:Fonts:X", b"Disk:Folder:File", b"Disk:Folder:",
             b"a:b/c", b":Folder:File", b"Disk::File", b"Disk:.:File", b"..:x", b"Disk:..",
             b"/x/archive.tar.gz", b"/x/README", b".hidden", b"/a/./b/../c",
             b"Cr\x8eme \xdb.txt", b"/caf\xc3\xa9/e\xcc\x81t\xc3\xa9",
             b"/\xe6\x97\xa5\xe6\x9c\xac", b"/bad\xff\xfe", b"/cut\xc3", b"/nul\0byte",
             b"/Volumes/Other/x", b"._sidecar", b""]
    return {"path%02d" % i: name for i, name in enumerate(names)}


def xml_seeds():
    """The package's seeds, and the forms the reader element by element must turn down
    or must read as the tree does: quotes, spacing, repeated and many attributes, long
    tags, nesting, and text where the plain form has none."""
    seeds = dict(package_seeds())
    many = " ".join('a%d="%d"' % (i, i) for i in range(40))
    seeds.update({
        "plain": b"<r><a b='1' c=\"x'y\"/>\n\t<a\tb = \"2\"></a></r>",
        "repeated": b'<r a="1" a="2"/>',
        "many": ("<r %s b='&#x41;&amp;'/>" % many).encode(),
        "long-value": b'<r a="' + b"x&lt;" * 100000 + b'"/>',
        "nested": b"<r>" + b"<f name='n'>" * 300 + b"</f>" * 300 + b"</r>",
        "mismatched": b"<r><a></b></r>",
        "two-roots": b"<r/><r/>",
        "text": b"<r>text</r>",
        "lt-in-value": b'<r a="<"/>',
        "gt-in-value": b'<r a=">"/>',
        "unclosed": b"<r><a>",
        "no-space": b'<r a="1"b="2"/>',
        "bom": b"\xef\xbb\xbf<r/>",
        "bad-utf8": b'<r a="\xc3"/>',
        "nul": b'<r a="x\x00y"/>',
        "colon-name": b'<r x:a="1"/>',
        # The attributes of a Linux tree and of desktop parts, with references to decode.
        "tree-attributes": (b'<xml><installer steps="0" silent="1"><install_item>'
                            b'<install_file name="run" mode="0755" mtime="1000000000&#x2E;5" '
                            b'dname="data1.dat"/><install_link name="l" target="a&amp;b" '
                            b'mtime="1"/></install_item><desktop_entry item="1" '
                            b'resource="x&#x2E;desktop" name="x.desktop"/><desktop_icon '
                            b'size="48" resource="i.png" name="i.png"/></installer></xml>'),
    })
    return seeds


SEEDS = {
    "package": package_seeds,
    "xml": xml_seeds,
    "strings": strings_seeds,
    "infoplist": infoplist_seeds,
    "appledouble": appledouble_seeds,
    "png": png_seeds,
    "payload": payload_seeds,
    "archive": archive_seeds,
    "paths": paths_seeds,
}


def write(target, folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS[target]().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main(argv):
    if len(argv) != 3 or argv[1] not in TARGETS + ("all",):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "all":
        for target in TARGETS:
            write(target, os.path.join(argv[2], target))
    else:
        write(argv[1], argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
