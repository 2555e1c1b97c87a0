"""``tavrin replay CASE.yaml --station-log LOG.csv``: a measured station log through the vehicle model.

The station log is a CSV file with a header line of column names and one row per sample. Three of its
columns drive the station: the time, the station outlet pressure (absolute) and the delivered gas
temperature. ``--columns`` names them and their units, like the quantities of a case file::

    --columns 'time=t_s,p=P_station[bar],T=T_gas[degC]'

Each entry is ``KEY=COLUMN`` or ``KEY=COLUMN[UNIT]`` with KEY ``time``, ``p`` or ``T`` and UNIT a pint
unit (s, min, h; MPa, bar, kPa, psi, Pa; degC, K, degF). A key left out takes, in order, the first,
second or third column. Without [UNIT] the unit is the one in brackets at the end of the column name
("P_station [bar]"); a pressure or temperature column without a unit is refused, a time is in s.
The times may start anywhere; they are counted from the first row. The log is checked and converted to the engine's log format (s, MPa, degC, time from 0);
every other column is left alone, and ``--compare`` lays any of them over the simulated curves in the
report: ``--compare 'T_tank1[degC]=tank #1 gas temp'`` (log column, optional unit, then the simulated
column by its name or a part of it that fits one column).
"""

from __future__ import annotations

import csv
import math
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from tavrin import engine, units
from tavrin.errors import TavrinError

PROGRAM = "tavrin_replay"
LOG_NAME = "station_log"  # folder of the converted log inside the results folder
MAX_LOG_TIME = 36000.0  # s, the engine's longest fill
MAX_LOG_PRESSURE = 100.0  # MPa, the top of the property grids
LOG_TEMPERATURES = (-73.15, 226.85)  # degC, the property grids' 200 to 500 K
# Columns whose unit must be named: a pressure in bar and one in MPa, or a temperature in K and one in
# degC, are both plausible numbers, so a missing unit is refused rather than guessed. A time without a
# unit is in seconds.
_UNIT_NEEDED = ("p", "T")
KEYS = ("time", "p", "T")
_KEY_TEXT = {"time": "time", "p": "pressure", "T": "temperature"}
_TARGET = {"time": "second", "p": "megapascal", "T": "degC"}
_TARGET_TEXT = {"time": "s", "p": "MPa", "T": "degC"}
_EXAMPLE = {"time": "s", "p": "bar", "T": "degC"}
_DIMENSION_TEXT = {"time": "a time", "p": "a pressure", "T": "a temperature"}

# Result files of the replay engine: time series, summary, record.
RESULT = re.compile(r"^(__replay_|replay_)?CHSS.*L_Tamb=.*C_Log=.*_Pini=.*MPa\.(csv|dat)$")
_UNIT_SUFFIX = re.compile(r"^(?P<name>.*?)\s*\[(?P<unit>[^\[\]]*)\]\s*$")


@dataclass
class ColumnChoice:
    """A log column named on the command line, with the unit given there (None: from the header)."""

    column: str
    unit: str | None
    text: str  # as written, for messages


@dataclass
class StationLog:
    """The station's part of a log in the engine's units, with where each row came from."""

    source: Path
    time: np.ndarray  # s, from 0
    pressure: np.ndarray  # MPa
    temperature: np.ndarray  # degC
    lines: list[int]  # file line of each row
    columns: dict[str, str]  # key -> column name
    units: dict[str, str]  # key -> unit of the log
    offset: float = 0.0  # s, the log's own time of its first row
    header: list[str] = field(default_factory=list)


def parse_columns(entries: list[str] | None) -> dict[str, ColumnChoice]:
    """The ``--columns`` entries (each a comma-separated list of KEY=COLUMN[UNIT])."""
    chosen: dict[str, ColumnChoice] = {}
    for entry in entries or []:
        for item in entry.split(","):
            item = item.strip()
            if not item:
                continue
            key, sep, rest = item.partition("=")
            key, rest = key.strip(), rest.strip()
            if not sep or not rest:
                raise TavrinError(f"--columns: '{item}' is not KEY=COLUMN or KEY=COLUMN[UNIT] (keys: time, p, T)")
            if key not in KEYS:
                raise TavrinError(f"--columns: unknown key '{key}' in '{item}'; the keys are time, p and T")
            if key in chosen:
                raise TavrinError(f"--columns: the key '{key}' is given twice")
            match = _UNIT_SUFFIX.match(rest)
            if match and match.group("name"):
                chosen[key] = ColumnChoice(match.group("name"), match.group("unit").strip(), item)
            else:
                chosen[key] = ColumnChoice(rest, None, item)
    return chosen


def _unit_for(key: str, unit_text: str, where: str):
    """A pint unit of the right kind for ``key``; TavrinError naming ``where`` otherwise."""
    try:
        unit = units.parse_unit(unit_text)
    except units.UnitProblem:
        raise TavrinError(f"{where}: unknown unit '{unit_text}'; write {_DIMENSION_TEXT[key]} unit, e.g. "
                          f"'{_EXAMPLE[key]}'") from None
    if unit.dimensionality != units.ureg.Unit(_TARGET[key]).dimensionality:
        raise TavrinError(f"{where}: '{unit_text}' is not {_DIMENSION_TEXT[key]} unit; write one like "
                          f"'{_EXAMPLE[key]}'")
    return unit


def _convert(values: np.ndarray, unit, key: str) -> np.ndarray:
    """Values in ``unit`` to the engine's unit; exact when the unit is the engine's own, else rounded to 15
    significant digits (as the case-file quantities), which drops the binary noise of the factor."""
    target = units.ureg.Unit(_TARGET[key])
    if unit == target:
        return values.astype(float)
    converted = units.ureg.Quantity(values, unit).to(target).magnitude
    return np.array([float(f"{v:.15g}") for v in np.asarray(converted, dtype=float)])


def _number(text: str, where: str, name: str) -> float:
    try:
        value = float(text)
    except ValueError:
        raise TavrinError(f"{where}: {name}: '{text}' is not a number") from None
    if not math.isfinite(value):
        raise TavrinError(f"{where}: {name}: '{text}' is not a finite number")
    return value


def _read_rows(path: Path) -> list[list[str]]:
    try:
        with open(path, newline="", encoding="utf-8-sig") as stream:
            return list(csv.reader(stream))
    except OSError as error:
        raise TavrinError(f"{path}: the station log cannot be read ({error.strerror})") from None
    except UnicodeDecodeError as error:
        raise TavrinError(f"{path}: the station log is not a text file ({error.reason})") from None
    except csv.Error as error:
        raise TavrinError(f"{path}: the station log is not a CSV file ({error})") from None


def _is_number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True


def read_station_log(path: str | Path, columns: dict[str, ColumnChoice] | None = None,
                     initial_pressure: float | None = None) -> StationLog:
    """Read and check the station's columns of a log; ``initial_pressure`` (MPa) is the tanks' lowest.

    Every fault raises TavrinError naming the file and line (or the --columns entry for a mapping that does
    not fit the log).
    """
    path = Path(path)
    columns = columns or {}
    rows = _read_rows(path)
    if not rows:
        raise TavrinError(f"{path}: the station log is empty; expected a header line of column names, then rows of "
                          "samples")
    header = [cell.strip() for cell in rows[0]]
    if header and all(_is_number(cell) for cell in header if cell) and any(header):
        raise TavrinError(f"{path}:1: no header line: the first line holds numbers; a station log starts with a "
                          "line of column names")
    index: dict[str, int] = {}
    unit_of: dict[str, object] = {}
    unit_text: dict[str, str] = {}
    for position, key in enumerate(KEYS):
        choice = columns.get(key)
        if choice is None:
            if position >= len(header):
                raise TavrinError(f"{path}:1: the log has {len(header)} column{'s' if len(header) != 1 else ''}; "
                                  f"name the {_KEY_TEXT[key]} column with --columns {key}=COLUMN")
            i = position
            given_unit = None
        else:
            name = choice.column
            whole = choice.text.partition("=")[2].strip()
            if whole in header:  # a header that itself ends in [unit]
                name, given = whole, None
            else:
                given = choice.unit
            if name not in header:
                # A column named without the unit its header carries ("T_gas" for "T_gas [K]").
                bases = [m.group("name") if (m := _UNIT_SUFFIX.match(h)) else h for h in header]
                if bases.count(name) == 1:
                    name = header[bases.index(name)]
                else:
                    raise TavrinError(f"--columns: {choice.text}: no column '{name}' in {path} (columns: "
                                      f"{', '.join(header)})")
            i = header.index(name)
            given_unit = given
        index[key] = i
        if given_unit is not None:
            unit_of[key] = _unit_for(key, given_unit, f"--columns: {columns[key].text}")
            unit_text[key] = given_unit
        else:
            match = _UNIT_SUFFIX.match(header[i])
            if match and match.group("unit").strip():
                text = match.group("unit").strip()
                unit_of[key] = _unit_for(key, text, f"{path}:1: column '{header[i]}'")
                unit_text[key] = text
            else:
                unit_of[key] = None if key in _UNIT_NEEDED else units.ureg.Unit(_TARGET[key])
                unit_text[key] = _TARGET_TEXT[key]
    used = {}
    for key, i in index.items():
        if i in used:
            raise TavrinError(f"--columns: the column '{header[i]}' is given for both {used[i]} and {key}")
        used[i] = key
    unnamed = [key for key in _UNIT_NEEDED if unit_of[key] is None]
    if unnamed:
        # 210 bar and 303 K read as MPa and degC look like numbers of a fill all the same: no guessing.
        named = ", ".join(f"'{header[index[key]]}'" for key in unnamed)
        header_fix = ",".join(f"{header[i]} [{_EXAMPLE[key]}]" if key in unnamed else header[i]
                              for key, i in sorted(index.items(), key=lambda item: item[1]))
        option = ",".join(f"{key}={header[index[key]]}[{_EXAMPLE[key]}]" for key in unnamed)
        raise TavrinError(f"{path}:1: the column{'s' if len(unnamed) > 1 else ''} {named} {'name' if len(unnamed) > 1 else 'names'} no unit and "
                          f"--columns gives none; name the units in the header ('{header_fix}') or on the "
                          f"command line (--columns '{option}')")

    raw = {key: [] for key in KEYS}
    texts = {key: [] for key in KEYS}
    lines: list[int] = []
    for line_no, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        where = f"{path}:{line_no}"
        for key in KEYS:
            i = index[key]
            if i >= len(row):
                raise TavrinError(f"{where}: no value in column '{header[i]}' (the row has {len(row)} values)")
            text = row[i].strip()
            raw[key].append(_number(text, where, header[i]))
            texts[key].append(text)
        if len(lines) and not raw["time"][-1] > raw["time"][-2]:
            raise TavrinError(f"{where}: {header[index['time']]}: time {texts['time'][-1]} is not after the time "
                              f"{texts['time'][-2]} of line {lines[-1]}")
        lines.append(line_no)
    if len(lines) < 2:
        raise TavrinError(f"{path}: the log has {len(lines)} row{'s' if len(lines) != 1 else ''} of samples; at "
                          "least 2 are needed")

    t = _convert(np.array(raw["time"]), unit_of["time"], "time")
    p = _convert(np.array(raw["p"]), unit_of["p"], "p")
    temp = _convert(np.array(raw["T"]), unit_of["T"], "T")
    offset = float(t[0])
    if offset != 0.0:
        t = t - offset
    pname, tname = header[index["p"]], header[index["T"]]
    for n, line_no in enumerate(lines):
        where = f"{path}:{line_no}"
        if n and not t[n] > t[n - 1]:  # times that rounding in seconds would merge
            raise TavrinError(f"{where}: {header[index['time']]}: time {texts['time'][n]} {unit_text['time']} is "
                              f"not after the time of line {lines[n - 1]} once in seconds")
        if not p[n] > 0.0:
            raise TavrinError(f"{where}: {pname}: pressure {texts['p'][n]} {unit_text['p']} is not above 0")
        if p[n] > MAX_LOG_PRESSURE:
            raise TavrinError(f"{where}: {pname}: pressure {texts['p'][n]} {unit_text['p']}{_converted(p[n], 'p', unit_of)} "
                              f"is above {MAX_LOG_PRESSURE:g} MPa, the highest pressure of the property grids")
        if not temp[n] > -273.15:
            raise TavrinError(f"{where}: {tname}: temperature {texts['T'][n]} {unit_text['T']} is not above "
                              "absolute zero")
        if not LOG_TEMPERATURES[0] <= temp[n] <= LOG_TEMPERATURES[1]:
            raise TavrinError(f"{where}: {tname}: temperature {texts['T'][n]} {unit_text['T']}"
                              f"{_converted(temp[n], 'T', unit_of)} is outside {LOG_TEMPERATURES[0]:g} to "
                              f"{LOG_TEMPERATURES[1]:g} degC, the range of the property grids (200 to 500 K)")
    if t[-1] > MAX_LOG_TIME:
        raise TavrinError(f"{path}:{lines[-1]}: the log lasts {t[-1]:g} s, longer than the longest fill of "
                          f"{MAX_LOG_TIME:g} s")
    if initial_pressure is not None and p[0] < initial_pressure:
        in_mpa = "" if unit_of["p"] == units.ureg.Unit(_TARGET["p"]) else f" ({p[0]:g} MPa)"
        raise TavrinError(f"{path}:{lines[0]}: {pname}: the station pressure {texts['p'][0]} {unit_text['p']}"
                          f"{in_mpa} at the start is below the tanks' initial pressure {initial_pressure:g} MPa")
    return StationLog(path, t, p, temp, lines, {k: header[i] for k, i in index.items()}, unit_text, offset, header)


def _converted(value: float, key: str, unit_of: dict) -> str:
    """The converted value beside the log's own, when the log's unit is not the engine's."""
    return "" if unit_of[key] == units.ureg.Unit(_TARGET[key]) else f" ({value:g} {_TARGET_TEXT[key]})"


def write_engine_log(log: StationLog, path: Path) -> Path:
    """The engine's log format: header, then time [s], pressure [MPa], temperature [degC] per row, each
    number written so that it reads back as the same double."""
    out = ["time [s],pressure [MPa],temperature [degC]"]
    for t, p, temp in zip(log.time, log.pressure, log.temperature):
        out.append(f"{units.format_number(float(t))},{units.format_number(float(p))},"
                   f"{units.format_number(float(temp))}")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(out) + "\n", encoding="ascii")
    return path


def tanks_initial_pressure(case) -> float:
    """The pressure (MPa) the engine starts the station at: the lowest tank initial pressure, at most 100."""
    from tavrin.sheet import sheet_rows

    pressures = [row.value for row in sheet_rows(case)[24:] if row.param_id == 2]
    return min(pressures + [100.0])


def default_out_dir(case, log_path: Path) -> Path:
    """The fill's own results folder of the case, sub-folder replay_<log name>."""
    from tavrin import run as runner

    return runner.default_out_dir(case) / f"replay_{Path(log_path).stem}"


def result_files(folder: Path) -> list[Path]:
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.is_file() and RESULT.match(p.name))


@dataclass
class ReplayResults:
    """What a replay wrote: the time series, the summary and the rule that ended the run."""

    folder: Path
    series_file: Path
    summary_file: Path
    record_file: Path
    log: StationLog
    ended_by: str  # "fill-end rule" or "end of log"
    summary: dict  # summary line title -> value (or list of (value, tank number) for per-tank lines)

    @property
    def series(self):
        import pandas as pd

        return pd.read_csv(self.series_file)


def read_summary(path: Path) -> dict:
    """The "title, value[, Tank #n]" lines of a replay summary; per-tank titles collect one value per tank."""
    summary: dict = {}
    try:
        text = path.read_text(encoding="utf-8")
    except OSError as error:
        raise TavrinError(f"{path}: the replay summary cannot be read ({error.strerror})") from None
    for line in text.splitlines():
        parts = [p.strip() for p in line.split(",")]
        if len(parts) < 2:
            continue
        title, value = parts[0], parts[1]
        try:
            number: float | str = float(value)
        except ValueError:
            number = value
        tank = re.fullmatch(r"Tank #(\d+)", parts[2]) if len(parts) > 2 else None
        if title.startswith("Ending gas") or title.startswith("Ending SOC"):
            summary.setdefault(title, []).append((number, int(tank.group(1)) if tank else None))
        else:
            summary[title] = number
    return summary


class ReplayProgress:
    """The engine's progress line as a short line of its own: time replayed and fill progress."""

    _LINE = re.compile(r"Replaying:\s*([\d.]+) of\s*([\d.]+) s, fill\s*([\d.]+) %")

    def __init__(self, stream=None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty()
        self.last = -1

    def feed(self, line: str) -> None:
        match = self._LINE.search(line)
        if match:
            t, end, fill = (float(g) for g in match.groups())
            if self.tty:
                self.stream.write(f"\rreplay: {t:7.1f} of {end:.1f} s, fill {fill:6.2f} % of the target")
                self.stream.flush()
            elif int(t) // 30 != self.last:  # plain output: a line every 30 s of replayed time
                self.last = int(t) // 30
                self.stream.write(f"replay: {t:.1f} of {end:.1f} s, fill {fill:.2f} % of the target\n")
        elif line.startswith("Replay ended"):
            if self.tty:
                self.stream.write("\n")
            self.stream.write(line.strip() + "\n")
            self.stream.flush()


def replay(case, station_log: str | Path, *, columns: dict[str, ColumnChoice] | list[str] | None = None,
           out_dir: str | Path | None = None, progress: bool = True, stream=None) -> ReplayResults:
    """Replay ``station_log`` through the vehicle of the fill ``case`` (a Case or a case-file path).

    The log is read with the ``columns`` mapping (parse_columns entries or their text), checked and
    converted before anything is written; the results go to ``out_dir`` (default
    results/<case>/replay_<log>). Returns the ReplayResults.
    """
    from tavrin import run as runner

    case = runner.as_case(case)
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
    program = engine.find_program(PROGRAM)
    runner.prepare_run(case, folder)
    for old in result_files(folder):
        old.unlink(missing_ok=True)
    try:
        write_engine_log(log, engine_log)
    except OSError as error:
        raise TavrinError(f"{engine_log}: the converted station log cannot be written ({error.strerror})") from None
    watcher = ReplayProgress(stream) if progress else None
    try:
        engine.run_engine("fill", folder, on_output=watcher.feed if watcher else None, program=program,
                          args=[str(engine_log.resolve())])
    except BaseException:
        for partial in result_files(folder):
            partial.unlink(missing_ok=True)
        raise
    return read_results(folder, log)


def read_results(folder: Path, log: StationLog) -> ReplayResults:
    found = {p.name.split("CHSS")[0]: p for p in result_files(folder)}
    missing = [what for key, what in (("", "time series"), ("replay_", "summary"), ("__replay_", "record"))
               if key not in found]
    if missing:
        raise TavrinError(f"{folder}: the replay left no {' and no '.join(missing)}")
    summary = read_summary(found["replay_"])
    return ReplayResults(folder, found[""], found["replay_"], found["__replay_"], log,
                         str(summary.get("Ended by", "")), summary)


def summary_lines(res: ReplayResults) -> list[str]:
    s = res.summary
    end, log_end = s.get("End time [s]", float("nan")), s.get("Log end [s]", float("nan"))
    if res.ended_by == "end of log":
        lines = [f"  ended at the end of the log, {end:.1f} s; the fill-end rule was not met"]
    else:
        lines = [f"  ended by the {res.ended_by} at {end:.1f} s (the log goes on to {log_end:.1f} s)"]
    for title, label, unit in (("Peak mass flow rate [g/s]", "peak mass flow", "g/s"),
                               ("Maximum gas temp [degC]", "hottest tank gas", "degC"),
                               ("MAT [degC]", "mass-averaged delivered temperature (MAT)", "degC")):
        if isinstance(s.get(title), float):
            lines.append(f"  {label}: {s[title]:.1f} {unit}")
    for value, tank in s.get("Ending SOC [-]", []):
        lines.append(f"  ending SOC{f' of tank #{tank}' if tank is not None else ''}: {value:.1f} %")
    if res.log.offset:
        lines.append(f"  the log's times are counted from its first row ({res.log.offset:g} s)")
    return lines + [f"results in {res.folder}"]


def resolve_pair(pair, header: list[str], log_path):
    """A --compare pair with its log column found in ``header``: the column as written, as written with its
    [unit], or by its name without the [unit] its header carries; the unit, when not given, is the header's."""
    whole = f"{pair.measured} [{pair.unit}]" if pair.unit else pair.measured
    bases = [m.group("name") if (m := _UNIT_SUFFIX.match(h)) else h for h in header]
    compact = [h.replace(" ", "") for h in header]
    if whole in header:
        name, unit = whole, None
    elif whole.replace(" ", "") in compact:
        name, unit = header[compact.index(whole.replace(" ", ""))], None
    elif pair.measured in header:
        name, unit = pair.measured, pair.unit
    elif bases.count(pair.measured) == 1:
        name, unit = header[bases.index(pair.measured)], pair.unit
    else:
        raise TavrinError(f"--compare: no column '{pair.measured}' in {log_path} (columns: {', '.join(header)})")
    if unit is None:
        match = _UNIT_SUFFIX.match(name)
        unit = match.group("unit").strip() if match and match.group("unit").strip() else None
    return type(pair)(name, pair.simulated, unit)


# --- the command -------------------------------------------------------------------------------------------


def add_arguments(parser) -> None:
    parser.add_argument("case", help="the fill case file (YAML) whose vehicle and flow path the log drives")
    parser.add_argument("--station-log", required=True, metavar="LOG.csv",
                        help="the station log: a CSV file with a header line")
    parser.add_argument("--columns", action="append", metavar="time=COL,p=COL[UNIT],T=COL[UNIT]",
                        help="the log's time, pressure and temperature columns, each with an optional pint unit "
                             "in brackets (default: the first three columns; units from the column names, else "
                             "s, MPa, degC)")
    parser.add_argument("--compare", action="append", metavar="COL[UNIT]=SIMULATED",
                        help="with --report: lay a log column over a simulated column (name or a unique part of "
                             "it); repeatable")
    parser.add_argument("-o", "--output", metavar="DIR", help="results folder (default: results/<case>/replay_<log>)")
    parser.add_argument("--report", action="store_true", help="write the HTML report of the replay")
    parser.add_argument("--png", action="store_true", help="with --report: also write the plots as PNG files")


def run(args) -> int:
    from tavrin.case import load_case
    from tavrin.replay_report import parse_compare, write_replay_report

    case = load_case(args.case)
    columns = parse_columns(args.columns)
    pairs = parse_compare(args.compare)
    if pairs and not args.report:
        raise TavrinError("--compare lays log columns over the report's curves: give --report as well")
    if pairs:
        header = [cell.strip() for cell in (_read_rows(Path(args.station_log)) or [[]])[0]]
        pairs = [resolve_pair(pair, header, args.station_log) for pair in pairs]
    out = Path(args.output) if args.output else default_out_dir(case, Path(args.station_log))
    try:
        res = replay(case, args.station_log, columns=columns, out_dir=out)
    except KeyboardInterrupt:
        print(f"\ntavrin: interrupted; the engine was stopped and the partial results in {out} removed",
              file=sys.stderr)
        return 130
    for line in summary_lines(res):
        print(line)
    if args.report:
        path = write_replay_report(res, case_file=Path(args.case), pairs=pairs, png=args.png)
        print(f"report: {path}")
    return 0
