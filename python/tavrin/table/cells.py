"""The cells of a table: each one fill case (tank system x ambient temperature x initial pressure) over the
precooling sweep, prepared as a sheet, stored in a folder of its own and read back as rows of the table.

A cell folder holds the sheet, the result files and, written last, ``cell.hash``: the hash of the sheet and
the engine version. A cell whose hash matches is not run again.
"""

from __future__ import annotations

import hashlib
from dataclasses import dataclass
from pathlib import Path

from tavrin.engine.folder import SHEET_NAME, STATUS_NAME, clear_results, is_fill_result
from tavrin.errors import TavrinError
from tavrin.files import write_atomic, write_bytes_atomic
from tavrin.results.model import FillResults
from tavrin.results.read import read as read_results

HASH_NAME = "cell.hash"
ERROR_NAME = "error.txt"
TABLE_NAME = "table.csv"


# Columns of table.csv, in order; the result columns keep the summary file's own names.
INPUT_COLUMNS = ["tank system", "Tamb [degC]", "Pini [MPa]", "Tcool [degC]", "CHSS [L]", "cell"]
RESULT_COLUMNS = [
    "APRRoptimal [MPa/min]",
    "bound by",
    "t-final [s]",
    "MAT [degC]",
    "Maximum gas temp [degC]",
    "Peak mass flow rate [g/s]",
    "Ending hose press [MPa]",
    "Maximum SOC [-]",
    "APRRstandard [MPa/min]",
    "APRRmfr [MPa/min]",
    "APRRhosepress [MPa/min]",
]
STATUS_COLUMNS = ["status", "message"]
# "status" of a precooling temperature the engine found no ramp rate for (its exit status 4): the cell
# itself finished, and its other precooling temperatures are "ok".
NO_ANSWER = "no answer"
COLUMNS = INPUT_COLUMNS + RESULT_COLUMNS + STATUS_COLUMNS


@dataclass
class Cell:
    name: str  # folder name
    tank_system: str
    ambient: float  # degC
    pressure: float  # MPa
    sweep: list[float]  # precooling temperatures, degC
    chss: float | None = None  # L
    sheet: str = ""  # the sheet text; empty when the cell could not be prepared
    error: str = ""  # why the cell could not be prepared


def cell_hash(sheet: str, version: str) -> str:
    return hashlib.sha256(f"{version}\n{sheet}".encode("utf-8")).hexdigest()


def reused_rows(folder: Path, cell: Cell, version: str) -> list[dict] | None:
    """The rows of a cell finished earlier with these very inputs, or None."""
    try:
        stored = (folder / HASH_NAME).read_text(encoding="utf-8").strip()
    except OSError:
        return None
    if stored != cell_hash(cell.sheet, version):
        return None
    try:
        return cell_rows(cell, folder)
    except TavrinError:
        return None


def cell_rows(cell: Cell, folder: Path) -> list[dict]:
    found = read_results(folder)
    if not isinstance(found, FillResults):
        raise TavrinError(f"{folder}: holds a defueling's results, not a fill's")
    rows = []
    for point in found.points:
        s = point.summary
        row = input_row(cell, point.tcool)
        row["CHSS [L]"] = s["CHSS [L]"]
        for name in RESULT_COLUMNS:
            row[name] = point.bound_by if name == "bound by" else s[name]
        row["status"], row["message"] = "ok", ""
        rows.append(row)
    for tcool, message in found.unanswered:
        row = input_row(cell, tcool)
        row.update({name: float("nan") for name in RESULT_COLUMNS})
        row["bound by"] = ""
        row["status"], row["message"] = NO_ANSWER, message
        rows.append(row)
    return sorted(rows, key=lambda row: row["Tcool [degC]"])


def input_row(cell: Cell, tcool) -> dict:
    return {"tank system": cell.tank_system, "Tamb [degC]": cell.ambient, "Pini [MPa]": cell.pressure,
            "Tcool [degC]": tcool, "CHSS [L]": cell.chss, "cell": cell.name}


def failed_rows(cell: Cell, message: str) -> list[dict]:
    rows = []
    for tcool in cell.sweep or [float("nan")]:
        row = input_row(cell, tcool)
        row.update({name: float("nan") for name in RESULT_COLUMNS})
        row["bound by"] = ""
        row["status"], row["message"] = "failed", message
        rows.append(row)
    return rows


def store_cell(folder: Path, cell: Cell, result: dict) -> list[dict]:
    """Write a finished cell's files whole, read them back, and write its hash last."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / HASH_NAME).unlink(missing_ok=True)
    clear_results(folder, "fill")
    (folder / ERROR_NAME).unlink(missing_ok=True)
    (folder / STATUS_NAME).unlink(missing_ok=True)
    write_atomic(folder / SHEET_NAME, cell.sheet)
    if not result["ok"]:
        write_atomic(folder / ERROR_NAME, result["message"] + "\n")
        return failed_rows(cell, result["message"])
    for name in result["files"]:
        # Only the engine's own result names are written: the names come from another machine.
        if not is_fill_result(name) or "/" in name or name.startswith("."):
            message = f"the worker returned a file that is no fill result: '{name}'"
            write_atomic(folder / ERROR_NAME, message + "\n")
            return failed_rows(cell, message)
    for name, data in result["files"].items():
        write_bytes_atomic(folder / name, data)
    try:
        rows = cell_rows(cell, folder)
    except TavrinError as error:
        write_atomic(folder / ERROR_NAME, str(error) + "\n")
        return failed_rows(cell, str(error))
    write_atomic(folder / HASH_NAME, cell_hash(cell.sheet, result["version"]) + "\n")
    return rows
