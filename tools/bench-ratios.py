#!/usr/bin/env python3
"""Prints each benchmark's time as a ratio of a baseline measured in the same run.

Usage: BENCH --benchmark_format=json | tools/bench-ratios.py BASELINE_REGEX [SCALE]
Every benchmark is divided by the first benchmark whose name matches BASELINE_REGEX
and that has the same argument suffix ("/100"); SCALE multiplies the baseline (for
example 2 for "two list copies").
"""
import json
import re
import sys


def main():
    pattern = re.compile(sys.argv[1])
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    def suffix(name):
        parts = name.split("/", 1)
        return parts[1] if len(parts) > 1 else ""
    baselines = {}
    for b in runs:
        if pattern.search(b["name"]) and suffix(b["name"]) not in baselines:
            baselines[suffix(b["name"])] = b
    for b in runs:
        base = baselines.get(suffix(b["name"]))
        if base is None:
            continue
        ratio = b["real_time"] / (base["real_time"] * scale)
        print(f'{b["name"]:55s} {b["real_time"]:12.1f} {b["time_unit"]:3s} {ratio:7.2f}x of {scale:g} x {base["name"]}')


if __name__ == "__main__":
    main()
