#!/usr/bin/env python3
"""Side-by-side minima of Google Benchmark JSON runs: bench-min.py before.json
[before2.json ...] -- after.json [after2.json ...]. Prints, per benchmark, the
least real time per iteration over all repetitions and files, before and
after, and after / before."""
import json
import sys

split = sys.argv.index("--")
groups = (sys.argv[1:split], sys.argv[split + 1:])
minima = ({}, {})
order = []
for files, table in zip(groups, minima):
    for path in files:
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            name = b["run_name"]
            if name not in order:
                order.append(name)
            t = b["real_time"]
            table[name] = min(table.get(name, t), t)

print(f"| benchmark | before (us) | after (us) | after/before |")
print(f"|---|---:|---:|---:|")
for name in order:
    if name in minima[0] and name in minima[1]:
        a, b = minima[0][name] / 1000, minima[1][name] / 1000
        print(f"| {name} | {a:.1f} | {b:.1f} | {b / a:.2f} |")
