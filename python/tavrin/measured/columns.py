"""Naming log columns: the station columns of a replay (``--columns``), log columns laid over simulated ones
(``--compare``, ``--columns MEASURED=SIMULATED``), and a simulated column found by its name or a part of it.
"""

from __future__ import annotations

import re
from dataclasses import dataclass

from tavrin.errors import TavrinError

KEYS = ("time", "p", "T")  # the station columns of a replay: time, outlet pressure, delivered gas temperature
# A column name that ends in its unit: "P_station [bar]".
UNIT_SUFFIX = re.compile(r"^(?P<name>.*?)\s*\[(?P<unit>[^\[\]]*)\]\s*$")


@dataclass
class ColumnChoice:
    """A log column named on the command line, with the unit given there (None: from the header)."""

    column: str
    unit: str | None
    text: str  # as written, for messages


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
            name, unit = split_unit(rest)
            if unit is not None and name:
                chosen[key] = ColumnChoice(name, unit.strip(), item)
            else:
                chosen[key] = ColumnChoice(rest, None, item)
    return chosen


@dataclass
class Pair:
    """A log column laid over a simulated column; ``unit`` is the log column's unit (None: the simulated one's)."""

    measured: str
    simulated: str
    unit: str | None = None


def parse_compare(entries: list[str] | None) -> list[Pair]:
    """``--compare COL[UNIT]=SIMULATED`` entries."""
    pairs = []
    for entry in entries or []:
        measured, sep, simulated = entry.rpartition("=")
        measured, simulated = measured.strip(), simulated.strip()
        if not sep or not measured or not simulated:
            raise TavrinError(f"--compare: '{entry}' is not COLUMN=SIMULATED or COLUMN[UNIT]=SIMULATED")
        name, unit = split_unit(measured)
        if unit is not None and name:
            pairs.append(Pair(name, simulated, unit.strip()))
        else:
            pairs.append(Pair(measured, simulated, None))
    return pairs


def split_unit(column: str) -> tuple[str, str | None]:
    """A column name and the unit in brackets at its end ("P_station [bar]" -> "P_station", "bar"); None
    without one."""
    match = UNIT_SUFFIX.match(column)
    return (match.group("name"), match.group("unit")) if match else (column, None)


def find_log_column(header: list[str], whole: str, name: str, unit: str | None) -> tuple[str, str | None] | None:
    """The log column a user named, and the unit given with it (None: the header's own).

    ``whole`` is the name as written with its unit, ``name`` and ``unit`` its two parts. The column is the one
    written ``whole`` (spaces aside; its header carries the unit), else the one named ``name``, else the one
    header whose name without its [unit] is ``name``; None when no column fits.
    """
    compact = [h.replace(" ", "") for h in header]
    if whole in header:
        return whole, None
    if whole.replace(" ", "") in compact:
        return header[compact.index(whole.replace(" ", ""))], None
    if name in header:
        return name, unit
    bases = [split_unit(h)[0] for h in header]
    if bases.count(name) == 1:
        return header[bases.index(name)], unit
    return None


def resolve_pair(pair: Pair, header: list[str], log_path) -> Pair:
    """A --compare pair with its log column found in ``header`` (see ``find_log_column``); the unit, when not
    given, is the header's."""
    whole = f"{pair.measured} [{pair.unit}]" if pair.unit else pair.measured
    found = find_log_column(header, whole, pair.measured, pair.unit)
    if found is None:
        raise TavrinError(f"--compare: no column '{pair.measured}' in {log_path} (columns: {', '.join(header)})")
    name, unit = found
    if unit is None:
        header_unit = (split_unit(name)[1] or "").strip()
        unit = header_unit or None
    return Pair(name, pair.simulated, unit)


def match_column(name: str, columns: list[str], where: str) -> str:
    """A simulated column by its full name or by the one column whose name contains ``name`` (case and
    the tank number's '#' aside, so "tank 3 gas press" names "Vehicle tank #3 gas press [MPa]")."""
    if name in columns:
        return name

    def plain(text: str) -> str:
        return text.lower().replace("#", "")

    fits = [c for c in columns if plain(name) in plain(c)]
    if len(fits) == 1:
        return fits[0]
    hint = ""
    if where.endswith((".yaml", ".yml")) or ".yaml:" in where or ".yml:" in where:
        hint = "; in a YAML file quote a name that holds ' #', which otherwise starts a comment"
    if not fits:
        raise TavrinError(f"{where}: no simulated column '{name}' (columns: {', '.join(columns)}){hint}")
    raise TavrinError(
        f"{where}: '{name}' fits several simulated columns: {', '.join(fits)}; name one in full{hint}"
    )


def parse_column_pairs(pairs: list[str]) -> dict[str, str]:
    """``MEASURED=SIMULATED`` arguments of the command line."""
    columns = {}
    for pair in pairs:
        measured, sep, simulated = pair.rpartition("=")
        if not sep or not measured.strip() or not simulated.strip():
            raise TavrinError(f"--columns: '{pair}' is not MEASURED=SIMULATED")
        columns[measured.strip()] = simulated.strip()
    return columns
