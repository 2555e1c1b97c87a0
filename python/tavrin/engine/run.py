"""Running a case: ``tavrin.fill(case)`` and ``tavrin.defuel(case)``, for the command and for notebooks."""

from __future__ import annotations

import sys
from pathlib import Path

from tavrin.case.load import load_case
from tavrin.case.model import Case
from tavrin.engine.folder import SHEET_NAME, STATUS_NAME, clear_results, write_run_config
from tavrin.engine.grids import ensure_grids
from tavrin.engine.process import EngineRun, run_engine
from tavrin.engine.progress import DefuelProgress, FillProgress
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
        write_run_config(folder, case.kind, grid_dir)
    except OSError as error:
        raise TavrinError(f"{folder}: the run folder cannot be written ({error.strerror})") from error
    return folder


def run_case(case, out_dir, kind: str, progress: bool = True, stream=None) -> Path:
    """Run ``case`` (which must be of ``kind``) into ``out_dir``; returns the results folder."""
    return execute(case, out_dir, kind, progress, stream).folder


def execute(case, out_dir, kind: str, progress: bool = True, stream=None) -> EngineRun:
    """``run_case`` returning the engine run: its exit status (0, or 4 for a fill with sweep points without
    an answer, whose engine lines are printed on ``stream`` unless ``progress`` is False)."""
    case = as_case(case)
    if case.kind != kind:
        verb = "tavrin fill" if case.kind == "fill" else "tavrin defuel"
        raise TavrinError(f"{case.source}: a {case.kind} case; run it with {verb}")
    folder = prepare_run(case, Path(out_dir) if out_dir else default_out_dir(case))
    stream = stream or sys.stderr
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
    done.folder = folder  # as the caller named it
    if progress is not False:
        for _, line in done.unanswered:
            print(line, file=stream, flush=True)
    return done


def fill(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True, stream=None):
    """Run a fill case (a Case or a case-file path); returns ``tavrin.results.read(out_dir)``.

    Sweep points without an answer (the engine's exit status 4) do not raise: they are listed in the
    results' ``unanswered`` and their engine lines printed on ``stream``.
    """
    folder = run_case(case, out_dir, "fill", progress, stream)
    from tavrin.results.read import read

    return read(folder)


def defuel(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True, stream=None):
    """Run a defueling case; returns ``tavrin.results.read(out_dir)``."""
    folder = run_case(case, out_dir, "defuel", progress, stream)
    from tavrin.results.read import read

    return read(folder)


def run_folder(case: Case | str | Path, out_dir: str | Path | None = None, *, progress: bool = True,
               stream=None) -> Path:
    """Run a case of either kind and return its results folder (no results reading)."""
    case = as_case(case)
    return run_case(case, out_dir, case.kind, progress, stream)
