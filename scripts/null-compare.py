#!/usr/bin/env python3
"""Nulls two folders of scene renders (raw 32-bit floats, see
benchmarks/SceneDump.cpp) against each other: residual energy over the
reference's energy, in dB, per scene found in the reference folder."""
import array
import math
import os
import sys


def load(path):
    a = array.array("f")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    return a


reference, candidate = sys.argv[1], sys.argv[2]
worst = -math.inf
scenes = sorted(f[:-4] for f in os.listdir(reference) if f.endswith(".f32"))
for scene in scenes:
    r = load(f"{reference}/{scene}.f32")
    c = load(f"{candidate}/{scene}.f32")
    signal = sum(x * x for x in r)
    error = sum((x - y) ** 2 for x, y in zip(r, c))
    db = 10 * math.log10(max(error, 1e-300) / max(signal, 1e-300))
    worst = max(worst, db)
    print(f"{scene}: signal energy {signal:.1f}, null {db:.1f} dB")
sys.exit(0 if worst < -100 else 1)
