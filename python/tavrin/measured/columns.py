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
            match = UNIT_SUFFIX.match(rest)
            if match and match.group("name"):
                chosen[key] = ColumnChoice(match.group("name"), match.group("unit").strip(), item)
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
        match = re.fullmatch(r"(?P<name>.*?)\s*\[(?P<unit>[^\[\]]*)\]", measured)
        if match and match.group("name"):
            pairs.append(Pair(match.group("name"), simulated, match.group("unit").strip()))
        else:
            pairs.append(Pair(measured, simulated, None))
    return pairs


def resolve_pair(pair, header: list[str], log_path):
    """A --compare pair with its log column found in ``header``: the column as written, as written with its
    [unit], or by its name without the [unit] its header carries; the unit, when not given, is the header's."""
    whole = f"{pair.measured} [{pair.unit}]" if pair.unit else pair.measured
    bases = [m.group("name") if (m := UNIT_SUFFIX.match(h)) else h for h in header]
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
        match = UNIT_SUFFIX.match(name)
        unit = match.group("unit").strip() if match and match.group("unit").strip() else None
    return type(pair)(name, pair.simulated, unit)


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
