#!/usr/bin/env python3
"""Writes the stack map of the sample meadow's house: a room of walls two units high
with a doorway two cells wide in the south wall (the side the camera looks at), covered by a floor slab that is the upper storey, and
a low parapet around that storey. The result is committed; run this again only to change
the house:  tools/make-sample-house.py sample"""
import os
import struct
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "sample"
SIZE = 24                      # the meadow's size in cells
X0, Y0, X1, Y1 = 7, 16, 12, 21  # the house's cells, both ends included (flat ground)
DOORWAY = [(9, 21), (10, 21)]
TYPES = ["air", "wall", "floor"]
AIR, WALL, FLOOR = range(3)
ROOM_LEVELS = 4                # half-unit levels: the room is two units high


def stack(x, y):
    if not (X0 <= x <= X1 and Y0 <= y <= Y1):
        return []
    edge = x in (X0, X1) or y in (Y0, Y1)
    below = WALL if edge and (x, y) not in DOORWAY else AIR
    levels = [below] * ROOM_LEVELS + [FLOOR]
    if edge:
        levels.append(WALL)    # the upper storey's parapet
    return levels


def stackmap():
    out = struct.pack("<iiii", 0x33001144, SIZE, SIZE, len(TYPES))
    for name in TYPES:
        out += struct.pack("<i", len(name)) + name.encode()
    for y in range(SIZE):
        for x in range(SIZE):
            levels = stack(x, y)
            out += struct.pack("<i", len(levels))
            out += b"".join(struct.pack("<i", t) for t in levels)
    return out


path = os.path.join(root, "world", "meadow", "house.stackmap")
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "wb") as f:
    f.write(stackmap())
