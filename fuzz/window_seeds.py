#!/usr/bin/env python3
"""Seeds for scout_slices_fuzz that drive the two-window reading: for each
file given, one input in the harness's own layout whose tip is the file's
first 64 KiB, whose window is its last 64 KiB at its real offset, and whose
stated size is the file's size.

The harness takes its numbers from the end of the input (FuzzedDataProvider:
the last byte first, each number's bytes least significant first) and its
byte runs from the front.

Usage: window_seeds.py OUT_FOLDER FILE...
"""
import os
import struct
import sys

WINDOW = 65536
# Bit 0: a window; bits 1 and 2: the stated size is the raw word; bit 3 clear:
# the window offset is the raw word.
SHAPE = 0b0111


def length_bytes(remaining):
    """How many bytes ConsumeIntegralInRange(0, min(WINDOW, remaining)) takes."""
    limit = min(WINDOW, remaining)
    count = 0
    while count < 8 and (limit >> (8 * count)) > 0:
        count += 1
    return count


def seed(data):
    tip = data[:WINDOW]
    window = data[-WINDOW:] if len(data) > WINDOW else data
    offset = len(data) - len(window)
    for count in (1, 2, 3):
        remaining = len(window) + len(tip) + count
        if length_bytes(remaining) == count:
            break
    length = len(window).to_bytes(8, "little")[:count]
    return window + tip + length + struct.pack("<Q", offset) + struct.pack("<Q", len(data)) + bytes([SHAPE])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        if path.endswith(".json") or not os.path.isfile(path):
            continue  # the oracles beside the fixtures
        with open(path, "rb") as f:
            data = f.read()
        if not data:
            continue
        with open(os.path.join(out, "window-" + os.path.basename(path)), "wb") as f:
            f.write(seed(data))


if __name__ == "__main__":
    main()
