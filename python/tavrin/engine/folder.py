"""A run folder: what the front end writes (the run configuration "Inf.txt" and "sheet.csv") and what the
engine writes ("status.txt" and the result files under the engine's own names).
"""

from __future__ import annotations

import os
import re
from pathlib import Path

from tavrin.errors import TavrinError

CONFIG_NAME = "Inf.txt"
SHEET_NAME = "sheet.csv"
STATUS_NAME = "status.txt"
DEFUEL_RESULT_NAME = "defueling_result.csv"
MAX_PATH = 511  # the engines' path limit

# Result files the fill engine writes per sweep point (prefix = the run folder).
FILL_RESULT = re.compile(r"^(__)?(t-final_)?CHSS.*L_Tamb=.*C_Tcool=.*C_Pini=.*MPa\.(csv|dat)$")
# The fill engine's exit status when the sweep finished but some sweep points have no answer: even at
# the ramp-rate floor their fill misses a limit. Such a point writes no result files and one line on
# stderr, "Tprecool -40.0 C, fill run #7: ...", which the front end keeps in UNANSWERED_NAME.
EXIT_UNANSWERED = 4
UNANSWERED_NAME = "unanswered.txt"
UNANSWERED_LINE = re.compile(r"^Tprecool (?P<tcool>-?\d+(?:\.\d+)?) C, ")


def _config_line(path: Path | str, what: str) -> str:
    text = str(path)
    if "\n" in text or "\r" in text or len(text) > MAX_PATH:
        raise TavrinError(f"{text[:80]}...: the {what} path must be one line of at most {MAX_PATH} characters")
    return text


def write_run_config(folder: Path, kind: str, grid_dir: Path) -> Path:
    """The seven lines of the run configuration for a run in ``folder`` (absolute paths)."""
    folder = folder.resolve()
    grids = _config_line(str(grid_dir.resolve()) + os.sep, "grid folder")
    sheet = _config_line(folder / SHEET_NAME, "sheet")
    status = _config_line(folder / STATUS_NAME, "status file")
    prefix = _config_line(str(folder) + os.sep, "result folder")
    if len(prefix) + 80 > MAX_PATH:
        raise TavrinError(f"{folder}: the output folder path is too long for the engine's result names")
    if kind == "fill":
        lines = [grids, sheet, "-", "-", status, prefix, prefix]
    else:
        result = _config_line(folder / DEFUEL_RESULT_NAME, "result")
        lines = [grids, sheet, "unused", result, status, "unused", "unused"]
    path = folder / CONFIG_NAME
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return path


def is_fill_result(name: str) -> bool:
    """A fill result file's name: the engine's own names and the front end's record of unanswered points."""
    return bool(FILL_RESULT.match(name)) or name == UNANSWERED_NAME


def result_files(folder: Path, kind: str) -> list[Path]:
    """Result files of ``kind`` in ``folder`` under the engine's own names (and, for a fill, UNANSWERED_NAME)."""
    if not folder.is_dir():
        return []
    if kind == "fill":
        return sorted(p for p in folder.iterdir() if p.is_file() and is_fill_result(p.name))
    path = folder / DEFUEL_RESULT_NAME
    return [path] if path.is_file() else []


def clear_results(folder: Path, kind: str) -> None:
    for path in result_files(folder, kind):
        path.unlink(missing_ok=True)


def read_status(folder: Path) -> str:
    try:
        return (folder / STATUS_NAME).read_text(errors="replace").strip()
    except OSError:
        return ""
