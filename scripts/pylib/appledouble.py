"""AppleDouble sidecars ("._NAME" beside a file or folder) and the Finder information in
them, for the scripts that make fixtures and check installed trees: the examples, the
fuzz seeds, the benchmarks and the tests. Written from the published format (RFC 1740),
sharing nothing with the program's own reader.

The program writes (and these helpers write by default) the layout other systems read:
big-endian, magic 0x00051607, version 2, the filler "Mac OS X        ", two entries:
Finder information (id 9) at offset 50, length 32, then the resource fork (id 2) at 82.
"""
import os
import struct
import zlib

MAGIC = 0x00051607
VERSION_1 = 0x00010000
VERSION_2 = 0x00020000
FILLER = b"Mac OS X        "
RESOURCE_FORK = 2
FINDER_INFO = 9
NO_FINDER_INFO = bytes(32)


def build(entries, version=VERSION_2, filler=FILLER, tail=b""):
    """Any AppleDouble file, well-formed or not: entries is a list of
    (id, offset, length, bytes placed at offset); tail is appended after the last one."""
    head = struct.pack(">II", MAGIC, version) + filler + struct.pack(">H", len(entries))
    for entry_id, offset, length, _ in entries:
        head += struct.pack(">III", entry_id, offset, length)
    data = bytearray(head)
    for _, offset, _, content in entries:
        if len(data) < offset + len(content):
            data.extend(b"\0" * (offset + len(content) - len(data)))
        data[offset:offset + len(content)] = content
    return bytes(data) + tail


def sidecar(finder_info, resource_fork=b""):
    """The bytes of a sidecar in the standard layout."""
    assert len(finder_info) == 32
    return build([(FINDER_INFO, 50, 32, finder_info),
                  (RESOURCE_FORK, 82, len(resource_fork), resource_fork)])


def parse(blob):
    """(Finder information, resource fork) of an AppleDouble file of version 1 or 2 with
    entries in any order: the information is its first 32 bytes (None when there is no such
    entry), the fork is empty when there is none. ValueError when it is not well-formed."""
    if len(blob) < 26:
        raise ValueError("shorter than a header")
    magic, version = struct.unpack(">II", blob[:8])
    if magic != MAGIC:
        raise ValueError("magic %#x" % magic)
    if version not in (VERSION_1, VERSION_2):
        raise ValueError("version %#x" % version)
    (count,) = struct.unpack(">H", blob[24:26])
    if 26 + 12 * count > len(blob):
        raise ValueError("entry table reaches past the end")
    finder, fork = None, b""
    for i in range(count):
        entry_id, offset, length = struct.unpack(">III", blob[26 + 12 * i:38 + 12 * i])
        if offset + length > len(blob):
            raise ValueError("entry %d reaches past the end" % entry_id)
        if entry_id == FINDER_INFO:
            if length < 32:
                raise ValueError("Finder information shorter than 32 bytes")
            finder = blob[offset:offset + 32]
        elif entry_id == RESOURCE_FORK:
            fork = blob[offset:offset + length]
    return finder, fork


def sidecar_path(path):
    folder, name = os.path.split(path.rstrip("/"))
    return os.path.join(folder, "._" + name)


def read(path):
    """(Finder information, resource fork) of the object at path: zeros and empty bytes
    where it has no sidecar."""
    side = sidecar_path(path)
    if not os.path.lexists(side):
        return NO_FINDER_INFO, b""
    with open(side, "rb") as f:
        finder, fork = parse(f.read())
    return finder if finder is not None else NO_FINDER_INFO, fork


def write(path, finder_info, resource_fork=b""):
    """Writes the sidecar of path in the standard layout."""
    with open(sidecar_path(path), "wb") as out:
        out.write(sidecar(finder_info, resource_fork))


def four_cc(code):
    """The 32-bit value of a four-character code such as "TEXT" (Mac OS Roman)."""
    return struct.unpack(">I", code.encode("mac_roman"))[0]


def file_info(file_type, creator, flags):
    """FileInfo (type, creator, flags, location, reserved) + ExtendedFileInfo. Type and
    creator are four-character strings or their 32-bit values."""
    if isinstance(file_type, str):
        file_type = four_cc(file_type)
    if isinstance(creator, str):
        creator = four_cc(creator)
    return struct.pack(">IIHhhH", file_type, creator, flags, 0, 0, 0) + bytes(16)


def folder_info(flags):
    """FolderInfo (window rectangle, flags, location, reserved) + ExtendedFolderInfo."""
    return struct.pack(">hhhhHhhH", 0, 0, 0, 0, flags, 0, 0, 0) + bytes(16)


def finder_fields(finder_info):
    """(type, creator, flags) of a file's Finder information: two 4-byte strings and a number."""
    return struct.unpack(">4s4sH", finder_info[:10])


def folder_flags(finder_info):
    return struct.unpack(">H", finder_info[8:10])[0]


def png_chunk(kind, body):
    """One PNG chunk: length, type, body, CRC."""
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
