"""Results as Python objects: a fill's sweep points, a defueling's series, and what bound a ramp rate."""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from pathlib import Path

import pandas as pd

from tavrin.results.layout import NO_ANSWER, STOP_QUANTITIES, SUMMARY_RESULTS, SUMMARY_USER_INPUT


@dataclass
class SweepPoint:
    """The results of one precooling temperature of a fill."""

    tcool: float  # precooling temperature, degC (from the file names)
    series: pd.DataFrame  # time series; columns as in the file
    summary: dict  # summary line name -> value; "<name> tank" -> display number of the tank of a maximum
    record: dict  # the line record's six fields
    bound_by: str  # "target temperature", "peak flow" or "hose pressure"
    files: dict  # "series", "summary", "record" -> Path
    tanks: list[int] = field(default_factory=list)  # display numbers, in file order
    note: str = ""  # what else the reader can tell about the bounding limit

    @property
    def user_input(self) -> dict:
        """The user input echoed at the end of the summary (limits and targets)."""
        return {name: self.summary[name] for name in SUMMARY_USER_INPUT}


@dataclass
class FillResults:
    """The results of a fill: one ``SweepPoint`` per precooling temperature, ascending."""

    folder: Path
    points: list[SweepPoint]  # the sweep points with an answer; empty when none has one
    sheet: Path | None = None  # the parameter sheet beside the results, if any
    # Sweep points without an answer, ascending: (precooling temperature in degC, the engine's line).
    unanswered: list[tuple[float, str]] = field(default_factory=list)

    kind = "fill"

    @property
    def tanks(self) -> list[int]:
        return self.points[0].tanks if self.points else []

    def summary_table(self) -> pd.DataFrame:
        """One row per sweep point: the search results, the bounding limit, the maxima and where.

        A sweep point without an answer has the row "bound by" "no answer" and no values; with such points
        the table has a column "note" with the reason (and the note of an answered point, if any).
        """
        rows: list[dict[str, float | str]] = []
        for point in self.points:
            s = point.summary
            row: dict[str, float | str] = {"Tcool [degC]": point.tcool}
            for name in SUMMARY_RESULTS[1:5]:
                row[name] = s[name]
            row["bound by"] = point.bound_by
            row["t-final [s]"] = s["t-final [s]"]
            row["MAT [degC]"] = s["MAT [degC]"]
            for name in SUMMARY_RESULTS[5:10] + SUMMARY_RESULTS[11:]:
                row[name] = s[name]
                if f"{name} tank" in s:
                    row[f"{name} tank"] = s[f"{name} tank"]
            if self.unanswered:
                row["note"] = point.note
            rows.append(row)
        if not self.unanswered:
            return pd.DataFrame(rows)
        for tcool, message in self.unanswered:
            rows.append({"Tcool [degC]": tcool, "bound by": NO_ANSWER, "note": unanswered_reason(message)})
        columns = list(dict.fromkeys(["Tcool [degC]"] + SUMMARY_RESULTS[1:5] + ["bound by", "t-final [s]",
                                     "MAT [degC]"] + [k for row in rows for k in row if k != "note"] + ["note"]))
        table = pd.DataFrame(rows, columns=columns)
        for column in table.columns:
            if column.endswith(" tank"):  # tank numbers stay whole numbers beside the empty rows
                table[column] = table[column].astype("Int64")
        return table.sort_values("Tcool [degC]", kind="stable").reset_index(drop=True)


@dataclass
class DefuelResults:
    """The results of a defueling run."""

    folder: Path
    series: pd.DataFrame
    file: Path
    tanks: list[int]
    sheet: Path | None = None  # the parameter sheet beside the results, if any
    stop_criterion: int | None = None  # code 0..4 from the sheet (row 23), None without a sheet
    end_value: float | None = None  # the stop quantity's end value from the sheet (row 24)

    kind = "defuel"

    @property
    def stop_quantity(self) -> tuple[str, str] | None:
        """(name, unit) of the stop quantity, None without a sheet."""
        return None if self.stop_criterion is None else STOP_QUANTITIES[self.stop_criterion]


def unanswered_reason(message: str) -> str:
    """The reason in an engine line of a sweep point without an answer, without the point and run it names
    and without the closing words that every such line shares:
    "APRRhosepress search: at the floor of 5 MPa/min the ending hose pressure is 28.1442 MPa, above ...".
    """
    text = re.sub(r"^Tprecool -?[\d.]+ C, (fill run #\d+: )?", "", message.strip())
    text = re.sub(r"^the (\S+) search ends without an answer: ", r"\1 search: ", text)
    return re.sub(r"; no ramp rate the search may use meets it, so this sweep point has no result files$", "", text)


def bound_by(summary: dict) -> str:
    """The limit that set APRRoptimal: the search stage accepted last (a stage not searched reports 0)."""
    if summary["APRRhosepress [MPa/min]"] > 0:
        return "hose pressure"
    if summary["APRRmfr [MPa/min]"] > 0:
        return "peak flow"
    return "target temperature"
