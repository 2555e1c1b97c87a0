"""A station log: the CSV log whose time, station outlet pressure and delivered gas temperature drive a
replay, read, checked and converted to the engine's log format (s, MPa, degC, time from 0).

The three columns are named with ``--columns`` (``tavrin.measured.columns``); a key left out takes, in order,
the first, second or third column. Without a unit the column's header unit is used ("P_station [bar]"),
else s, MPa and degC.
"""

from __future__ import annotations

import csv
import math
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from tavrin import units
from tavrin.errors import TavrinError
from tavrin.measured.columns import KEYS, UNIT_SUFFIX, ColumnChoice

MAX_LOG_TIME = 36000.0  # s, the engine's longest fill
_KEY_TEXT = {"time": "time", "p": "pressure", "T": "temperature"}
_TARGET = {"time": "second", "p": "megapascal", "T": "degC"}
_TARGET_TEXT = {"time": "s", "p": "MPa", "T": "degC"}
_EXAMPLE = {"time": "s", "p": "bar", "T": "degC"}
_DIMENSION_TEXT = {"time": "a time", "p": "a pressure", "T": "a temperature"}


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


def read_log_rows(path: Path) -> list[list[str]]:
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
    rows = read_log_rows(path)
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
                bases = [m.group("name") if (m := UNIT_SUFFIX.match(h)) else h for h in header]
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
            match = UNIT_SUFFIX.match(header[i])
            if match and match.group("unit").strip():
                text = match.group("unit").strip()
                unit_of[key] = _unit_for(key, text, f"{path}:1: column '{header[i]}'")
                unit_text[key] = text
            else:
                unit_of[key] = units.ureg.Unit(_TARGET[key])
                unit_text[key] = _TARGET_TEXT[key]
    used = {}
    for key, i in index.items():
        if i in used:
            raise TavrinError(f"--columns: the column '{header[i]}' is given for both {used[i]} and {key}")
        used[i] = key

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
        if not temp[n] > -273.15:
            raise TavrinError(f"{where}: {tname}: temperature {texts['T'][n]} {unit_text['T']} is not above "
                              "absolute zero")
    if t[-1] > MAX_LOG_TIME:
        raise TavrinError(f"{path}:{lines[-1]}: the log lasts {t[-1]:g} s, longer than the longest fill of "
                          f"{MAX_LOG_TIME:g} s")
    if initial_pressure is not None and p[0] < initial_pressure:
        in_mpa = "" if unit_of["p"] == units.ureg.Unit(_TARGET["p"]) else f" ({p[0]:g} MPa)"
        raise TavrinError(f"{path}:{lines[0]}: {pname}: the station pressure {texts['p'][0]} {unit_text['p']}"
                          f"{in_mpa} at the start is below the tanks' initial pressure {initial_pressure:g} MPa")
    return StationLog(path, t, p, temp, lines, {k: header[i] for k, i in index.items()}, unit_text, offset, header)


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
