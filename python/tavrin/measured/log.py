"""A measured log (CSV) to compare with the simulated curves: its time column and the wanted columns."""

from __future__ import annotations

import math
from pathlib import Path

import numpy as np

from tavrin.errors import TavrinError
from tavrin.files import read_csv_rows, strict_number


def read_measured_log(path: Path, time_column: str | None, wanted: list[str]) -> tuple[str, np.ndarray, dict]:
    """The time column and the wanted columns of a measured CSV log (blank cells become NaN)."""
    rows = read_csv_rows(path, "the measured log")
    if not rows:
        raise TavrinError(f"{path}: the measured log is empty")
    header = [h.strip() for h in rows[0]]
    time_column = time_column or header[0]
    for name in [time_column] + wanted:
        if name not in header:
            raise TavrinError(
                f"{path}:1: no column '{name}' in the measured log (columns: {', '.join(header)})"
            )
    index = {name: header.index(name) for name in [time_column] + wanted}
    data: dict[str, list[float]] = {name: [] for name in index}
    for line_no, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        if len(row) != len(header):
            raise TavrinError(f"{path}:{line_no}: expected {len(header)} values, found {len(row)}")
        for name, i in index.items():
            text = row[i].strip()
            if not text:
                if name == time_column:
                    raise TavrinError(f"{path}:{line_no}: {time_column}: the time is missing")
                data[name].append(math.nan)
                continue
            value = strict_number(text, f"{path}:{line_no}", name)
            if name == time_column and data[name] and value < data[name][-1]:
                raise TavrinError(
                    f"{path}:{line_no}: {time_column}: time {text} s is earlier than the row before "
                    f"({data[name][-1]:g} s); the log must be in time order"
                )
            data[name].append(value)
    if not data[time_column]:
        raise TavrinError(f"{path}: the measured log has no data rows")
    time = np.array(data.pop(time_column))
    return time_column, time, {name: np.array(values) for name, values in data.items()}
