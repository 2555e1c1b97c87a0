"""The workspace of the app: one folder holding case files, station logs and results folders.

Every path that comes from a request goes through ``Workspace.path``: relative, no ``..``, and after
resolving symbolic links still inside the workspace. The runs are found by their files, as the result
readers know them.
"""

from __future__ import annotations

import os
import shutil
from pathlib import Path, PurePosixPath

from tavrin.errors import TavrinError

RESULTS = "results"
LOGS = "logs"
CASE_SUFFIXES = (".yaml", ".yml")
LOG_SUFFIXES = (".csv", ".txt")
MAX_DEPTH = 5  # folders below results/ searched for runs
MAX_ROWS = 1500  # rows of a time series sent for an overlay (evenly thinned, last row kept)
HERE = Path(__file__).resolve().parent
TEMPLATES = HERE / "case_templates"


class PathRefused(TavrinError):
    """A path outside the workspace, or not of the kind asked for."""


def examples_dir() -> Path | None:
    """The bundled examples: the source tree's examples/ (running from a checkout), or
    <prefix>/share/tavrin/examples beside an installed package."""
    places = [HERE.parents[2] / "examples"]  # <root>/python/tavrin/app
    if len(HERE.parents) > 4:  # <prefix>/lib/python3.N/dist-packages/tavrin/app
        places.append(HERE.parents[4] / "share" / "tavrin" / "examples")
    for place in places:
        if place.is_dir():
            return place
    return None


class Workspace:
    def __init__(self, root: str | Path):
        self.root = Path(root).resolve()
        if not self.root.is_dir():
            raise TavrinError(f"{root}: the workspace is not a folder")
        self._summaries: dict = {}

    # --- paths -------------------------------------------------------------------------------------------

    def path(self, rel: object, *, must_exist: bool = False, suffixes: tuple = ()) -> Path:
        """The absolute path of ``rel`` (as a request gives it: anything but text is refused) inside the
        workspace; PathRefused otherwise."""
        if not isinstance(rel, str) or not rel.strip():
            raise PathRefused("no file name given")
        if "\0" in rel or "\\" in rel:
            raise PathRefused(f"'{rel}': a file name in the workspace has no NUL or backslash")
        pure = PurePosixPath(rel)
        if pure.is_absolute() or rel.startswith("~"):
            raise PathRefused(f"'{rel}': an absolute path; give a path inside the workspace")
        if ".." in pure.parts:
            raise PathRefused(f"'{rel}': '..' leaves the workspace; give a path inside it")
        full = (self.root / pure).resolve()
        if full != self.root and self.root not in full.parents:
            raise PathRefused(f"'{rel}': leads out of the workspace (through a symbolic link)")
        if suffixes and full.suffix.lower() not in suffixes:
            raise PathRefused(f"'{rel}': not a {' or '.join(suffixes)} file")
        if must_exist and not full.exists():
            raise PathRefused(f"'{rel}': no such file in the workspace")
        return full

    def rel(self, path: Path) -> str:
        return Path(path).resolve().relative_to(self.root).as_posix()

    # --- case files, examples, templates -------------------------------------------------------------------

    def case_files(self) -> list[dict]:
        """Case and matrix files in the workspace (results folders left out), with their kind."""
        out = []
        for folder, dirs, files in os.walk(self.root):
            here = Path(folder)
            depth = len(here.relative_to(self.root).parts)
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (depth == 0 and d in (RESULTS, LOGS))
                             and depth < 3)
            for name in sorted(files):
                if name.lower().endswith(CASE_SUFFIXES):
                    kind = file_kind(here / name)
                    if kind:
                        out.append({"path": self.rel(here / name), "kind": kind})
        return out

    def copy_example(self, name: str) -> Path:
        """Copy the example folder ``name`` (and the examples a matrix's base points to) into the workspace,
        unless a folder of that name is there already; returns its case or matrix file."""
        examples = examples_dir()
        names = {p.name for p in examples.iterdir() if p.is_dir()} if examples else set()
        if examples is None or name not in names:
            raise PathRefused(f"'{name}': no such example")
        target = self.path(name)
        if not target.exists():
            shutil.copytree(examples / name, target, symlinks=False)
        for file in ("case.yaml", "matrix.yaml"):
            if (target / file).is_file():
                if file == "matrix.yaml":
                    self._copy_base(examples, target / file)
                return target / file
        raise PathRefused(f"'{name}': the example has no case file to open")

    def _copy_base(self, examples: Path, matrix: Path) -> None:
        import yaml

        try:
            base = yaml.safe_load(matrix.read_text(encoding="utf-8")).get("base", "")
        except (yaml.YAMLError, AttributeError, OSError):
            return
        parts = PurePosixPath(str(base)).parts
        if len(parts) == 3 and parts[0] == ".." and (examples / parts[1]).is_dir():
            target = self.path(parts[1])
            if not target.exists():
                shutil.copytree(examples / parts[1], target, symlinks=False)

    # --- runs ----------------------------------------------------------------------------------------------

    def runs(self) -> list[dict]:
        """Every results folder under results/: kind, key results, report and validation pages."""
        base = self.root / RESULTS
        out: list[dict] = []
        if not base.is_dir():
            return out
        for folder, dirs, files in os.walk(base):
            here = Path(folder)
            depth = len(here.relative_to(base).parts)
            dirs[:] = sorted(d for d in dirs if not d.startswith(".")) if depth < MAX_DEPTH else []
            kind = folder_kind(here, files)
            if kind == "table":
                dirs[:] = []  # the cells are the table's own
            if kind is None and "validation.html" not in files:
                continue
            entry: dict = {"path": self.rel(here), "kind": kind or "validation", "modified": _modified(here, files)}
            for page, key in (("report.html", "report"), ("table.html", "report"), ("validation.html", "validation")):
                if page in files:
                    entry[key] = self.rel(here / page)
            entry.update(self._summary(here, kind, files))
            out.append(entry)
        out.sort(key=lambda e: e["modified"], reverse=True)
        return out

    def _summary(self, folder: Path, kind: str | None, files: list[str]) -> dict:
        key = (str(folder), tuple(sorted((f, _mtime(folder / f)) for f in files)))
        if key not in self._summaries:
            try:
                self._summaries[key] = run_summary(folder, kind)
            except (TavrinError, OSError, ValueError, KeyError) as error:
                self._summaries[key] = {"problem": str(error)}
        return self._summaries[key]


def file_kind(path: Path) -> str | None:
    """'fill', 'defuel' or 'table' (a matrix) from the top keys of a YAML file; None for other files."""
    try:
        head = path.read_text(encoding="utf-8", errors="replace")[:20000]
    except OSError:
        return None
    import re

    if re.search(r"^axes\s*:", head, re.M) and re.search(r"^base\s*:", head, re.M):
        return "table"
    m = re.search(r"^kind\s*:\s*['\"]?(fill|defuel)\b", head, re.M)
    return m.group(1) if m else None


def folder_kind(folder: Path, files: list[str]) -> str | None:
    from tavrin.engine.folder import DEFUEL_RESULT_NAME, is_fill_result
    from tavrin.results.replay import RESULT

    if "table.csv" in files:
        return "table"
    if any(RESULT.match(f) for f in files):
        return "replay"
    if any(is_fill_result(f) for f in files):
        return "fill"
    if DEFUEL_RESULT_NAME in files:
        return "defuel"
    return None


def _mtime(path: Path) -> float:
    try:
        return path.stat().st_mtime
    except OSError:
        return 0.0


def _modified(folder: Path, files: list[str]) -> float:
    return max([_mtime(folder / f) for f in files] or [_mtime(folder)])


def _round(value, digits=3):
    try:
        value = float(value)
    except (TypeError, ValueError):
        return None
    return None if value != value else round(value, digits)


def run_summary(folder: Path, kind: str | None) -> dict:
    """The key results of a run folder, for the list of runs."""
    from tavrin import results
    from tavrin.results import replay

    if kind in ("fill", "defuel"):
        res = results.read(folder)
        if isinstance(res, results.FillResults):
            table = res.summary_table()
            points = []
            for _, row in table.iterrows():
                points.append({"tcool": _round(row["Tcool [degC]"], 1),
                               "aprr": _round(row.get("APRRoptimal [MPa/min]")),
                               "bound_by": row["bound by"], "t_final": _round(row.get("t-final [s]"), 1)})
            ambient = _round(res.points[0].series["Ambient temp [degC]"].iloc[0], 2) if res.points else None
            return {"points": points, "ambient": ambient, "tanks": res.tanks}
        series = res.series
        last = series.iloc[-1]
        ends = {n: _round(last[f"Vehicle tank #{n} gas press [MPa]"]) for n in res.tanks
                if f"Vehicle tank #{n} gas press [MPa]" in series.columns}
        return {"end_time": _round(last["Time [s]"], 1), "end_pressures": ends, "tanks": res.tanks,
                "ambient": (_round(series["Ambient temp [degC]"].iloc[0], 2)
                            if "Ambient temp [degC]" in series else None)}
    if kind == "replay":
        import pandas as pd

        found = {p.name.split("CHSS")[0]: p for p in replay.result_files(folder)}
        summary = replay.read_summary(found["replay_"]) if "replay_" in found else {}
        first = pd.read_csv(found[""], nrows=1) if "" in found else None
        ambient = (_round(first["Ambient temp [degC]"].iloc[0], 2)
                   if first is not None and "Ambient temp [degC]" in first and len(first) else None)
        return {"ended_by": summary.get("Ended by"), "end_time": _round(summary.get("End time [s]"), 1),
                "peak_flow": _round(summary.get("Peak mass flow rate [g/s]"), 2), "ambient": ambient}
    if kind == "table":
        import pandas as pd

        table = pd.read_csv(folder / "table.csv")
        status = table["status"].value_counts().to_dict() if "status" in table else {}
        return {"rows": len(table), "status": {str(k): int(v) for k, v in status.items()}}
    return {}


def run_series(folder: Path, kind: str, tcool: float | None = None) -> dict:
    """A run's time series for an overlay: columns, and the rows thinned to at most MAX_ROWS."""
    from tavrin import results
    from tavrin.results import replay

    points = []
    if kind == "replay":
        import pandas as pd

        found = {p.name.split("CHSS")[0]: p for p in replay.result_files(folder)}
        if "" not in found:
            raise TavrinError(f"{folder.name}: the replay left no time series")
        series = pd.read_csv(found[""])
    else:
        res = results.read(folder)
        if isinstance(res, results.FillResults):
            if not res.points:
                raise TavrinError(f"{folder.name}: no sweep point has an answer, so there is no time series")
            points = [p.tcool for p in res.points]
            chosen = next((p for p in res.points if tcool is not None and abs(p.tcool - tcool) < 0.05), res.points[0])
            series, tcool = chosen.series, chosen.tcool
        else:
            series = res.series
    n = len(series)
    if n > MAX_ROWS:
        step = (n - 1) / (MAX_ROWS - 1)
        rows = sorted({round(i * step) for i in range(MAX_ROWS)} | {n - 1})
        series = series.iloc[rows]
    columns = [str(c) for c in series.columns]
    data = {str(c): [None if v != v else float(v) for v in series[c].to_numpy(dtype=float)] for c in series.columns}
    return {"columns": columns, "data": data, "points": points, "tcool": tcool}
