#!/usr/bin/env python3
"""The release archive, the same bytes from the same files wherever and whenever
it is made: entries sorted by name, every time stamp SOURCE_DATE_EPOCH (UTC), no
owner or permission bits, text files with CR LF line ends for Notepad.

  release_archive.py pack ARCHIVE NAME=FILE...   writes ARCHIVE
  release_archive.py list ARCHIVE                prints its entries
"""
import os
import sys
import time
import zipfile

TEXT_SUFFIXES = (".txt",)


def crlf(data: bytes) -> bytes:
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def pack(archive: str, pairs: list[str]) -> None:
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    # The zip format keeps local times from 1980 on, two seconds apart.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    entries = {}
    for pair in pairs:
        name, _, path = pair.partition("=")
        with open(path, "rb") as f:
            data = f.read()
        entries[name] = crlf(data) if name.endswith(TEXT_SUFFIXES) else data
    with zipfile.ZipFile(archive, "w") as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS: no Unix mode bits
            info.external_attr = 0
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, entries[name], compresslevel=9)


def listing(archive: str) -> None:
    with zipfile.ZipFile(archive) as z:
        total = 0
        print(f"{'bytes':>10}  {'date (UTC)':<19}  name")
        for info in z.infolist():
            stamp = "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time
            print(f"{info.file_size:>10}  {stamp}  {info.filename}")
            total += info.file_size
        print(f"{total:>10}  {'':<19}  {len(z.infolist())} files")


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "pack":
        pack(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "list":
        listing(sys.argv[2])
    else:
        sys.exit(__doc__)
