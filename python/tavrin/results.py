"""Result folders of the engines read into pandas tables.

``read(folder)`` finds out from the file names what the folder holds:

* a fill: per precooling temperature the time series ``CHSS..L_Tamb=..C_Tcool=..C_Pini=..MPa.csv``, the
  summary ``t-final_CHSS...csv`` and the one-line record ``__t-final_CHSS...dat``;
* a defueling: one time series whose header starts ``Time [s],Mass flow [g/s],Regulator outlet press [MPa]``.

A fill's sweep points without an answer (the engine found no ramp rate down to its floor that meets a limit,
exit status 4) have no result files; the front end keeps the engine's line for each in ``unanswered.txt``,
which is read into ``FillResults.unanswered``.

Time-series columns keep the engines' own header texts (``"Vehicle tank #3 gas temp [degC]"``), so a column
of the DataFrame is the column of the file; ``DataFrame.attrs["units"]`` maps each column to its unit. The
engines write the state of charge in percent under the header text ``SOC [-]``: its unit there is ``%``.

Every file is checked while it is read (header, number of values per row, numbers, the final row of a fill),
and a folder that holds no complete result raises ``TavrinError`` naming the file and line.
"""

from __future__ import annotations

import math
import re
from dataclasses import dataclass, field
from pathlib import Path

import pandas as pd

from tavrin.errors import TavrinError

# "%.1f" of the four quantities that name a fill's files.
_NUM = r"-?\d+\.\d"
_KEY = rf"CHSS(?P<chss>{_NUM})L_Tamb=(?P<tamb>{_NUM})C_Tcool=(?P<tcool>{_NUM})C_Pini=(?P<pini>{_NUM})MPa"
_RECORD_NAME = re.compile(rf"^(?P<prefix>.*)__t-final_{_KEY}\.dat$")
_SUMMARY_NAME = re.compile(rf"^(?P<prefix>.*)t-final_{_KEY}\.csv$")
_SERIES_NAME = re.compile(rf"^(?P<prefix>.*){_KEY}\.csv$")

_FILL_HEAD = [
    "Time [s]",
    "Mass flow [g/s]",
    "Hose (breakaway) press [MPa]",
    "Hose (breakaway) temp [degC]",
    "MAT [degC]",
    "Receptacle press [MPa]",
    "Receptacle temp [degC]",
]
_FILL_TANK = [
    "Vehicle tank #{n} inlet press [MPa]",
    "Vehicle tank #{n} inlet gas temp [degC]",
    "Vehicle tank #{n} gas press [MPa]",
    "Vehicle tank #{n} gas temp [degC]",
    "Vehicle tank #{n} liner surface temp [degC]",
    "Vehicle tank #{n} boundary temp between liner and CFRP [degC]",
    "Vehicle tank #{n} CFRP outer surface temp [degC]",
    "Vehicle tank #{n} SOC [-]",
    "Vehicle tank #{n} inejector velocity [m/s]",
]
_FILL_TAIL = ["Ambient temp [degC]", "APRR[MPa/min]"]

_DEFUEL_HEAD = [
    "Time [s]",
    "Mass flow [g/s]",
    "Regulator outlet press [MPa]",
    "Regulator outlet temp [degC]",
]
_DEFUEL_TANK = [
    "Regulator inlet press for tank {n} [MPa]",
    "Regulator inlet temp for tank {n} [degC]",
    "Vehicle tank #{n} gas press [MPa]",
    "Vehicle tank #{n} gas temp [degC]",
    "Vehicle tank #{n} liner surface temp [degC]",
    "Vehicle tank #{n} boundary temp between liner and CFRP [degC]",
    "Vehicle tank #{n} CFRP outer surface temp [degC]",
    "Vehicle tank #{n} SOC [-]",
]
_DEFUEL_TAIL = ["Ambient temp [degC]"]
_DEFUEL_SIGNATURE = ",".join(_DEFUEL_HEAD[:3])

# Summary lines, in the order the engine writes them; the maxima carry ", Tank #n" when there are
# several tanks.
_SUMMARY_RESULTS = [
    "t-final [s]",
    "APRRoptimal [MPa/min]",
    "APRRstandard [MPa/min]",
    "APRRmfr [MPa/min]",
    "APRRhosepress [MPa/min]",
    "Peak mass flow rate [g/s]",
    "Ending hose press [MPa]",
    "Maximum gas press [MPa]",
    "Maximum gas temp [degC]",
    "Maximum SOC [-]",
    "MAT [degC]",
    "Maximum inejctor velocity [m/s]",
    "Ending inejctor velocity [m/s]",
    "Time-average inejctor velocity [m/s]",
]
_SUMMARY_USER_INPUT = [
    "Ambient temp [degC]",
    "CHSS [L]",
    "Initial gas press [MPa]",
    "Initial gas temp [degC]",
    "Target temp [degC]",
    "Target SOC [-]",
    "Allowable peak mass flow rate [g/s]",
    "Upper limit of hose pressure [MPa]",
]
_SUMMARY_WITH_TANK = {
    "Maximum gas press [MPa]",
    "Maximum gas temp [degC]",
    "Maximum SOC [-]",
    "Time-average inejctor velocity [m/s]",
}
_RECORD_FIELDS = [
    ("CHSS [L]", float),
    ("Ambient temp [degC]", float),
    ("t-final [s]", float),
    ("MAT [degC]", float),
    ("Initial gas press [MPa]", float),
    ("Initial temp rule", int),
]

# Stop criterion codes of a defueling sheet (row 23): the stop quantity and its unit.
STOP_QUANTITIES = {
    0: ("gas pressure", "MPa"),
    1: ("gas temperature", "degC"),
    2: ("SOC (70 MPa reference)", "%"),
    3: ("SOC (50 MPa reference)", "%"),
    4: ("SOC (35 MPa reference)", "%"),
}

# What set APRRoptimal. The temperature search accepts its starting ramp rate when the first run of a
# sweep point stays cooler than the target, and its lower bound when even that is too hot: the target
# temperature then bound nothing, and the label says so.
TARGET = "target temperature"
STARTING_RATE = "starting ramp rate (target not reached)"
LOWER_BOUND = "lower bound of the search (target exceeded)"
BOUND_BY = (TARGET, "peak flow", "hose pressure", STARTING_RATE, LOWER_BOUND)
# The search takes the hottest gas as on target within 0.001 degC of (target - 0.001 degC); a gap beyond
# 0.002 degC means the target did not set the ramp rate.
_TARGET_GAP = 0.002  # degC
# The peak-flow search accepts a peak flow p with 0 <= (limit - 0.25 g/s) - p < 0.25 g/s: a peak from
# 0.25 to 0.5 g/s below the allowable peak, never at it.
PEAK_FLOW_BAND = (0.25, 0.5)  # g/s below the limit
# Summary and table entries of a limit whose search was not needed (the engine writes 0.000).
NOT_BOUND = "-"
NO_ANSWER = "no answer"  # "bound by" of a sweep point without an answer
UNANSWERED_NAME = "unanswered.txt"
_UNANSWERED_LINE = re.compile(r"^Tprecool (?P<tcool>-?\d+(?:\.\d+)?) C, ")


@dataclass
class SweepPoint:
    """The results of one precooling temperature of a fill."""

    tcool: float  # precooling temperature, degC (from the file names)
    series: pd.DataFrame  # time series; columns as in the file
    summary: dict  # summary line name -> value; "<name> tank" -> display number of the tank of a maximum
    record: dict  # the line record's six fields
    bound_by: str  # one of BOUND_BY
    files: dict  # "series", "summary", "record" -> Path
    tanks: list[int] = field(default_factory=list)  # display numbers, in file order
    note: str = ""  # what else the reader can tell about the bounding limit

    @property
    def user_input(self) -> dict:
        """The user input echoed at the end of the summary (limits and targets)."""
        return {name: self.summary[name] for name in _SUMMARY_USER_INPUT}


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

        APRRmfr and APRRhosepress are NaN where their limit did not bind (the search did not need them;
        the engine's file holds 0.000 there).

        A sweep point without an answer has the row "bound by" "no answer" and no values; with such points
        the table has a column "note" with the reason (and the note of an answered point, if any).
        """
        rows = []
        for point in self.points:
            s = point.summary
            row = {"Tcool [degC]": point.tcool}
            for name in _SUMMARY_RESULTS[1:5]:
                row[name] = searched(s, name)
            row["bound by"] = point.bound_by
            row["t-final [s]"] = s["t-final [s]"]
            row["MAT [degC]"] = s["MAT [degC]"]
            for name in _SUMMARY_RESULTS[5:10] + _SUMMARY_RESULTS[11:]:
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
        columns = list(dict.fromkeys(["Tcool [degC]"] + _SUMMARY_RESULTS[1:5] + ["bound by", "t-final [s]",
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


def read(folder) -> FillResults | DefuelResults:
    """Read the results in ``folder``: a fill's sweep points or a defueling series."""
    folder = Path(folder)
    if not folder.is_dir():
        raise TavrinError(f"{folder}: no such results folder")
    _check_status(folder)
    names = sorted(p.name for p in folder.iterdir() if p.is_file())
    fill_files = _fill_files(folder, names)
    unanswered = _read_unanswered(folder / UNANSWERED_NAME) if UNANSWERED_NAME in names else []
    if fill_files or unanswered:
        fill = _read_fill(folder, fill_files, names)
        answered = {p.tcool: p for p in fill.points}
        for tcool, _ in unanswered:
            if tcool in answered:
                raise TavrinError(f"{folder / UNANSWERED_NAME}: Tcool {tcool:.1f} degC is recorded without an answer, "
                                  f"but {answered[tcool].files['summary'].name} holds its results: the files are "
                                  "of different runs")
        fill.unanswered = unanswered
        return fill
    for name in names:
        if name.lower().endswith(".csv") and _first_line(folder / name).startswith(_DEFUEL_SIGNATURE):
            return _read_defuel(folder, folder / name, names)
    raise TavrinError(
        f"{folder}: no results here (neither a fill's CHSS...MPa.csv files nor a defueling time series)"
    )


def unanswered_reason(message: str) -> str:
    """The reason in an engine line of a sweep point without an answer, without the point and run it names
    and without the closing words that every such line shares:
    "APRRhosepress search: at the floor of 5 MPa/min the ending hose pressure is 28.1442 MPa, above ...".
    """
    text = re.sub(r"^Tprecool -?[\d.]+ C, (fill run #\d+: )?", "", message.strip())
    text = re.sub(r"^the (\S+) search ends without an answer: ", r"\1 search: ", text)
    return re.sub(r"; no ramp rate the search may use meets it, so this sweep point has no result files$", "", text)


def bound_by(summary: dict) -> str:
    """What set APRRoptimal: the search stage accepted last (a stage not searched reports 0), and for the
    temperature stage whether the target was met at all (with the summary's hottest gas and target)."""
    if summary["APRRhosepress [MPa/min]"] > 0:
        return "hose pressure"
    if summary["APRRmfr [MPa/min]"] > 0:
        return "peak flow"
    if "Maximum gas temp [degC]" in summary and "Target temp [degC]" in summary:
        gap = summary["Maximum gas temp [degC]"] - summary["Target temp [degC]"]
        if gap < -_TARGET_GAP:
            return STARTING_RATE
        if gap > _TARGET_GAP:
            return LOWER_BOUND
    return TARGET


def searched(summary: dict, name: str) -> float:
    """A search result of the summary, NaN for APRRmfr and APRRhosepress when their limit did not bind."""
    value = summary[name]
    if name in ("APRRmfr [MPa/min]", "APRRhosepress [MPa/min]") and value <= 0:
        return math.nan
    return value


# --- folder ------------------------------------------------------------------------------------------


def _check_status(folder: Path) -> None:
    """A status file beside the results that does not say "1" means the engine did not finish."""
    status = folder / "status.txt"
    if status.is_file():
        code = status.read_text(errors="replace").strip()
        if code != "1":
            raise TavrinError(f"{status}: the run did not finish (status {code or 'empty'}, finished is 1)")


def _read_unanswered(path: Path) -> list[tuple[float, str]]:
    """The engine's lines of the sweep points without an answer, one per point, ascending."""
    found: dict[float, str] = {}
    for line_no, line in enumerate(_lines(path), start=1):
        if not line.strip():
            continue
        match = _UNANSWERED_LINE.match(line)
        if not match:
            raise TavrinError(f"{path}:{line_no}: not the engine's line of a sweep point without an answer "
                              f"(it starts 'Tprecool <degC> C, '): '{line[:60]}'")
        tcool = float(match.group("tcool"))
        if tcool in found:
            raise TavrinError(f"{path}:{line_no}: Tcool {tcool:.1f} degC is listed twice")
        found[tcool] = line
    return sorted(found.items())


def _first_line(path: Path) -> str:
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            return stream.readline()
    except OSError as error:
        raise TavrinError(f"{path}: cannot be read ({error.strerror})") from None


def _fill_files(folder: Path, names: list[str]) -> dict:
    """Fill result files grouped by their name's four values: key -> {"series"|"summary"|"record": Path}."""
    groups: dict[tuple, dict] = {}
    for name in names:
        for kind, pattern in (("record", _RECORD_NAME), ("summary", _SUMMARY_NAME), ("series", _SERIES_NAME)):
            match = pattern.match(name)
            if match:
                key = tuple(match.group(g) for g in ("chss", "tamb", "pini", "tcool"))
                group = groups.setdefault(key, {})
                if kind in group:
                    raise TavrinError(
                        f"{folder}: two {kind} files of the same sweep point, {group[kind].name} and {name}"
                    )
                group[kind] = folder / name
                break
    return groups


def _read_fill(folder: Path, groups: dict, names: list[str]) -> FillResults:
    cases = sorted({key[:3] for key in groups})
    if len(cases) > 1:
        described = " and ".join(f"CHSS {c} L, Tamb {t} degC, Pini {p} MPa" for c, t, p in cases)
        raise TavrinError(f"{folder}: holds the results of more than one case ({described}); keep one case per folder")
    points = []
    for key, files in sorted(groups.items(), key=lambda item: float(item[0][3])):
        for kind, partner in (("series", "summary"), ("summary", "series"), ("summary", "record")):
            if kind in files and partner not in files:
                raise TavrinError(
                    f"{files[kind]}: no {partner} file of this sweep point beside it: the run did not finish"
                )
        if "summary" not in files:  # a lone record: its summary and series are gone
            raise TavrinError(f"{files['record']}: no summary file of this sweep point beside it")
        series, tanks = _read_series(files["series"], "fill")
        summary = _read_summary(files["summary"], len(tanks))
        record = _read_record(files["record"])
        point = SweepPoint(
            tcool=float(key[3]),
            series=series,
            summary=summary,
            record=record,
            bound_by=bound_by(summary),
            files=dict(files),
            tanks=tanks,
        )
        point.note = _bound_note(point)
        points.append(point)
    return FillResults(folder=folder, points=points, sheet=_find_sheet(folder, names))


def _bound_note(point: SweepPoint) -> str:
    """Say what the reader cannot tell from the label alone.

    The search accepts its starting ramp rate when the first run stays cooler than the target, and the
    floor of the search when even the floor is too hot; in both cases the exporting run's hottest gas
    temperature differs from the target by more than the search's 0.001 degC. A peak flow that bound the
    ramp rate lies in the band the search accepts below its limit, not at the limit.
    """
    s = point.summary
    if point.bound_by == "peak flow":
        peak, limit = s["Peak mass flow rate [g/s]"], s["Allowable peak mass flow rate [g/s]"]
        low, high = PEAK_FLOW_BAND
        text = (f"peak flow {peak:.2f} of {limit:.2f} g/s: the peak-flow search accepts a peak from {low:g} to "
                f"{high:g} g/s below the limit")
        if peak < limit - high - 0.001:
            text += "; this one is further below, at the lower bound of the search"
        return text
    gap = s["Maximum gas temp [degC]"] - s["Target temp [degC]"]
    if point.bound_by == STARTING_RATE:
        return (f"target temperature not reached ({-gap:.3f} degC below): the search's starting ramp rate was "
                "accepted; a higher ramp_rate.initial (the ceiling of the search) lets it go faster")
    if point.bound_by == LOWER_BOUND:
        return f"target temperature exceeded by {gap:.3f} degC: the search stopped at its lower bound"
    return ""


def _read_defuel(folder: Path, path: Path, names: list[str]) -> DefuelResults:
    series, tanks = _read_series(path, "defuel")
    sheet = _find_sheet(folder, names)
    results = DefuelResults(folder=folder, series=series, file=path, tanks=tanks, sheet=sheet)
    if sheet is not None:
        rows = _sheet_values(sheet)
        if len(rows) >= 24:
            results.stop_criterion = _stop_code(rows[22])
            results.end_value = rows[23]
    return results


# --- files -------------------------------------------------------------------------------------------


def _lines(path: Path) -> list[str]:
    """The file's lines without their line ends; a last line without a line end means a cut-off file."""
    try:
        text = path.read_text(encoding="utf-8", errors="strict")
    except UnicodeDecodeError as error:
        raise TavrinError(f"{path}: not a text file ({error.reason} at byte {error.start})") from None
    except OSError as error:
        raise TavrinError(f"{path}: cannot be read ({error.strerror})") from None
    if not text:
        raise TavrinError(f"{path}: the file is empty")
    lines = text.split("\n")
    if lines[-1] != "":
        raise TavrinError(f"{path}:{len(lines)}: the last line has no line end: the file is cut short")
    return lines[:-1]


def _number(path: Path, line_no: int, text: str, what: str) -> float:
    try:
        value = float(text)
    except ValueError:
        raise TavrinError(f"{path}:{line_no}: {what}: '{text.strip()}' is not a number") from None
    if not math.isfinite(value):
        raise TavrinError(f"{path}:{line_no}: {what}: '{text.strip()}' is not a finite number")
    return value


def _expected_header(kind: str, tanks: list[int]) -> list[str]:
    head, group, tail = (
        (_FILL_HEAD, _FILL_TANK, _FILL_TAIL) if kind == "fill" else (_DEFUEL_HEAD, _DEFUEL_TANK, _DEFUEL_TAIL)
    )
    return head + [c.format(n=n) for n in tanks for c in group] + tail


def _read_series(path: Path, kind: str) -> tuple[pd.DataFrame, list[int]]:
    """A time series checked column by column against the header the engine writes for its tanks."""
    lines = _lines(path)
    columns = lines[0].split(",")
    head, group, tail = (
        (_FILL_HEAD, _FILL_TANK, _FILL_TAIL) if kind == "fill" else (_DEFUEL_HEAD, _DEFUEL_TANK, _DEFUEL_TAIL)
    )
    ntanks, extra = divmod(len(columns) - len(head) - len(tail), len(group))
    tanks = []
    if ntanks >= 1 and extra == 0:
        for k in range(ntanks):
            match = re.match(r"Vehicle tank #(-?\d+) gas press \[MPa\]$", columns[len(head) + k * len(group) + 2])
            tanks.append(int(match.group(1)) if match else 0)
    expected = _expected_header(kind, tanks) if tanks else None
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
        data.append([_number(path, line_no, text, columns[i]) for i, text in enumerate(fields)])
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
    frame.attrs["units"] = {c: _unit(c) for c in columns}
    frame.attrs["file"] = str(path)
    return frame, tanks


def _unit(column: str) -> str:
    if column.endswith("SOC [-]"):
        return "%"
    match = re.search(r"\[([^\]]*)\]$", column)
    return match.group(1) if match else ""


def _read_summary(path: Path, ntanks: int) -> dict:
    """The summary's "name, value" lines (and ", Tank #n" for the maxima of several tanks)."""
    lines = _lines(path)
    summary: dict = {}
    for line_no, line in enumerate(lines, start=1):
        parts = [p.strip() for p in line.split(",")]
        if len(parts) < 2 or parts[0] not in _SUMMARY_RESULTS + _SUMMARY_USER_INPUT:
            continue
        name = parts[0]
        if name in summary:
            raise TavrinError(f"{path}:{line_no}: the line '{name}, ...' appears twice")
        summary[name] = _number(path, line_no, parts[1], name)
        if name in _SUMMARY_WITH_TANK and ntanks > 1:
            match = re.fullmatch(r"Tank #(-?\d+)", parts[2]) if len(parts) == 3 else None
            if not match:
                raise TavrinError(f"{path}:{line_no}: {name}: expected ', Tank #n' after the value")
            summary[f"{name} tank"] = int(match.group(1))
    missing = [n for n in _SUMMARY_RESULTS + _SUMMARY_USER_INPUT if n not in summary]
    if missing:
        raise TavrinError(f"{path}: the line '{missing[0]}, ...' is missing: the file is cut short or not a summary")
    return summary


def _read_record(path: Path) -> dict:
    lines = _lines(path)
    if len(lines) != 1:
        raise TavrinError(f"{path}: expected one line, found {len(lines)}")
    fields = lines[0].split("\t")
    if len(fields) != len(_RECORD_FIELDS):
        raise TavrinError(f"{path}:1: expected {len(_RECORD_FIELDS)} tab-separated values, found {len(fields)}")
    record = {}
    for (name, kind), text in zip(_RECORD_FIELDS, fields):
        value = _number(path, 1, text, name)
        record[name] = int(value) if kind is int else value
    return record


# --- parameter sheet beside the results -----------------------------------------------------------------


def _find_sheet(folder: Path, names: list[str]) -> Path | None:
    """The parameter sheet in the folder: "sheet.csv", else the one CSV shaped like a sheet (12 fields a line)."""
    candidates = ["sheet.csv"] + [n for n in names if n.lower().endswith(".csv") and n != "sheet.csv"]
    for name in candidates:
        path = folder / name
        if path.is_file() and _looks_like_sheet(path):
            return path
    return None


def _looks_like_sheet(path: Path) -> bool:
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            header = stream.readline()
            first = stream.readline()
    except OSError:
        return False
    if header.count(",") != 11 or first.count(",") != 11:
        return False
    try:
        [float(x) for x in first.split(",")[2:]]
    except ValueError:
        return False
    return True


def _sheet_values(path: Path) -> list[float]:
    """Column "value" of every data row of a parameter sheet (row 1 first)."""
    values = []
    for line_no, line in enumerate(_lines(path)[1:], start=2):
        if not line.strip():
            continue
        fields = line.split(",")
        if len(fields) != 12:
            raise TavrinError(f"{path}:{line_no}: expected 2 text fields and 10 numbers, found {len(fields)} fields")
        values.append(_number(path, line_no, fields[2], "value"))
    return values


def sheet_scalars(path) -> list[float]:
    """The "value" column of a parameter sheet, row 1 first (for the limits and stop rule of a report)."""
    return _sheet_values(Path(path))


def _stop_code(value: float) -> int:
    """Row 23: the first code 0..4 closer than 0.001 to the value; otherwise 0."""
    for code in range(5):
        if abs(value - code) < 0.001:
            return code
    return 0
