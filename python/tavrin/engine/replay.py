"""A station log replayed through the vehicle of a fill case (``tavrin_replay``): the station outlet pressure
and the delivered gas temperature follow the log instead of a ramp at a precooling temperature.
"""

from __future__ import annotations

from pathlib import Path

from tavrin.engine.process import run_engine
from tavrin.engine.programs import find_program
from tavrin.engine.progress import ReplayProgress
from tavrin.engine.run import as_case, prepare_run
from tavrin.engine.run import default_out_dir as fill_out_dir
from tavrin.errors import TavrinError
from tavrin.measured.columns import ColumnChoice, parse_columns
from tavrin.measured.station_log import read_station_log, write_engine_log
from tavrin.results.replay import ReplayResults, read_results, result_files
from tavrin.sheet.write import sheet_rows

PROGRAM = "tavrin_replay"
LOG_NAME = "station_log"  # folder of the converted log inside the results folder


def tanks_initial_pressure(case) -> float:
    """The pressure (MPa) the engine starts the station at: the lowest tank initial pressure, at most 100."""
    pressures = [row.value for row in sheet_rows(case)[24:] if row.param_id == 2]
    return min(pressures + [100.0])


def default_out_dir(case, log_path: Path) -> Path:
    """The fill's own results folder of the case, sub-folder replay_<log name>."""
    return fill_out_dir(case) / f"replay_{Path(log_path).stem}"


def replay(case, station_log: str | Path, *, columns: dict[str, ColumnChoice] | list[str] | None = None,
           out_dir: str | Path | None = None, progress: bool = True, stream=None) -> ReplayResults:
    """Replay ``station_log`` through the vehicle of the fill ``case`` (a Case or a case-file path).

    The log is read with the ``columns`` mapping (parse_columns entries or their text), checked and
    converted before anything is written; the results go to ``out_dir`` (default
    results/<case>/replay_<log>). Returns the ReplayResults.
    """
    case = as_case(case)
    if case.kind != "fill":
        raise TavrinError(f"{case.source}: a {case.kind} case; a station log replays a fill case")
    if columns is None or isinstance(columns, list):
        columns = parse_columns(columns)
    log_path = Path(station_log)
    log = read_station_log(log_path, columns, tanks_initial_pressure(case))
    folder = Path(out_dir) if out_dir else default_out_dir(case, log_path)
    engine_log = folder / LOG_NAME / f"{log_path.stem}.csv"
    if log_path.resolve() == engine_log.resolve():
        raise TavrinError(f"{log_path}: the station log lies where the converted log is written; copy it elsewhere")
    program = find_program(PROGRAM)
    prepare_run(case, folder)
    for old in result_files(folder):
        old.unlink(missing_ok=True)
    try:
        write_engine_log(log, engine_log)
    except OSError as error:
        raise TavrinError(f"{engine_log}: the converted station log cannot be written ({error.strerror})") from None
    watcher = ReplayProgress(stream) if progress else None
    try:
        run_engine("fill", folder, on_output=watcher.feed if watcher else None, program=program,
                   args=[str(engine_log.resolve())])
    except BaseException:
        for partial in result_files(folder):
            partial.unlink(missing_ok=True)
        raise
    return read_results(folder, log)
