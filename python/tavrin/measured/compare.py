"""Measured against simulated: which log is compared with which columns, and the differences.

A difference is measured minus simulated, the simulated curve interpolated linearly at each measured time;
samples outside the simulated span are drawn but not compared.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from pathlib import Path

import numpy as np


@dataclass
class Measured:
    """A measured log to lay over the simulated curves.

    ``columns`` maps a measured column to the simulated column it is compared with. A simulated column is
    named as in the results (``"Vehicle tank #3 gas temp [degC]"``) or by a part of that name that fits one
    column only (``"tank #3 gas temp"``). Measured values are taken in the simulated column's unit and the
    time column in seconds from the start of the fill or discharge. ``tcool`` picks the sweep point of a
    fill with several precooling temperatures.
    """

    file: Path
    columns: dict[str, str]
    time: str | None = None  # default: the log's first column
    tcool: float | None = None
    source: str = ""  # where the settings came from, for messages ("case.yaml:12")


@dataclass
class Comparison:
    """Measured minus simulated for one pair of columns, over the time span both cover."""

    measured: str
    simulated: str
    unit: str
    max_abs: float  # largest |measured - simulated|, nan without a sample inside the span
    at_time: float  # time of that largest difference, s
    rms: float  # root mean square of measured - simulated
    used: int  # samples compared
    outside: int  # samples outside the simulated time span (drawn, not compared)
    empty: int  # samples without a value (blank cells)


def compare(sim_time, sim_values, meas_time, meas_values) -> dict:
    """Differences measured - simulated at the measured times.

    The simulated curve is interpolated linearly between its rows at each measured time. Measured samples
    before the first or after the last simulated time are not compared (the simulation says nothing there),
    nor are samples without a value. Returns max_abs, at_time, rms, used, outside, empty.
    """
    sim_time = np.asarray(sim_time, dtype=float)
    sim_values = np.asarray(sim_values, dtype=float)
    meas_time = np.asarray(meas_time, dtype=float)
    meas_values = np.asarray(meas_values, dtype=float)
    present = ~np.isnan(meas_values)
    inside = (meas_time >= sim_time[0]) & (meas_time <= sim_time[-1])
    use = present & inside
    outside = int(np.count_nonzero(present & ~inside))
    empty = int(np.count_nonzero(~present))
    if not use.any():
        return dict(max_abs=math.nan, at_time=math.nan, rms=math.nan, used=0, outside=outside, empty=empty)
    diff = meas_values[use] - np.interp(meas_time[use], sim_time, sim_values)
    worst = int(np.argmax(np.abs(diff)))
    return dict(
        max_abs=float(abs(diff[worst])),
        at_time=float(meas_time[use][worst]),
        rms=float(np.sqrt(np.mean(diff * diff))),
        used=int(use.sum()),
        outside=outside,
        empty=empty,
    )
