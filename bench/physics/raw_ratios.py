#!/usr/bin/env python3
"""Runs the benchmarks against raw Bullet with interleaved repetitions and prints ours / raw per case.

The fastest repetition of each side is compared (on a shared machine the others carry load noise).
Usage: raw_ratios.py path/to/bench_physics [repetitions]
"""
import collections
import json
import subprocess
import sys

binary = sys.argv[1]
repetitions = sys.argv[2] if len(sys.argv) > 2 else "6"
out = subprocess.run([binary, "--benchmark_filter=_(Ours|Raw)", f"--benchmark_repetitions={repetitions}",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
                     check=True, capture_output=True, text=True).stdout
times = collections.defaultdict(list)
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") == "iteration":
        times[b["run_name"].split("/")[0]].append(b["real_time"])
for name in sorted({n.rsplit("_", 1)[0] for n in times}):
    ours, raw = min(times[name + "_Ours"]), min(times[name + "_Raw"])
    print(f"{name:32s} ours {ours:10.1f}  raw {raw:10.1f}  ratio {ours / raw:.3f}")
