#!/usr/bin/python3
"""Cells per hour of `tavrin table` on this machine: the local pool (one engine per core) against one process.

Runs the same matrix of quick two-tank fills (examples/fueling_quick_2tank, its sweep of -40 and -30 degC)
twice into fresh folders, first with one process and then with the pool, and prints both rates and their
ratio. The property grids are made once beforehand, so neither run pays for them.

    TAVRIN_BIN_DIR=build/release PYTHONPATH=python /usr/bin/python3 bench/table/table_throughput.py [--workers N]
"""

import argparse
import os
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

from tavrin import engine  # noqa: E402
from tavrin.table import run_table  # noqa: E402

MATRIX = """\
base: {base}
axes:
  ambient_temperature: [25 degC, 30 degC]
  initial_pressure: [20 MPa, 22 MPa, 24 MPa, 26 MPa]
"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="pool size (default: one per core)")
    args = parser.parse_args()
    engine.ensure_grids()
    with tempfile.TemporaryDirectory(prefix="table-bench-") as tmp:
        matrix = Path(tmp) / "matrix.yaml"
        matrix.write_text(MATRIX.format(base=ROOT / "examples" / "fueling_quick_2tank" / "case.yaml"))
        rates = {}
        for label, workers in (("one process", 1), (f"pool of {args.workers}", args.workers)):
            started = time.monotonic()
            done = run_table(matrix, Path(tmp) / f"out{workers}", workers=workers, report=False,
                             stream=open(os.devnull, "w"))
            seconds = time.monotonic() - started
            if done.failed:
                print(f"{label}: {len(done.failed)} cells failed: {done.failed}")
                return 1
            rates[label] = done.ran / seconds * 3600.0
            print(f"{label:14s} {done.ran} cells in {seconds:7.1f} s: {rates[label]:7.0f} cells/hour")
        one, pool = rates.values()
        print(f"pool / one process: {pool / one:.2f}  (cores: {os.cpu_count()}, load average now: "
              f"{os.getloadavg()[0]:.1f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
