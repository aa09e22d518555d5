#!/usr/bin/env python3
"""Writes encoding_cases.json: the fixed cases, then random byte strings whose
texts come from Python's own encoders (lower-case base16; base32 without "=").

The random cases are drawn from a fixed seed, so running this again writes the
same file. Run it from anywhere: python3 plim/twins/make_encoding_cases.py
"""
import base64
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "encoding_cases.json")

FIXED = [
    b"", b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar",  # RFC 4648 section 10
    b"abc", b"\xff", bytes(range(256)),
]
RANDOM_COUNT = 300


def case(data):
    return {
        "bytes": data.hex(),
        "base16": base64.b16encode(data).decode("ascii").lower(),
        "base32": base64.b32encode(data).decode("ascii").rstrip("="),
    }


def random_buffers(rng):
    for i in range(RANDOM_COUNT):
        # Every length up to 40 several times over (each remainder mod 5 for
        # base32), then a few longer ones.
        length = i % 41 if i < 246 else rng.randrange(41, 600)
        yield bytes(rng.randrange(256) for _ in range(length))


def main():
    rng = random.Random(20240305)
    cases = [case(b) for b in FIXED] + [case(b) for b in random_buffers(rng)]
    document = {
        "about": "Byte strings (as lower-case hex) and their texts, which the core's encoders "
                 "and the page's twins must give alike.",
        "cases": cases,
    }
    with open(PATH, "w", encoding="ascii") as out:
        json.dump(document, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
