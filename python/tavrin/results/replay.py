"""What a replay wrote: the time series, the summary and the record, and the rule that ended the run."""

from __future__ import annotations

import re
from dataclasses import dataclass
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.measured.station_log import StationLog

# Result files of the replay engine: time series, summary, record.
RESULT = re.compile(r"^(__replay_|replay_)?CHSS.*L_Tamb=.*C_Log=.*_Pini=.*MPa\.(csv|dat)$")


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


def read_results(folder: Path, log: StationLog) -> ReplayResults:
    found = {p.name.split("CHSS")[0]: p for p in result_files(folder)}
    missing = [what for key, what in (("", "time series"), ("replay_", "summary"), ("__replay_", "record"))
               if key not in found]
    if missing:
        raise TavrinError(f"{folder}: the replay left no {' and no '.join(missing)}")
    summary = read_summary(found["replay_"])
    return ReplayResults(folder, found[""], found["replay_"], found["__replay_"], log,
                         str(summary.get("Ended by", "")), summary)
