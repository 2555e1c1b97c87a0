"""One result file read and checked: every line, number and column as the engine writes it, or one
TavrinError naming the file and line.
"""

from __future__ import annotations

import re
from pathlib import Path

import pandas as pd

from tavrin.errors import TavrinError
from tavrin.files import read_lines, strict_number
from tavrin.results.layout import (
    DEFUEL_HEAD,
    DEFUEL_TAIL,
    DEFUEL_TANK,
    FILL_HEAD,
    FILL_TAIL,
    FILL_TANK,
    RECORD_FIELDS,
    SUMMARY_RESULTS,
    SUMMARY_USER_INPUT,
    SUMMARY_WITH_TANK,
)


def expected_header(kind: str, tanks: list[int]) -> list[str]:
    head, group, tail = (
        (FILL_HEAD, FILL_TANK, FILL_TAIL) if kind == "fill" else (DEFUEL_HEAD, DEFUEL_TANK, DEFUEL_TAIL)
    )
    return head + [c.format(n=n) for n in tanks for c in group] + tail


def read_series(path: Path, kind: str) -> tuple[pd.DataFrame, list[int]]:
    """A time series checked column by column against the header the engine writes for its tanks."""
    lines = read_lines(path)
    columns = lines[0].split(",")
    head, group, tail = (
        (FILL_HEAD, FILL_TANK, FILL_TAIL) if kind == "fill" else (DEFUEL_HEAD, DEFUEL_TANK, DEFUEL_TAIL)
    )
    ntanks, extra = divmod(len(columns) - len(head) - len(tail), len(group))
    tanks = []
    if ntanks >= 1 and extra == 0:
        for k in range(ntanks):
            match = re.match(r"Vehicle tank #(-?\d+) gas press \[MPa\]$", columns[len(head) + k * len(group) + 2])
            tanks.append(int(match.group(1)) if match else 0)
    expected = expected_header(kind, tanks) if tanks else None
    if expected != columns:
        wanted = expected or []
        first_bad = next((i for i, (a, b) in enumerate(zip(columns, wanted)) if a != b), min(len(columns), len(wanted)))
        got = columns[first_bad] if first_bad < len(columns) else "(end of line)"
        raise TavrinError(
            f"{path}:1: not the header of a {'fill' if kind == 'fill' else 'defueling'} time series "
            f"(column {first_bad + 1}: '{got}')"
        )
    width = len(columns)
    data = []
    for line_no, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        if len(fields) != width:
            raise TavrinError(f"{path}:{line_no}: expected {width} values, found {len(fields)}")
        where = f"{path}:{line_no}"
        data.append([strict_number(text, where, columns[i]) for i, text in enumerate(fields)])
    if not data:
        raise TavrinError(f"{path}: no data rows after the header: the file is cut short")
    if kind == "fill":
        # The exporting run writes its final row with the time in three decimals, regular rows in none:
        # a series without it was cut off before the fill ended.
        last = lines[-1].split(",")[0]
        if "." not in last or len(data) < 2:
            raise TavrinError(
                f"{path}:{len(lines)}: the time series stops at t = {last} s without the final row of the fill: "
                "the file is cut short"
            )
    frame = pd.DataFrame(data, columns=columns)
    frame.attrs["units"] = {c: column_unit(c) for c in columns}
    frame.attrs["file"] = str(path)
    return frame, tanks


def column_unit(column: str) -> str:
    if column.endswith("SOC [-]"):
        return "%"
    match = re.search(r"\[([^\]]*)\]$", column)
    return match.group(1) if match else ""


def read_summary(path: Path, ntanks: int) -> dict:
    """The summary's "name, value" lines (and ", Tank #n" for the maxima of several tanks)."""
    lines = read_lines(path)
    summary: dict = {}
    for line_no, line in enumerate(lines, start=1):
        parts = [p.strip() for p in line.split(",")]
        if len(parts) < 2 or parts[0] not in SUMMARY_RESULTS + SUMMARY_USER_INPUT:
            continue
        name = parts[0]
        if name in summary:
            raise TavrinError(f"{path}:{line_no}: the line '{name}, ...' appears twice")
        summary[name] = strict_number(parts[1], f"{path}:{line_no}", name)
        if name in SUMMARY_WITH_TANK and ntanks > 1:
            match = re.fullmatch(r"Tank #(-?\d+)", parts[2]) if len(parts) == 3 else None
            if not match:
                raise TavrinError(f"{path}:{line_no}: {name}: expected ', Tank #n' after the value")
            summary[f"{name} tank"] = int(match.group(1))
    missing = [n for n in SUMMARY_RESULTS + SUMMARY_USER_INPUT if n not in summary]
    if missing:
        raise TavrinError(f"{path}: the line '{missing[0]}, ...' is missing: the file is cut short or not a summary")
    return summary


def read_record(path: Path) -> dict:
    lines = read_lines(path)
    if len(lines) != 1:
        raise TavrinError(f"{path}: expected one line, found {len(lines)}")
    fields = lines[0].split("\t")
    if len(fields) != len(RECORD_FIELDS):
        raise TavrinError(f"{path}:1: expected {len(RECORD_FIELDS)} tab-separated values, found {len(fields)}")
    record = {}
    for (name, kind), text in zip(RECORD_FIELDS, fields):
        value = strict_number(text, f"{path}:1", name)
        record[name] = int(value) if kind is int else value
    return record
