#!/usr/bin/env python3
"""Sets a stand-in client's PE entry point to the build's value and writes a jump
from there to the module's real entry, so the loader still runs it.
   set_entry_point.py IN OUT ENTRY_RVA"""
import struct
import sys

src, dst, entry = sys.argv[1], sys.argv[2], int(sys.argv[3], 0)
image = bytearray(open(src, "rb").read())
pe = struct.unpack_from("<I", image, 0x3C)[0]
assert image[pe:pe + 4] == b"PE\0\0"
sections = struct.unpack_from("<H", image, pe + 6)[0]
optional_size = struct.unpack_from("<H", image, pe + 0x14)[0]
real_entry = struct.unpack_from("<I", image, pe + 0x28)[0]
table = pe + 0x18 + optional_size


def file_offset(rva):
    for i in range(sections):
        h = table + 40 * i
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", image, h + 8)
        if va <= rva and rva + 5 <= va + min(vsize, raw_size):
            return raw + rva - va
    sys.exit("entry RVA 0x%X is not inside a section's file data" % rva)


at = file_offset(entry)
image[at] = 0xE9
struct.pack_into("<i", image, at + 1, real_entry - (entry + 5))
struct.pack_into("<I", image, pe + 0x28, entry)
struct.pack_into("<I", image, pe + 0x58, 0)  # checksum: none, as a DLL may have
open(dst, "wb").write(bytes(image))
