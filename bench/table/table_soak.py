#!/usr/bin/python3
"""Soak of `tavrin table` on the local pool: 60 cells of the quick two-tank example, a few made to fail, a
pool process killed in the middle of a cell; every good cell must equal an undisturbed run.

Two runs of the same matrix (6 ambient temperatures x 10 initial pressures, precooling -40 degC) into fresh
folders: first undisturbed with the real engine, then through a stand-in tavrin_optimal that makes the
cells of FAIL stop with an engine-style message (exit status 2) and runs the real engine for the others,
while a watcher kills (SIGKILL) the pool process running the KILL_AT-th engine start. Checks:
  - every good cell has status ok, its table rows equal the undisturbed run's, and its result files are
    byte-identical to the undisturbed run's;
  - every failed cell is one of FAIL, with status "failed" and the stand-in's message in table.csv and
    error.txt, and no cell.hash;
  - the killed start's cell was started again.
Prints the counts and times; exits with 1 when a check fails.

    TAVRIN_BIN_DIR=build/release PYTHONPATH=python /usr/bin/python3 bench/table/table_soak.py [--workers N]
"""

import argparse
import os
import signal
import stat
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import pandas as pd  # noqa: E402

from tavrin.engine.grids import ensure_grids  # noqa: E402
from tavrin.engine.programs import find_program  # noqa: E402
from tavrin.table.cells import ERROR_NAME, HASH_NAME  # noqa: E402
from tavrin.table.run import run_table  # noqa: E402

AMBIENT = [15, 20, 25, 30, 35, 40]  # degC
PRESSURES = [20, 21, 22, 23, 24, 25, 26, 27, 28, 29]  # MPa
MATRIX = f"""\
base: {{base}}
axes:
  ambient_temperature: [{", ".join(f"{t} degC" for t in AMBIENT)}]
  initial_pressure: [{", ".join(f"{p} MPa" for p in PRESSURES)}]
  precooling: -40 degC
"""
# (ambient degC, initial pressure MPa) of the cells the stand-in engine stops.
FAIL = {(15, 23), (25, 29), (30, 20), (40, 26)}
KILL_AT = 20  # the engine start whose pool process is killed

STAND_IN = """#!{python}
import os, sys, time
with open({log!r}, "a") as log:
    log.write(f"{{os.getpid()}} {{os.getppid()}}\\n")
rows = {{}}
for line in open("sheet.csv"):
    cells = line.split(",")
    if len(cells) > 2:
        rows.setdefault(cells[1], cells[2])
ambient, pressure = float(rows["ambient temperature [degC]"]), float(rows["initial pressure [MPa]"])
if (ambient, pressure) in {fail!r}:
    print(f"Tprecool -40.0 C, fill run #1: made to fail for the soak (Tamb {{ambient:g}} C, Pini {{pressure:g}} MPa)",
          file=sys.stderr)
    sys.exit(2)
if int({kill_at}) == sum(1 for _ in open({log!r})):
    time.sleep(2.0)  # in the middle of the cell when its pool process is killed
os.execv({real!r}, [{real!r}] + sys.argv[1:])
"""


def message(ambient: float, pressure: float) -> str:
    return f"Tprecool -40.0 C, fill run #1: made to fail for the soak (Tamb {ambient:g} C, Pini {pressure:g} MPa)"


def result_files(folder: Path) -> dict:
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())
            if p.is_file() and p.name not in (HASH_NAME, "sheet.csv", "Inf.txt")}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="pool size (default: one per core)")
    args = parser.parse_args()
    if os.environ.get("TAVRIN_BIN_DIR"):
        # The engines run in scratch folders of their own: a folder given relative to here must be absolute.
        os.environ["TAVRIN_BIN_DIR"] = str(Path(os.environ["TAVRIN_BIN_DIR"]).resolve())
    ensure_grids()
    real, grids = find_program("tavrin_optimal"), find_program("tavrin_grids")
    quiet = open(os.devnull, "w")
    problems: list[str] = []
    with tempfile.TemporaryDirectory(prefix="table-soak-") as tmp:
        tmp = Path(tmp)
        matrix = tmp / "matrix.yaml"
        matrix.write_text(MATRIX.format(base=ROOT / "examples" / "fueling_quick_2tank" / "case.yaml"))

        started = time.monotonic()
        clean = run_table(matrix, tmp / "clean", workers=args.workers, report=False, stream=quiet)
        clean_seconds = time.monotonic() - started
        if clean.failed or len(clean.table) != 60:
            print(f"the undisturbed run is not a clean 60-cell table: {clean.failed}")
            return 1

        bin_dir, log = tmp / "bin", tmp / "starts.log"
        bin_dir.mkdir()
        stand_in = bin_dir / "tavrin_optimal"
        stand_in.write_text(STAND_IN.format(python=sys.executable, log=str(log), fail=FAIL, kill_at=KILL_AT,
                                            real=str(real)))
        stand_in.chmod(stand_in.stat().st_mode | stat.S_IXUSR)
        (bin_dir / "tavrin_grids").symlink_to(grids)
        os.environ["TAVRIN_BIN_DIR"] = str(bin_dir)
        killed: list[int] = []

        def kill_the_pool_process():
            deadline = time.monotonic() + 600
            while time.monotonic() < deadline:
                lines = log.read_text().splitlines() if log.exists() else []
                if len(lines) >= KILL_AT:
                    worker = int(lines[KILL_AT - 1].split()[1])
                    os.kill(worker, signal.SIGKILL)
                    killed.append(worker)
                    return
                time.sleep(0.05)

        threading.Thread(target=kill_the_pool_process, daemon=True).start()
        started = time.monotonic()
        soak = run_table(matrix, tmp / "soak", workers=args.workers, report=False, stream=quiet)
        soak_seconds = time.monotonic() - started

        if not killed:
            problems.append(f"no pool process was killed (fewer than {KILL_AT} engine starts)")
        starts = len(log.read_text().splitlines())
        ok_rows = soak.table[soak.table["status"] == "ok"]
        good_cells = list(dict.fromkeys(ok_rows["cell"]))
        for cell in clean.table["cell"]:
            row = soak.table[soak.table["cell"] == cell].reset_index(drop=True)
            reference = clean.table[clean.table["cell"] == cell].reset_index(drop=True)
            ambient, pressure = reference["Tamb [degC]"][0], reference["Pini [MPa]"][0]
            if (ambient, pressure) in FAIL:
                text = message(ambient, pressure)
                folder = tmp / "soak" / cell
                if (row["status"].tolist() != ["failed"] or row["message"].tolist() != [text]
                        or (folder / ERROR_NAME).read_text() != text + "\n" or (folder / HASH_NAME).exists()):
                    problems.append(f"{cell}: not failed with its message ({row['status'].tolist()}, "
                                    f"{row['message'].tolist()})")
                continue
            try:
                pd.testing.assert_frame_equal(row, reference)
            except AssertionError as error:
                problems.append(f"{cell}: its rows differ from the undisturbed run: {error}")
            if result_files(tmp / "soak" / cell) != result_files(tmp / "clean" / cell):
                problems.append(f"{cell}: its result files differ from the undisturbed run's")

        print(f"matrix: {len(clean.table)} cells (quick two-tank example, precooling -40 degC), "
              f"{args.workers} pool processes; cores: {os.cpu_count()}, load average {os.getloadavg()[0]:.1f}")
        print(f"undisturbed run: {clean.ran} cells in {clean_seconds:.1f} s")
        print(f"soak run: {soak.ran} cells in {soak_seconds:.1f} s; {starts} engine starts; pool process "
              f"{killed[0] if killed else '-'} killed at start {KILL_AT}")
        bad = {p.split(":")[0] for p in problems}
        made_to_fail = [c for c in clean.table["cell"] if _key(clean.table, c) in FAIL]
        print(f"  good cells: {len(good_cells)}, equal to the undisturbed run (rows and result files): "
              f"{sum(c not in bad for c in good_cells)}")
        print(f"  failed cells: {len(soak.failed)} (made to fail: {len(FAIL)}), failed with their own message: "
              f"{sum(c in soak.failed and c not in bad for c in made_to_fail)}")
    for problem in problems:
        print(f"PROBLEM: {problem}")
    print("soak: " + ("every check passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


def _key(table, cell) -> tuple:
    row = table[table["cell"] == cell].iloc[0]
    return (row["Tamb [degC]"], row["Pini [MPa]"])


if __name__ == "__main__":
    sys.exit(main())
