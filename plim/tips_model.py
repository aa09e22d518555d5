#!/usr/bin/env python3
"""An independent model of the tips digest, the oracle of tips_test.cpp.

It reads the whole file, takes the units to sample by their numbers (the
first, the one holding the middle byte, the last two) and hashes the label and
those units with hashlib. Prints each file's digest in base32 without padding,
one line a file. Usage: tips_model.py FILE...
"""
import base64
import hashlib
import sys

UNIT = 4096


def tips_digest(data):
    size = len(data)
    units = -(-size // UNIT)
    if units <= 4:
        picked = range(units)
    else:
        picked = sorted({0, (size // 2) // UNIT, units - 2, units - 1})
    sample = b"".join(data[u * UNIT:(u + 1) * UNIT] for u in picked)
    label = ("Vamu.Tips.SHA256.4KiB.%d." % size).encode("ascii")
    return base64.b32encode(hashlib.sha256(label + sample).digest()).decode("ascii").rstrip("=")


if __name__ == "__main__":
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            print(tips_digest(f.read()))
