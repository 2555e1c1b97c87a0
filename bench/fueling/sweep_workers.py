#!/usr/bin/python3
"""Wall time of `tavrin fill` on a three-point sweep: one engine for the whole sweep against one engine per point.

Runs each case with --workers 1 and with --workers N (default 2; more may be given, e.g. 2 3), alternately,
REPEATS times each, into fresh folders; prints the best wall time of each, its ratio to the serial one and
the engines' processor time (where speculative runs that failed show their cost), and checks that every
results folder is the serial one, byte for byte. The property grids are made once beforehand, so no run
pays for them.

Cases: the quick two-tank example swept over -40, -35 and -30 degC (every point accepts the initial ramp
rate, so the speculative runs of points 2 and 3 hold; the points take about as long as each other); the
two-tank 70 MPa example (-40, -30, -20 degC: the first two accept the initial ramp rate, the third searches
and takes most of the time); the quick example from 80 MPa/min with a floor of 43 MPa/min, whose first
point searches down to the floor, so that the second point's speculative run fails.

    TAVRIN_BIN_DIR=build/release PYTHONPATH=python /usr/bin/python3 bench/fueling/sweep_workers.py [--repeats 3] [--workers 2 3] [--only TEXT]
"""

import argparse
import filecmp
import os
import resource
import shutil
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

from tavrin.case.load import load_case  # noqa: E402
from tavrin.engine.grids import ensure_grids  # noqa: E402
from tavrin.engine.run import execute  # noqa: E402

CASES = {
    "quick two-tank, -40/-35/-30 degC": (ROOT / "examples" / "fueling_quick_2tank" / "case.yaml",
                                         {"step: 10 K": "step: 5 K"}),
    "70 MPa two-tank, -40/-30/-20 degC": (ROOT / "examples" / "fueling_70mpa_2tank" / "case.yaml", {}),
    # From 80 MPa/min the first point searches down to the floor of 43 MPa/min: the speculative run of the
    # second point (from 80 MPa/min) fails and is made again; the third is speculated from the state known.
    "quick two-tank from 80 MPa/min, floor 43, -40/-35/-30 degC": (
        ROOT / "examples" / "fueling_quick_2tank" / "case.yaml",
        {"step: 10 K": "step: 5 K", "initial: 40 MPa/min": "initial: 80 MPa/min",
         "lower_bound: 1 MPa/min": "lower_bound: 43 MPa/min", "peak_flow: 2 g/s": "peak_flow: 1000 g/s",
         "tank_temperature: 60 degC": "tank_temperature: 60.12 degC"}),
}


def run_once(case_path: Path, out: Path, workers: int) -> tuple[float, float]:
    """Wall time and the engines' processor time (user and system) of one run, s."""
    shutil.rmtree(out, ignore_errors=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    execute(load_case(case_path), out, "fill", progress=False, workers=workers)  # exit status 0 or 4
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def same_folder(a: Path, b: Path) -> bool:
    names = sorted(p.name for p in a.iterdir())
    if names != sorted(p.name for p in b.iterdir()):
        return False
    # The run configuration names its own folder; every other file must be the same bytes.
    names = [n for n in names if n != "Inf.txt"]
    _, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    return not mismatch and not errors


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=3, help="runs of each setting (the best counts)")
    parser.add_argument("--workers", type=int, nargs="+", default=[2], help="engines at once to compare with 1")
    parser.add_argument("--only", default="", help="run only the cases whose name contains this text")
    args = parser.parse_args()
    ensure_grids()
    with tempfile.TemporaryDirectory(prefix="sweep-bench-") as tmp:
        for label, (source, changes) in CASES.items():
            if args.only not in label:
                continue
            text = source.read_text()
            for old, new in changes.items():
                text = text.replace(old, new)
            case_path = Path(tmp) / "case.yaml"
            case_path.write_text(text)
            points = len(load_case(case_path).fill.sweep)
            times: dict[int, list[float]] = {w: [] for w in [1, *args.workers]}
            cpu: dict[int, list[float]] = {w: [] for w in times}
            for _ in range(args.repeats):
                for w in times:
                    wall, used = run_once(case_path, Path(tmp) / f"out{w}", w)
                    times[w].append(wall)
                    cpu[w].append(used)
            for w in args.workers:
                if not same_folder(Path(tmp) / "out1", Path(tmp) / f"out{w}"):
                    print(f"{label}: --workers {w} gave other result files than --workers 1")
                    return 1
            serial = min(times[1])
            print(f"{label} ({points} points):")
            for w, seconds in times.items():
                print(f"  --workers {w}: best {min(seconds):6.1f} s of {', '.join(f'{s:.1f}' for s in seconds)}"
                      f"  ratio {min(seconds) / serial:.2f}  engines' processor time {min(cpu[w]):.1f} s")
    print(f"cores: {os.cpu_count()}, load average now: {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
