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

from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.files import read_lines, strict_number
from tavrin.results.files import read_record, read_series, read_summary
from tavrin.results.layout import (
    DEFUEL_SIGNATURE,
    RECORD_NAME,
    SERIES_NAME,
    SUMMARY_NAME,
    UNANSWERED_LINE,
    UNANSWERED_NAME,
)
from tavrin.results.model import DefuelResults, FillResults, SweepPoint, bound_by
from tavrin.sheet.scalars import stop_code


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
        if name.lower().endswith(".csv") and _first_line(folder / name).startswith(DEFUEL_SIGNATURE):
            return _read_defuel(folder, folder / name, names)
    raise TavrinError(
        f"{folder}: no results here (neither a fill's CHSS...MPa.csv files nor a defueling time series)"
    )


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
    for line_no, line in enumerate(read_lines(path), start=1):
        if not line.strip():
            continue
        match = UNANSWERED_LINE.match(line)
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
        for kind, pattern in (("record", RECORD_NAME), ("summary", SUMMARY_NAME), ("series", SERIES_NAME)):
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
        series, tanks = read_series(files["series"], "fill")
        summary = read_summary(files["summary"], len(tanks))
        record = read_record(files["record"])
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
    """Say when APRRstandard was not set by reaching the target temperature.

    The search accepts its starting ramp rate when the first run stays cooler than the target, and the
    floor of the search when even the floor is too hot; in both cases the exporting run's hottest gas
    temperature differs from the target by more than the search's 0.001 degC.
    """
    s = point.summary
    if point.bound_by != "target temperature":
        return ""
    gap = s["Maximum gas temp [degC]"] - s["Target temp [degC]"]
    if gap < -0.002:
        return f"target temperature not reached ({-gap:.3f} degC below): the search's starting ramp rate was accepted"
    if gap > 0.002:
        return f"target temperature exceeded by {gap:.3f} degC: the search stopped at its lower bound"
    return ""


def _read_defuel(folder: Path, path: Path, names: list[str]) -> DefuelResults:
    series, tanks = read_series(path, "defuel")
    sheet = _find_sheet(folder, names)
    results = DefuelResults(folder=folder, series=series, file=path, tanks=tanks, sheet=sheet)
    if sheet is not None:
        rows = _sheet_values(sheet)
        if len(rows) >= 24:
            results.stop_criterion = stop_code(rows[22])
            results.end_value = rows[23]
    return results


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
    for line_no, line in enumerate(read_lines(path)[1:], start=2):
        if not line.strip():
            continue
        fields = line.split(",")
        if len(fields) != 12:
            raise TavrinError(f"{path}:{line_no}: expected 2 text fields and 10 numbers, found {len(fields)} fields")
        values.append(strict_number(fields[2], f"{path}:{line_no}", "value"))
    return values


def sheet_scalars(path) -> list[float]:
    """The "value" column of a parameter sheet, row 1 first (for the limits and stop rule of a report)."""
    return _sheet_values(Path(path))
