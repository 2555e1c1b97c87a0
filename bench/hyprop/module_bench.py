"""Calls per second of tavrin.hyprop on one array against the C++ call rate of the same routines.

The array cycles over the states of hyprop_export_bench (Pa and K), so both see the same mix of gas and
liquid states; the C++ rate is that program's items per second for BM_DHPT and BM_DVPT. The module must
keep at least 80 % of it. Both rates are per second of processor time (as Google Benchmark counts them),
measured in alternating rounds, the best round of each counting, so that other work on a shared machine
disturbs the comparison as little as possible.

    PYTHONPATH=python:build/release/python /usr/bin/python3 bench/hyprop/module_bench.py \\
        --export-bench build/release/bench/hyprop/hyprop_export_bench

Exit status 0 when every routine reaches the target, 1 otherwise.
"""

import argparse
import json
import subprocess
import sys
import time

import numpy as np

from tavrin import hyprop

# The states of hyprop_export_bench: (Pa, K).
STATES = [(1.0e5, 300.0), (3.5e7, 233.15), (7.0e7, 350.0), (1.0e6, 40.0), (1.0e6, 20.0), (2.0e6, 80.0)]
ROUTINES = ["DHPT", "DVPT"]
TARGET = 0.80


def module_rates(size):
    p = np.resize(np.array([s[0] for s in STATES]), size)
    t = np.resize(np.array([s[1] for s in STATES]), size)
    rates = {}
    for name in ROUTINES:
        f = getattr(hyprop, name)
        start = time.process_time()
        f(p, t)
        rates[name] = size / (time.process_time() - start)
    return rates


def cpp_rates(program):
    done = subprocess.run(
        [program, "--benchmark_filter=^BM_(" + "|".join(ROUTINES) + ")$", "--benchmark_format=json"],
        capture_output=True, text=True, check=True)
    return {b["name"].removeprefix("BM_"): b["items_per_second"] for b in json.loads(done.stdout)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--export-bench", required=True, help="the hyprop_export_bench program of the same build")
    parser.add_argument("--size", type=int, default=1_000_000, help="array length (default 10^6)")
    parser.add_argument("--rounds", type=int, default=5, help="alternating rounds, the best counts (default 5)")
    args = parser.parse_args()

    hyprop.KPAMES(0, 0)
    cpp = dict.fromkeys(ROUTINES, 0.0)
    module = dict.fromkeys(ROUTINES, 0.0)
    for _ in range(args.rounds):
        for rates, best in ((cpp_rates(args.export_bench), cpp), (module_rates(args.size), module)):
            for name in ROUTINES:
                best[name] = max(best[name], rates[name])
    ok = True
    print(f"{'routine':8} {'C++ calls/s':>14} {'module calls/s':>15} {'ratio':>7}")
    for name in ROUTINES:
        ratio = module[name] / cpp[name]
        ok &= ratio >= TARGET
        print(f"{name:8} {cpp[name]:14.4g} {module[name]:15.4g} {ratio:7.1%}")
    print(f"array of {args.size} elements; target {TARGET:.0%} of the C++ rate: {'met' if ok else 'NOT met'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
