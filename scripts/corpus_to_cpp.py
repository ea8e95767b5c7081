#!/usr/bin/env python3
"""Turns tests/data/login_dialogs.jsonl into a C++ include of its rows, each text
encoded back into the bytes its server sends (the row's "encoding").
   corpus_to_cpp.py IN.jsonl OUT.inc"""
import json
import sys

KEYS = ("repo", "path", "style", "caption", "body", "button1", "button2", "language", "encoding", "is_login",
        "kind", "why")
ENCODINGS = {"ascii": "ascii", "windows-1250": "cp1250", "windows-1251": "cp1251", "windows-1252": "cp1252",
             "windows-1254": "cp1254", "utf-8": "utf-8", "iso-8859-2": "iso-8859-2", "iso-8859-1": "latin-1",
             "koi8-r": "koi8-r", "windows-1257": "cp1257", "windows-874": "cp874"}


def c_string(data: bytes) -> str:
    out = []
    for b in data:
        ch = chr(b)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= b < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main(src, dst):
    rows = []
    with open(src, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if not line.strip():
                continue
            row = json.loads(line)
            missing = [k for k in KEYS if k not in row]
            if missing:
                sys.exit("%s:%d: missing %s" % (src, n, ", ".join(missing)))
            codec = ENCODINGS.get(row["encoding"])
            if codec is None:
                sys.exit("%s:%d: unknown encoding %r" % (src, n, row["encoding"]))
            try:
                texts = [row[k].encode(codec) for k in ("caption", "body", "button1")]
            except UnicodeEncodeError as e:
                sys.exit("%s:%d: not %s: %s" % (src, n, row["encoding"], e))
            rows.append("{%d, %s, %s, %d, %s, %s, %s, %s, %s, %s, %s, %s}," % (
                n, c_string(row["repo"].encode()), c_string(row["path"].encode()), int(row["style"]),
                c_string(texts[0]), c_string(texts[1]), c_string(texts[2]), c_string(row["language"].encode()),
                c_string(row["encoding"].encode()), "true" if row["is_login"] else "false",
                c_string(row["kind"].encode()), c_string(row.get("known_miss", "").encode())))
    with open(dst, "w") as f:
        f.write("// Generated from %s by scripts/corpus_to_cpp.py.\n" % src.split("/")[-1])
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
