"""Sweep points on several engines: the results folder of a serial run, byte for byte, whether the speculative
runs of the later points hold or not; engine failures and the speculation's validity rule."""

import filecmp
import io
from pathlib import Path

import pytest

from conftest import EXAMPLES
from tavrin.errors import TavrinError

QUICK = EXAMPLES / "fueling_quick_2tank" / "case.yaml"

# The quick case made to search at its first point: from 80 MPa/min the hottest gas temperature exceeds the
# target, and the search bisects down to the floor of 43 MPa/min. So the point at -30 degC starts from
# 43 MPa/min, not from the 80 MPa/min of a speculative run: the speculation fails. With a target of
# 60.1 degC its first fill at 43 MPa/min stays just below the target and is accepted, so the point at -20 degC,
# speculated from the state known by then (43 MPa/min), holds; at the floor it stays above the target and has
# no answer. With 60 degC the point at -30 degC has no answer (exit status 4).
FROM_80_TO_FLOOR = {"initial: 40 MPa/min": "initial: 80 MPa/min", "lower_bound: 1 MPa/min": "lower_bound: 43 MPa/min",
                    "peak_flow: 2 g/s": "peak_flow: 1000 g/s"}


def case_file(folder: Path, changes: dict[str, str]) -> Path:
    text = QUICK.read_text()
    for old, new in changes.items():
        assert old in text
        text = text.replace(old, new)
    path = folder / "case.yaml"
    path.write_text(text)
    return path


def folder_files(folder: Path) -> list[str]:
    return sorted(p.name for p in folder.iterdir())


@pytest.mark.parametrize("changes, runs, exit_status", [
    ({}, {1: 1, 2: 1}, 0),  # every point accepts the initial ramp rate: the speculative run holds
    ({**FROM_80_TO_FLOOR, "tank_temperature: 60 degC": "tank_temperature: 60.1 degC", "end: -30 degC": "end: -20 degC"},
     {1: 1, 2: 2, 3: 1}, 4),
    (FROM_80_TO_FLOOR, {1: 1, 2: 2}, 4),
], ids=["speculation-holds", "speculation-fails-then-holds", "speculation-fails-no-answer"])
def test_parallel_sweep_leaves_the_serial_runs_folder(engines, tmp_path, changes, runs, exit_status):
    from tavrin.case.load import load_case
    from tavrin.engine.run import execute, prepare_run
    from tavrin.engine.sweep import ParallelSweep

    case = load_case(case_file(tmp_path, changes))
    out = tmp_path / "out"  # both runs in the same folder: the run configuration names it
    serial = execute(case, out, "fill", progress=False, workers=1)
    assert serial.exit_status == exit_status
    out.rename(tmp_path / "serial")

    started = []
    folder = prepare_run(case, out)
    done = ParallelSweep(folder, len(case.fill.sweep), 2, started=started.append).run()
    assert done.exit_status == exit_status
    assert done.unanswered == serial.unanswered
    assert {k: started.count(k) for k in runs} == runs
    assert folder_files(out) == folder_files(tmp_path / "serial")  # no per-point folder left either
    match, mismatch, errors = filecmp.cmpfiles(out, tmp_path / "serial", folder_files(out), shallow=False)
    assert (mismatch, errors) == ([], [])
    assert ("unanswered.txt" in match) == (exit_status == 4)


def test_default_workers_and_the_command_line(engines, tmp_path, capsys):
    from tavrin.cli import main
    from tavrin.engine.run import sweep_workers
    from tavrin.engine.sweep import default_workers

    assert sweep_workers(None, 5) == min(5, default_workers())
    assert sweep_workers(8, 3) == 3 and sweep_workers(1, 3) == 1
    for bad in (0, -2, 1.5, True):
        with pytest.raises(TavrinError, match="workers must be a whole number of 1 or more"):
            sweep_workers(bad, 3)
    with pytest.raises(SystemExit):
        main(["fill", str(QUICK), "-o", str(tmp_path / "out"), "--workers", "0"])
    assert "--workers: a whole number of 1 or more, got '0'" in capsys.readouterr().err
    assert main(["fill", str(QUICK), "-o", str(tmp_path / "out"), "--workers", "3"]) == 0
    assert "-30.0                 26.685  peak flow" in capsys.readouterr().out


def test_a_failing_point_stops_the_sweep_as_the_serial_run_does(engines, tmp_path):
    """An input error found by every engine: the serial run's message, exit status and status file, no results."""
    from tavrin.case.load import load_case
    from tavrin.engine.process import run_engine
    from tavrin.engine.run import prepare_run
    from tavrin.engine.sweep import WORK_NAME, ParallelSweep

    seen = []
    for parallel in (False, True):
        folder = prepare_run(load_case(QUICK), tmp_path / "out")
        sheet = folder / "sheet.csv"
        lines = sheet.read_text().splitlines()
        lines[21] = ",".join(lines[21].split(",")[:5])
        sheet.write_text("\n".join(lines) + "\n")
        with pytest.raises(TavrinError) as error:
            ParallelSweep(folder, 2, 2).run() if parallel else run_engine("fill", folder)
        seen.append((str(error.value), error.value.exit_status, (folder / "status.txt").read_text(),
                     folder_files(folder)))
    assert seen[0] == seen[1]
    assert seen[1][0] == f"{(tmp_path / 'out').resolve() / 'sheet.csv'}:22: expected 10 numbers after the two text " \
                         "fields, found 3"
    assert seen[1][1:] == (1, "0", ["Inf.txt", "sheet.csv", "status.txt"])
    assert WORK_NAME not in seen[1][3]


def test_an_engine_that_writes_no_carried_state_is_named(engines, tmp_path):
    """An engine without --point and --carry-out (one that ignores them) cannot stand for a point."""
    from tavrin.case.load import load_case
    from tavrin.engine.run import prepare_run
    from tavrin.engine.sweep import ParallelSweep

    old = tmp_path / "old_engine"
    old.write_text('#!/bin/sh\nprintf 1 > "$(dirname "$1")/status.txt"\n')
    old.chmod(0o755)
    folder = prepare_run(load_case(QUICK), tmp_path / "out")
    with pytest.raises(TavrinError) as error:
        ParallelSweep(folder, 2, 2, program=old).run()
    assert str(error.value) == (f"{old}: the engine wrote no carried state after the point (a tavrin_optimal without "
                                "--point and --carry-out?); run the sweep with --workers 1")
    assert (folder / "status.txt").read_text() == "-1"
    assert folder_files(folder) == ["Inf.txt", "sheet.csv", "status.txt"]


def carry(start=40.0, prev=0.0, std=0.0, mfr=0.0, hose=0.0):
    """A carried state as the scheduler keeps it: exact hexadecimal floats."""
    return tuple(float.hex(v) for v in (start, prev, std, mfr, hose))


@pytest.mark.parametrize("run_from, read, real, exit_status, stopped, valid", [
    (carry(), {"aprr_start"}, carry(prev=14.5, mfr=43.0), 0, False, True),  # memory differs, never read
    (carry(), {"aprr_start", "resid_prev_mfr"}, carry(prev=14.5, mfr=43.0), 0, False, False),
    (carry(), {"aprr_start"}, carry(start=43.0), 0, False, False),  # the starting ramp rate is always read
    (carry(), {"aprr_start", "aprr_prev"}, carry(prev=-0.0), 0, False, False),  # -0 is not +0 to the secant
    (carry(), {"aprr_start"}, carry(), 0, True, False),  # stopped by the scheduler: no result
    (carry(), None, carry(), 2, False, True),  # failed from the very state: the serial run fails so too
    (carry(), None, carry(prev=14.5), 2, False, False),  # failed from another state: run it again
])
def test_a_speculative_run_counts_only_when_what_it_read_was_right(run_from, read, real, exit_status, stopped,
                                                                   valid):
    from tavrin.engine.carry import Attempt

    attempt = Attempt(2, run_from, Path("."), exit_status=exit_status, stopped=stopped)
    if read is not None:
        attempt.carry_out, attempt.read = carry(), frozenset(read)
    assert attempt.valid_for(real) is valid


def test_carried_state_files_round_trip_exactly(tmp_path):
    from tavrin.engine.carry import fresh_carry, read_carry, write_carry

    sheet = tmp_path / "sheet.csv"
    sheet.write_text("header\n" + "row,x,0,0,0,0,0,0,0,0,0,0\n" * 10
                     + "APRR initial,[MPa/min],40.0,0,0,0,0,0,0,0,0,0\n")
    assert fresh_carry(sheet) == carry()
    state = tuple(float.hex(v) for v in (1 / 3, -0.0, 5e-324, -1.7976931348623157e308, 14.5))
    write_carry(tmp_path / "carry.txt", state)
    with open(tmp_path / "carry.txt", "a") as f:
        f.write("read aprr_start resid_prev_hose\n")
    assert read_carry(tmp_path / "carry.txt") == (state, frozenset({"aprr_start", "resid_prev_hose"}))


def test_one_progress_display_that_never_moves_backwards():
    from tavrin.engine.progress import SweepProgress

    stars = "*" * 19
    out = io.StringIO()
    progress = SweepProgress([-40.0, -30.0, -20.0], out, tty=True)
    shown = []

    def feed(point, line):
        progress.last_draw = 0.0
        progress.feed(point, line)
        shown.append(progress.fraction)

    progress.point_started(1)
    progress.point_started(2)
    feed(1, f"{stars} Iteration #3: 80.00 % (fueling time: 20.00 s) {stars}")
    feed(2, f"{stars} Exporting data: 50.00 % {stars}")
    assert "-40.0 degC run 3 80 %; -30.0 degC exporting 50 %" in out.getvalue().split("\r")[-1]
    progress.point_started(2)  # the speculative run of point 2 is made again from the real state
    feed(2, f"{stars} Iteration #1: 5.00 % (fueling time: 1.00 s) {stars}")
    progress.point_done(1)
    shown.append(progress.fraction)
    assert shown == sorted(shown) and shown[-1] > shown[0]
    assert "1/3 points done" in out.getvalue().split("\r")[-1]

    plain = io.StringIO()
    progress = SweepProgress([-40.0, -30.0], plain, tty=False)
    progress.point_done(1)
    progress.point_done(2)
    lines = plain.getvalue().splitlines()
    assert lines[0].startswith("sweep point 1 of 2 (Tcool -40.0 degC) done after ") and "left" in lines[0]
    assert lines[1].startswith("sweep point 2 of 2 (Tcool -30.0 degC) done after ") and "left" not in lines[1]


STARS = "*" * 19


@pytest.mark.parametrize("lines, kept, moves", [
    # The first run accepted: the screen of stage 1 shows APRRstandard before the second run's progress line.
    (["APRRstandard: -- MPa/min", f"{STARS} Iteration #1: 99.00 % (fueling time: 9.00 s) {STARS}",
      "APRRstandard: 40.000 MPa/min", f"{STARS} Iteration #2: 10.00 % (fueling time: 1.00 s) {STARS}"], True, False),
    # Too hot at the first run: the second run starts while APRRstandard is still being searched.
    (["APRRstandard: -- MPa/min", f"{STARS} Iteration #1: 99.00 % (fueling time: 9.00 s) {STARS}",
      f"{STARS} Iteration #2: 10.00 % (fueling time: 1.00 s) {STARS}", "APRRstandard: 41.030 MPa/min"], False, True),
    (["APRRstandard: -- MPa/min", f"{STARS} Iteration #1: 50.00 % (fueling time: 4.00 s) {STARS}"], False, False),
])
def test_the_console_tells_whether_a_point_keeps_its_starting_ramp_rate(lines, kept, moves):
    from tavrin.engine.carry import Attempt

    attempt = Attempt(1, carry(), Path("."))
    told = [attempt.watch(line) for line in lines]
    assert (attempt.kept_start, attempt.moves_start) == (kept, moves)
    assert told.count(True) == (1 if moves else 0)  # told once, when it shows
