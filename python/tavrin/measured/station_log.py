"""A station log: the CSV log whose time, station outlet pressure and delivered gas temperature drive a
replay, read, checked and converted to the engine's log format (s, MPa, degC, time from 0).

The three columns are named with ``--columns`` (``tavrin.measured.columns``); a key left out takes, in order,
the first, second or third column. Without a unit the column's header unit is used ("P_station [bar]"),
else s, MPa and degC.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from tavrin import units
from tavrin.errors import TavrinError
from tavrin.files import is_number, read_csv_rows, strict_number, write_atomic
from tavrin.measured.columns import KEYS, ColumnChoice, find_log_column, split_unit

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


def read_station_log(path: str | Path, columns: dict[str, ColumnChoice] | None = None,
                     initial_pressure: float | None = None) -> StationLog:
    """Read and check the station's columns of a log; ``initial_pressure`` (MPa) is the tanks' lowest.

    Every fault raises TavrinError naming the file and line (or the --columns entry for a mapping that does
    not fit the log).
    """
    path = Path(path)
    rows = read_csv_rows(path, "the station log")
    if not rows:
        raise TavrinError(f"{path}: the station log is empty; expected a header line of column names, then rows of "
                          "samples")
    header = [cell.strip() for cell in rows[0]]
    if header and all(is_number(cell) for cell in header if cell) and any(header):
        raise TavrinError(f"{path}:1: no header line: the first line holds numbers; a station log starts with a "
                          "line of column names")
    index, unit_of, unit_text = _station_columns(path, header, columns or {})
    raw, texts, lines = _samples(path, rows, header, index)
    t = _convert(np.array(raw["time"]), unit_of["time"], "time")
    p = _convert(np.array(raw["p"]), unit_of["p"], "p")
    temp = _convert(np.array(raw["T"]), unit_of["T"], "T")
    offset = float(t[0])
    if offset != 0.0:
        t = t - offset
    log = StationLog(path, t, p, temp, lines, {k: header[i] for k, i in index.items()}, unit_text, offset, header)
    _check_converted(log, texts)
    if initial_pressure is not None and p[0] < initial_pressure:
        in_mpa = "" if unit_of["p"] == units.ureg.Unit(_TARGET["p"]) else f" ({p[0]:g} MPa)"
        raise TavrinError(f"{path}:{lines[0]}: {log.columns['p']}: the station pressure {texts['p'][0]} "
                          f"{unit_text['p']}{in_mpa} at the start is below the tanks' initial pressure "
                          f"{initial_pressure:g} MPa")
    return log


def _station_columns(path: Path, header: list[str], columns: dict[str, ColumnChoice]):
    """Where the time, pressure and temperature are in the log, and their units (pint's and as written)."""
    index: dict[str, int] = {}
    unit_of: dict[str, object] = {}
    unit_text: dict[str, str] = {}
    for position, key in enumerate(KEYS):
        choice = columns.get(key)
        if choice is None:
            if position >= len(header):
                raise TavrinError(f"{path}:1: the log has {len(header)} column{'s' if len(header) != 1 else ''}; "
                                  f"name the {_KEY_TEXT[key]} column with --columns {key}=COLUMN")
            i, given_unit = position, None
        else:
            found = find_log_column(header, choice.text.partition("=")[2].strip(), choice.column, choice.unit)
            if found is None:
                raise TavrinError(f"--columns: {choice.text}: no column '{choice.column}' in {path} (columns: "
                                  f"{', '.join(header)})")
            i, given_unit = header.index(found[0]), found[1]
        index[key] = i
        if given_unit is not None:
            unit_of[key] = _unit_for(key, given_unit, f"--columns: {columns[key].text}")
            unit_text[key] = given_unit
        elif text := (split_unit(header[i])[1] or "").strip():
            unit_of[key] = _unit_for(key, text, f"{path}:1: column '{header[i]}'")
            unit_text[key] = text
        else:
            unit_of[key] = units.ureg.Unit(_TARGET[key])
            unit_text[key] = _TARGET_TEXT[key]
    used: dict[int, str] = {}
    for key, i in index.items():
        if i in used:
            raise TavrinError(f"--columns: the column '{header[i]}' is given for both {used[i]} and {key}")
        used[i] = key
    return index, unit_of, unit_text


def _samples(path: Path, rows: list[list[str]], header: list[str], index: dict[str, int]):
    """The station columns' numbers as written, their texts and the file line of each row (blank rows
    skipped); the times must rise from row to row."""
    raw: dict[str, list[float]] = {key: [] for key in KEYS}
    texts: dict[str, list[str]] = {key: [] for key in KEYS}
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
            raw[key].append(strict_number(text, where, header[i]))
            texts[key].append(text)
        if len(lines) and not raw["time"][-1] > raw["time"][-2]:
            raise TavrinError(f"{where}: {header[index['time']]}: time {texts['time'][-1]} is not after the time "
                              f"{texts['time'][-2]} of line {lines[-1]}")
        lines.append(line_no)
    if len(lines) < 2:
        raise TavrinError(f"{path}: the log has {len(lines)} row{'s' if len(lines) != 1 else ''} of samples; at "
                          "least 2 are needed")
    return raw, texts, lines


def _check_converted(log: StationLog, texts: dict[str, list[str]]) -> None:
    """The samples in the engine's units: times still rising once in seconds, pressures above 0, temperatures
    above absolute zero, and a log no longer than the longest fill."""
    t, p, temp, lines, units_of = log.time, log.pressure, log.temperature, log.lines, log.units
    for n, line_no in enumerate(lines):
        where = f"{log.source}:{line_no}"
        if n and not t[n] > t[n - 1]:  # times that rounding in seconds would merge
            raise TavrinError(f"{where}: {log.columns['time']}: time {texts['time'][n]} {units_of['time']} is "
                              f"not after the time of line {lines[n - 1]} once in seconds")
        if not p[n] > 0.0:
            raise TavrinError(f"{where}: {log.columns['p']}: pressure {texts['p'][n]} {units_of['p']} is not above 0")
        if not temp[n] > -273.15:
            raise TavrinError(f"{where}: {log.columns['T']}: temperature {texts['T'][n]} {units_of['T']} is not "
                              "above absolute zero")
    if t[-1] > MAX_LOG_TIME:
        raise TavrinError(f"{log.source}:{lines[-1]}: the log lasts {t[-1]:g} s, longer than the longest fill of "
                          f"{MAX_LOG_TIME:g} s")


def write_engine_log(log: StationLog, path: Path) -> Path:
    """The engine's log format: header, then time [s], pressure [MPa], temperature [degC] per row, each
    number written so that it reads back as the same double."""
    out = ["time [s],pressure [MPa],temperature [degC]"]
    for t, p, temp in zip(log.time, log.pressure, log.temperature):
        out.append(f"{units.format_number(float(t))},{units.format_number(float(p))},"
                   f"{units.format_number(float(temp))}")
    path.parent.mkdir(parents=True, exist_ok=True)
    write_atomic(path, "\n".join(out) + "\n")
    return path
