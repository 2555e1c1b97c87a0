"""Running a case: ``tavrin.fill(case)`` and ``tavrin.defuel(case)``, for the command and for notebooks."""

from __future__ import annotations

import sys
from pathlib import Path

from tavrin.case.load import load_case
from tavrin.case.model import Case
from tavrin.engine.folder import SHEET_NAME, STATUS_NAME, clear_results, write_run_config
from tavrin.engine.grids import ensure_grids
from tavrin.engine.process import EngineRun, run_engine
from tavrin.engine.progress import DefuelProgress, FillProgress, SweepProgress
from tavrin.engine.sweep import ParallelSweep, default_workers
from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.sheet.write import format_rows, sheet_rows


def as_case(case: Case | str | Path) -> Case:
    return case if isinstance(case, Case) else load_case(case)


def default_out_dir(case: Case) -> Path:
    """``results/<case name>``; a file called ``case.yaml`` is named after its folder, so the examples'
    case files (all ``case.yaml``) get results folders of their own."""
    if not case.source:
        return Path("results") / case.kind
    source = Path(case.source)
    stem = source.stem
    if stem == "case" and source.resolve().parent.name:
        stem = source.resolve().parent.name
    return Path("results") / stem


def prepare_run(case: Case, folder: Path, grid_dir: Path | None = None) -> Path:
    """Write the sheet and the run configuration of ``case`` into ``folder``; old results there are removed.

    The sheet is formatted before anything is written, so a case the sheet cannot hold leaves the
    folder untouched.
    """
    text = format_rows(sheet_rows(case))
    grid_dir = grid_dir or ensure_grids()
    folder = Path(folder)
    try:
        folder.mkdir(parents=True, exist_ok=True)
        clear_results(folder, case.kind)
        (folder / STATUS_NAME).unlink(missing_ok=True)
        write_atomic(folder / SHEET_NAME, text)
        heat = getattr(case, "heat_transfer", None)
        write_run_config(folder, case.kind, grid_dir, heat.config_line() if heat else None)
    except OSError as error:
        raise TavrinError(f"{folder}: the run folder cannot be written ({error.strerror})") from error
    return folder


def run_case(case, out_dir, kind: str, progress: bool = True, stream=None, workers: int | None = None) -> Path:
    """Run ``case`` (which must be of ``kind``) into ``out_dir``; returns the results folder."""
    return execute(case, out_dir, kind, progress, stream, workers).folder


def sweep_workers(workers: int | None, points: int) -> int:
    """Engines to run a fill sweep of ``points`` points on: ``workers`` (default: every core this process may
    use), never more than the points."""
    if workers is not None and (isinstance(workers, bool) or not isinstance(workers, int) or workers < 1):
        raise TavrinError(f"workers must be a whole number of 1 or more, got {workers!r}")
    return max(1, min(workers or default_workers(), points))


def execute(case, out_dir, kind: str, progress: bool = True, stream=None, workers: int | None = None) -> EngineRun:
    """``run_case`` returning the engine run: its exit status (0, or 4 for a fill with sweep points without
    an answer, whose engine lines are printed on ``stream`` unless ``progress`` is False).

    A fill sweep runs its points on ``workers`` engines at once (default: every core; 1 runs the single
    engine of the whole sweep); the results folder is the same, byte for byte (see tavrin.engine.sweep).
    """
    case = as_case(case)
    if case.kind != kind:
        verb = "tavrin fill" if case.kind == "fill" else "tavrin defuel"
        raise TavrinError(f"{case.source}: a {case.kind} case; run it with {verb}")
    engines = sweep_workers(workers, len(case.fill_settings.sweep)) if kind == "fill" else 1
    folder = prepare_run(case, Path(out_dir) if out_dir else default_out_dir(case))
    if engines > 1 and not ParallelSweep.fits(folder, len(case.fill_settings.sweep)):
        engines = 1  # a results folder path near the engine's limit leaves no room for the per-point folders
    stream = stream or sys.stderr
    if engines > 1:
        sweep_watcher = SweepProgress(case.fill_settings.sweep, stream) if progress is not False else None
        try:
            done = ParallelSweep(folder, len(case.fill_settings.sweep), engines,
                                 line=sweep_watcher.feed if sweep_watcher else None,
                                 started=sweep_watcher.point_started if sweep_watcher else None,
                                 finished=sweep_watcher.point_done if sweep_watcher else None).run()
        finally:
            if sweep_watcher:
                sweep_watcher.close()
        return _reported(done, folder, progress is not False, stream)
    watcher: FillProgress | DefuelProgress | None
    if progress is False:
        watcher = None
    elif kind == "fill":
        watcher = FillProgress(case.fill_settings.sweep, stream)
    else:
        d = case.defuel_settings
        watcher = DefuelProgress(d.initial_pressure, d.stop_value if d.stop_quantity == "pressure" else None, stream)
    try:
        done = run_engine(kind, folder, on_output=watcher.feed if watcher else None)
    finally:
        if watcher:
            watcher.close()
    return _reported(done, folder, progress is not False, stream)


def _reported(done: EngineRun, folder: Path, show: bool, stream) -> EngineRun:
    """The finished run under the folder name the caller gave, its points without an answer printed."""
    done.folder = folder
    if show:
        for _, line in done.unanswered:
            print(line, file=stream, flush=True)
    return done


def fill(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True, stream=None,
         workers: int | None = None):
    """Run a fill case (a Case or a case-file path); returns ``tavrin.results.read(out_dir)``.

    The sweep points run on ``workers`` engines at once (default: every core), with the result files of a
    serial run. Sweep points without an answer (the engine's exit status 4) do not raise: they are listed in
    the results' ``unanswered`` and their engine lines printed on ``stream``.
    """
    folder = run_case(case, out_dir, "fill", progress, stream, workers)
    from tavrin.results.read import read

    return read(folder)


def defuel(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True, stream=None):
    """Run a defueling case; returns ``tavrin.results.read(out_dir)``."""
    folder = run_case(case, out_dir, "defuel", progress, stream)
    from tavrin.results.read import read

    return read(folder)


def run_folder(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True,
               stream=None, workers: int | None = None) -> Path:
    """Run a case of either kind and return its results folder (no results reading)."""
    case = as_case(case)
    return run_case(case, out_dir, case.kind, progress, stream, workers)
