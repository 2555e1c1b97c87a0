"""Fueling protocol tables: a matrix of fill cases run cell by cell, on a local pool or a Dask cluster.

A matrix file (YAML) names a base fill case and its axes::

    title: 70 MPa fueling table, two tanks
    base: ../fueling_70mpa_2tank/case.yaml        # relative to the matrix file
    axes:
      ambient_temperature: [0 degC, 25 degC, {value: 40 degC, precooling: -40 degC}]
      initial_pressure: [2 MPa, 10 MPa, 20 MPa]
      tank_systems:                               # a list of case files, or name -> variant
        2 x 61 L:                                 # empty: the base case's tanks as they are
        2 x 80 L:
          tanks:
            Tank 1: {volume: 80 L, inner_area: 1.3 m^2}
        other vehicle: {case: ../other/case.yaml}
      precooling: {start: -40 degC, end: -20 degC, step: 10 K}   # or one temperature

Each cell (tank system x ambient temperature x initial pressure) is one run of ``tavrin_optimal`` over the
precooling sweep, in a folder of its own (``Tamb=25C_Pini=2MPa_2_x_61_L``). A cell folder holds the sheet,
the result files and, written last, ``cell.hash``: the hash of the sheet and the engine version. A cell whose
hash matches is not run again, so an interrupted table is finished by running the same command again.

Axis values may carry overrides of their own (``precooling``, ``target_temperature``); a tank system given
as a case file brings its materials, tanks and flow path, while the run conditions, station and stop come
from the base case.
"""

from __future__ import annotations

import copy
import hashlib
import os
import re
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import pandas as pd

from tavrin import schema, units
from tavrin.case import Case, case_from_tree, check_limits, load_case, with_overrides
from tavrin.errors import TavrinError
from tavrin.progress import _duration
from tavrin.sheet import format_rows, sheet_rows, write_atomic
from tavrin.yaml_source import Mapping, Sequence, load_yaml

HASH_NAME = "cell.hash"
ERROR_NAME = "error.txt"
TABLE_NAME = "table.csv"
OVERRIDE_KEYS = ("precooling", "target_temperature")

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


# ---------------------------------------------------------------------------------------------------------
# The matrix file


@dataclass
class AxisValue:
    value: float | None  # degC or MPa; None: the base case's own value
    overrides: dict = field(default_factory=dict)  # key -> (value, matrix line)
    line: int = 0


@dataclass
class TankSystem:
    name: str
    case: Case  # the base case with this system's tanks (run conditions still the base's)
    overrides: dict = field(default_factory=dict)
    line: int = 0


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


@dataclass
class Matrix:
    source: Path
    title: str | None
    base: Case
    cells: list[Cell]
    ambient: list[float]
    pressures: list[float]
    tank_systems: list[str]


_MATRIX_KEYS = ("title", "base", "axes")
_AXIS_KEYS = ("ambient_temperature", "initial_pressure", "tank_systems", "precooling")
_VARIANT_KEYS = ("case", "tanks", "materials") + OVERRIDE_KEYS


def _rules():
    top, _ = schema.case_schema("fill")
    station = top.fields["station"].fields
    return {
        "ambient_temperature": top.fields["ambient_temperature"],
        "initial_pressure": top.fields["initial_state"].fields["pressure"],
        "precooling": station["precooling"].fields,
        "target_temperature": station["limits"].fields["tank_temperature"],
    }


class _MatrixReader:
    def __init__(self, path: Path):
        self.path = path
        self.source = str(path)
        self.checker = schema.Checker(self.source, {})
        self.rules = _rules()

    def fail(self, line: int, key: str, text: str):
        self.checker.fail(line, key, text)

    def mapping(self, value, line: int, key: str, allowed) -> Mapping:
        if not isinstance(value, Mapping):
            self.fail(line, key, f"{schema.shown(value)} must be a mapping of keys ({', '.join(allowed)})")
        for name in value:
            if name not in allowed:
                self.checker._unknown(value, name, list(allowed), key)  # noqa: SLF001
        return value

    def path_value(self, value, line: int, key: str) -> Path:
        if not isinstance(value, str) or not value.strip() or "\n" in value:
            self.fail(line, key, f"{schema.shown(value)} is not a file name; give a case file (YAML), relative to this file")
        path = Path(value)
        if not path.is_absolute():
            path = self.path.parent / path
        if not path.is_file():
            self.fail(line, key, f"'{value}' does not exist (looked for {path})")
        return path

    def precooling(self, value, line: int, key: str) -> tuple[float, float, float]:
        pc = self.rules["precooling"]
        if isinstance(value, Mapping):
            self.mapping(value, line, key, ("start", "end", "step"))
            for name in ("start", "end", "step"):
                if name not in value:
                    self.fail(value.line, key, f"missing key '{name}' ({pc[name].help})")
            start, end, step = (self.checker.check(value[n], pc[n], f"{key}.{n}", value.value_line[n])
                                for n in ("start", "end", "step"))
            if start > end + 0.1:
                self.fail(value.value_line["end"], f"{key}.end", f"{units.format_number(end)} degC is below the start "
                          f"({units.format_number(start)} degC); the sweep runs upward from start to end")
            return (start, end, step)
        if isinstance(value, (str, int, float)) and not isinstance(value, bool):
            t = self.checker.check(value, pc["start"], key, line)
            return (t, t, 1.0)
        self.fail(line, key, f"{schema.shown(value)} must be one temperature ('-40 degC') or a mapping of start, end and step")

    def overrides(self, m: Mapping, key: str) -> dict:
        out = {}
        if "precooling" in m:
            out["precooling"] = (self.precooling(m["precooling"], m.value_line["precooling"], f"{key}.precooling"),
                                 m.key_line["precooling"])
        if "target_temperature" in m:
            out["target_temperature"] = (self.checker.check(m["target_temperature"], self.rules["target_temperature"],
                                                            f"{key}.target_temperature", m.value_line["target_temperature"]),
                                         m.key_line["target_temperature"])
        return out

    def axis(self, axes: Mapping, name: str, unit: str) -> list[AxisValue]:
        if name not in axes:
            return [AxisValue(None)]
        items, key = axes[name], f"axes.{name}"
        if not isinstance(items, Sequence):
            items = Sequence(axes.value_line[name])
            items.append(axes[name])
            items.item_line.append(axes.value_line[name])
        if not items:
            self.fail(axes.value_line[name], key, "has no values; give at least one")
        out, seen = [], {}
        for i, item in enumerate(items):
            line, ikey = items.item_line[i], f"{key}[{i + 1}]"
            overrides = {}
            if isinstance(item, Mapping):
                self.mapping(item, line, ikey, ("value",) + OVERRIDE_KEYS)
                if "value" not in item:
                    self.fail(item.line, ikey, f"missing key 'value' (the {name.replace('_', ' ')})")
                overrides = self.overrides(item, ikey)
                line, item = item.value_line["value"], item["value"]
            value = self.checker.check(item, self.rules[name], ikey, line)
            if value in seen:
                self.fail(line, ikey, f"{units.format_number(value)} {unit} is already on line {seen[value]}; give each value once")
            seen[value] = line
            out.append(AxisValue(value, overrides, line))
        return out

    def tank_systems(self, axes: Mapping, base_tree: Mapping, base: Case) -> list[TankSystem]:
        stem = base.source.parent.name if base.source.stem == "case" else base.source.stem
        if "tank_systems" not in axes:
            return [TankSystem(stem or "tanks", base)]
        value, key = axes["tank_systems"], "axes.tank_systems"
        entries: list[tuple[str, object, int, int]] = []  # name, rule, key line, value line
        if isinstance(value, Sequence):
            for i, item in enumerate(value):
                path = self.path_value(item, value.item_line[i], f"{key}[{i + 1}]")
                name = path.parent.name if path.stem == "case" else path.stem
                entries.append((name, item, value.item_line[i], value.item_line[i]))
        elif isinstance(value, Mapping):
            for name in value:
                name_text = self.checker.check(name, schema.Text(), key, value.key_line[name])
                entries.append((name_text, value[name], value.key_line[name], value.value_line[name]))
        else:
            self.fail(axes.value_line["tank_systems"], key,
                      f"{schema.shown(value)} must be a list of case files or a mapping of names to variants")
        if not entries:
            self.fail(axes.value_line["tank_systems"], key, "has no tank systems; give at least one")
        out = []
        for name, rule, key_line, value_line in entries:
            skey = f"{key}.{name}"
            if rule is None:
                out.append(TankSystem(name, base, {}, key_line))
                continue
            if isinstance(rule, str):
                rule_map = Mapping(value_line)
                rule_map["case"] = rule
                rule_map.key_line["case"] = rule_map.value_line["case"] = value_line
                rule = rule_map
            rule = self.mapping(rule, value_line, skey, _VARIANT_KEYS)
            if "case" in rule and ("tanks" in rule or "materials" in rule):
                self.fail(rule.line, skey, "give either 'case' (a case file) or 'tanks'/'materials' (changes to the base case), not both")
            if "case" in rule:
                other = load_case(self.path_value(rule["case"], rule.value_line["case"], f"{skey}.case"))
                if other.kind != "fill":
                    self.fail(rule.value_line["case"], f"{skey}.case", f"'{rule['case']}' is a {other.kind} case; a table needs fill cases")
                case = copy.deepcopy(base)
                case.materials, case.tanks, case.flow_path = other.materials, other.tanks, other.flow_path
                check_limits(case)
            else:
                case = self.variant(base_tree, rule, skey)
            out.append(TankSystem(name, case, self.overrides(rule, skey), key_line))
        return out

    def variant(self, base_tree: Mapping, rule: Mapping, key: str) -> Case:
        """The base case with some tank entries (and materials) changed: checked like a case file."""
        tree = copy.deepcopy(base_tree)
        if "materials" in rule:
            mats = rule["materials"]
            if not isinstance(mats, Mapping):
                self.fail(rule.value_line["materials"], f"{key}.materials", f"{schema.shown(mats)} must be a mapping of material names to materials")
            for name in mats:
                tree["materials"][name] = mats[name]
                tree["materials"].key_line[name] = mats.key_line[name]
                tree["materials"].value_line[name] = mats.value_line[name]
        if "tanks" in rule:
            tanks = rule["tanks"]
            if not isinstance(tanks, Mapping):
                self.fail(rule.value_line["tanks"], f"{key}.tanks", f"{schema.shown(tanks)} must be a mapping of tank names to changed keys")
            for name in tanks:
                if name not in tree["tanks"]:
                    self.fail(tanks.key_line[name], f"{key}.tanks.{name}",
                              f"not a tank of the base case (tanks: {', '.join(map(str, tree['tanks']))})")
                change, target = tanks[name], tree["tanks"][name]
                if not isinstance(change, Mapping):
                    self.fail(tanks.value_line[name], f"{key}.tanks.{name}", f"{schema.shown(change)} must be a mapping of the keys to change")
                for k in change:
                    target[k] = change[k]
                    target.key_line[k] = change.key_line[k]
                    target.value_line[k] = change.value_line[k]
        # Changed values carry this file's lines, so a fault in them is reported here.
        case = case_from_tree(tree, self.source)
        return case


def load_matrix(path: str | Path) -> Matrix:
    """Read and check a matrix file; any fault is one TavrinError naming file, line, key and value."""
    path = Path(path)
    if not path.is_file():
        raise TavrinError(f"{path}: the matrix file does not exist")
    tree = load_yaml(path)
    reader = _MatrixReader(path)
    if not isinstance(tree, Mapping):
        raise TavrinError(f"{path}:1: the matrix file must be a mapping of keys ({', '.join(_MATRIX_KEYS)})")
    reader.mapping(tree, tree.line, "", _MATRIX_KEYS)
    if "base" not in tree:
        reader.fail(tree.line, "matrix", "missing key 'base' (the fill case file the table varies)")
    base_path = reader.path_value(tree["base"], tree.value_line["base"], "base")
    base_tree = load_yaml(base_path)
    base = case_from_tree(base_tree, str(base_path))
    if base.kind != "fill":
        reader.fail(tree.value_line["base"], "base", f"'{tree['base']}' is a {base.kind} case; a table needs a fill case")
    title = reader.checker.check(tree["title"], schema.Text(free=True), "title", tree.value_line["title"]) if "title" in tree else None
    axes = tree.get("axes", Mapping(tree.line))
    reader.mapping(axes, tree.value_line.get("axes", tree.line), "axes", _AXIS_KEYS)
    sweep = None
    if "precooling" in axes:
        sweep = reader.precooling(axes["precooling"], axes.value_line["precooling"], "axes.precooling")
    ambient = reader.axis(axes, "ambient_temperature", "degC")
    pressures = reader.axis(axes, "initial_pressure", "MPa")
    systems = reader.tank_systems(axes, base_tree, base)

    # One axis per override key: two axes overriding the same key would leave the cell undecided.
    owners: dict[str, str] = {}
    for axis_name, values in (("ambient_temperature", ambient), ("initial_pressure", pressures),
                              ("tank_systems", systems)):
        for v in values:
            for k, (_, line) in v.overrides.items():
                if owners.setdefault(k, axis_name) != axis_name:
                    reader.fail(line, f"axes.{axis_name}", f"'{k}' is already set per value of axes.{owners[k]}; "
                                "set an override on one axis only")

    names: dict[str, str] = {}
    for ts in systems:
        folder_name = _safe_name(ts.name)
        if folder_name in names:
            reader.fail(ts.line, "axes.tank_systems", f"'{ts.name}' and '{names[folder_name]}' give the same folder "
                        f"name '{folder_name}'; name the tank systems apart")
        names[folder_name] = ts.name

    cells = [_prepare(ts, amb, pini, sweep) for ts in systems for amb in ambient for pini in pressures]
    return Matrix(path, title, base, cells, list(dict.fromkeys(c.ambient for c in cells)),
                  list(dict.fromkeys(c.pressure for c in cells)), [ts.name for ts in systems])


def _safe_name(name: str) -> str:
    return re.sub(r"[^A-Za-z0-9.+=-]+", "_", name).strip("_.") or "tanks"


def _prepare(ts: TankSystem, amb: AxisValue, pini: AxisValue, sweep) -> Cell:
    case = ts.case
    fill = case.fill
    ambient = amb.value if amb.value is not None else case.ambient_temperature
    pressure = pini.value if pini.value is not None else fill.initial_pressure
    name = f"Tamb={units.format_number(ambient)}C_Pini={units.format_number(pressure)}MPa_{_safe_name(ts.name)}"
    overrides = {}
    for v in (ts, amb, pini):
        overrides.update({k: value for k, (value, _) in v.overrides.items()})
    precooling = overrides.get("precooling", sweep)
    cell = Cell(name, ts.name, ambient, pressure, [])
    try:
        cell_case = with_overrides(case, ambient_temperature=amb.value, initial_pressure=pini.value,
                                   precooling=precooling, target_temperature=overrides.get("target_temperature"))
        cell.sweep = cell_case.fill.sweep
        cell.chss = 1000.0 * sum(t.volume for t in cell_case.tanks.values())
        if not cell_case.fill.initial_pressure < cell_case.fill.nominal_end_pressure:
            # t-final is counted from the initial to the nominal end pressure: a fill that starts at or
            # above it has no meaningful fill time.
            raise TavrinError(f"initial pressure {units.format_number(cell_case.fill.initial_pressure)} MPa is not below "
                              f"the nominal end pressure {units.format_number(cell_case.fill.nominal_end_pressure)} MPa")
        cell.sheet = format_rows(sheet_rows(cell_case))
    except TavrinError as error:
        cell.error = str(error)
    return cell


def cell_hash(sheet: str, version: str) -> str:
    return hashlib.sha256(f"{version}\n{sheet}".encode("utf-8")).hexdigest()


# ---------------------------------------------------------------------------------------------------------
# Cell folders


def _write_bytes_atomic(path: Path, data: bytes) -> None:
    tmp = path.with_name(f".{path.name}.part")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _done_rows(folder: Path, cell: Cell, version: str) -> list[dict] | None:
    """The rows of a cell finished earlier with these very inputs, or None."""
    try:
        stored = (folder / HASH_NAME).read_text(encoding="utf-8").strip()
    except OSError:
        return None
    if stored != cell_hash(cell.sheet, version):
        return None
    try:
        return _rows(cell, folder)
    except TavrinError:
        return None


def _rows(cell: Cell, folder: Path) -> list[dict]:
    from tavrin import results

    found = results.read(folder)
    rows = []
    for point in found.points:
        s = point.summary
        row = _input_row(cell, point.tcool)
        row["CHSS [L]"] = s["CHSS [L]"]
        for name in RESULT_COLUMNS:
            row[name] = point.bound_by if name == "bound by" else s[name]
        row["status"], row["message"] = "ok", ""
        rows.append(row)
    for tcool, message in found.unanswered:
        row = _input_row(cell, tcool)
        row.update({name: float("nan") for name in RESULT_COLUMNS})
        row["bound by"] = ""
        row["status"], row["message"] = NO_ANSWER, message
        rows.append(row)
    return sorted(rows, key=lambda row: row["Tcool [degC]"])


def _input_row(cell: Cell, tcool) -> dict:
    return {"tank system": cell.tank_system, "Tamb [degC]": cell.ambient, "Pini [MPa]": cell.pressure,
            "Tcool [degC]": tcool, "CHSS [L]": cell.chss, "cell": cell.name}


def _failed_rows(cell: Cell, message: str) -> list[dict]:
    rows = []
    for tcool in cell.sweep or [float("nan")]:
        row = _input_row(cell, tcool)
        row.update({name: float("nan") for name in RESULT_COLUMNS})
        row["bound by"] = ""
        row["status"], row["message"] = "failed", message
        rows.append(row)
    return rows


def _store(folder: Path, cell: Cell, result: dict) -> list[dict]:
    """Write a finished cell's files whole, read them back, and write its hash last."""
    from tavrin import engine

    folder.mkdir(parents=True, exist_ok=True)
    (folder / HASH_NAME).unlink(missing_ok=True)
    engine.clear_results(folder, "fill")
    (folder / ERROR_NAME).unlink(missing_ok=True)
    (folder / engine.STATUS_NAME).unlink(missing_ok=True)
    write_atomic(folder / engine.SHEET_NAME, cell.sheet)
    if not result["ok"]:
        write_atomic(folder / ERROR_NAME, result["message"] + "\n")
        return _failed_rows(cell, result["message"])
    for name in result["files"]:
        # Only the engine's own result names are written: the names come from another machine.
        if not engine.is_fill_result(name) or "/" in name or name.startswith("."):
            message = f"the worker returned a file that is no fill result: '{name}'"
            write_atomic(folder / ERROR_NAME, message + "\n")
            return _failed_rows(cell, message)
    for name, data in result["files"].items():
        _write_bytes_atomic(folder / name, data)
    try:
        rows = _rows(cell, folder)
    except TavrinError as error:
        write_atomic(folder / ERROR_NAME, str(error) + "\n")
        return _failed_rows(cell, str(error))
    write_atomic(folder / HASH_NAME, cell_hash(cell.sheet, result["version"]) + "\n")
    return rows


# ---------------------------------------------------------------------------------------------------------
# Runners: where the cells run


# Starts of a cell in the local pool before it counts as failed when its pool process is lost (Dask's
# distributed.scheduler.allowed-failures is 3 as well).
LOCAL_TRIES = 3


class _LocalRunner:
    """A process pool on this machine, one engine per process."""

    def __init__(self, workers: int | None):
        self.workers = max(1, workers or os.cpu_count() or 1)

    def version(self) -> str:
        from tavrin.cell_run import engine_version

        return engine_version()

    def where(self) -> str:
        return f"{self.workers} local process{'es' if self.workers != 1 else ''}"

    def run(self, jobs: list, done) -> None:
        """Run ``jobs`` (cell, sheet) and call ``done(cell, result)`` in this process as each ends."""
        import concurrent.futures as cf
        import multiprocessing

        from tavrin.cell_run import run_cell

        pending = list(jobs)
        tries: dict[str, int] = {}
        while pending:
            pool = cf.ProcessPoolExecutor(self.workers, mp_context=multiprocessing.get_context("fork"),
                                          initializer=_ignore_interrupt)
            running: dict = {}
            try:
                queue = list(pending)
                pending = []
                while queue or running:
                    while queue and len(running) < self.workers:
                        cell, sheet = queue.pop(0)
                        running[pool.submit(run_cell, sheet)] = (cell, sheet)
                    finished, _ = cf.wait(running, return_when=cf.FIRST_COMPLETED)
                    for future in finished:
                        result = future.result()  # a lost pool process raises here, its cell still listed
                        cell, sheet = running.pop(future)
                        done(cell, result)
            except cf.process.BrokenProcessPool:
                # A pool process died (killed, out of memory) and the pool ended the others: the cells that
                # were running are tried again in a new pool, up to LOCAL_TRIES times; the queued ones had
                # not started.
                for future, (cell, sheet) in list(running.items()):
                    if future.done() and not future.cancelled() and future.exception() is None:
                        done(cell, future.result())
                        continue
                    tries[cell.name] = tries.get(cell.name, 0) + 1
                    if tries[cell.name] >= LOCAL_TRIES:
                        done(cell, {"ok": False, "files": {}, "version": "", "seconds": 0.0,
                                    "message": f"the pool process running this cell was lost {LOCAL_TRIES} times "
                                               "(killed, or out of memory)"})
                    else:
                        pending.append((cell, sheet))
                pending.extend(queue)
                pool.shutdown(wait=True, cancel_futures=True)
            except BaseException:
                _stop_pool(pool)
                raise
            else:
                pool.shutdown(wait=True)


def _ignore_interrupt() -> None:
    # Ctrl-C goes to the whole process group; the table run stops the pool itself (SIGTERM, which
    # the engine runner turns into a clean stop of the engine).
    import signal

    signal.signal(signal.SIGINT, signal.SIG_IGN)


def _stop_pool(pool) -> None:
    processes = list(getattr(pool, "_processes", {}).values())
    pool.shutdown(wait=False, cancel_futures=True)
    for process in processes:
        if process.is_alive():
            process.terminate()
    for process in processes:
        process.join(timeout=10)


class _DaskRunner:
    """An existing Dask distributed cluster: each worker runs its own engine and returns the files."""

    def __init__(self, address: str, workers: int | None):
        try:
            from distributed import Client
        except ImportError as error:
            raise TavrinError(f"--scheduler needs Dask distributed (Debian package python3-distributed): {error}") from error
        if not re.match(r"^(tcp|tls|inproc|ucx)://\S+$", address):
            raise TavrinError(f"--scheduler: '{address}' is not a scheduler address; write it like tcp://HOST:8786")
        self.address = address
        self.limit = workers
        try:
            self.client = Client(address, timeout=30, set_as_default=False)
        except (OSError, TimeoutError) as error:
            raise TavrinError(f"the Dask scheduler at {address} cannot be reached ({error})") from error

    def close(self) -> None:
        self.client.close()

    def version(self) -> str:
        try:
            versions = self.client.run(_worker_version)
        except Exception as error:  # a worker without Tavrin or without engines
            raise TavrinError(f"a worker of {self.address} cannot run the engine: {error}") from error
        if not versions:
            raise TavrinError(f"the Dask cluster at {self.address} has no workers")
        found = set(versions.values())
        if len(found) > 1:
            listed = ", ".join(f"{w}: {v}" for w, v in sorted(versions.items()))
            raise TavrinError(f"the workers of {self.address} run different engine versions ({listed}); "
                              "install the same Tavrin on every worker")
        return found.pop()

    def where(self) -> str:
        n = len(self.client.scheduler_info().get("workers", {}))
        return f"{n} Dask worker{'s' if n != 1 else ''} at {self.address}"

    def run(self, jobs: list, done) -> None:
        from distributed import as_completed

        from tavrin.cell_run import run_cell

        queue = list(jobs)
        limit = self.limit or len(queue)
        futures: dict = {}

        def submit():
            cell, sheet = queue.pop(0)
            future = self.client.submit(run_cell, sheet, pure=False, key=f"tavrin-cell-{cell.name}-{os.urandom(4).hex()}")
            futures[future.key] = cell
            return future

        pool = as_completed([submit() for _ in range(min(limit, len(queue)))], loop=self.client.loop)
        try:
            for future in pool:
                cell = futures.pop(future.key)
                try:
                    result = future.result()
                except Exception as error:  # a lost worker (KilledWorker) or a failure outside the engine
                    name = type(error).__name__
                    text = str(error) or name
                    result = {"ok": False, "files": {}, "version": "", "seconds": 0.0,
                              "message": f"the cell did not finish on the cluster ({name}: {text})"}
                done(cell, result)
                if queue:
                    pool.add(submit())
        except BaseException:
            live = [f for f in list(pool.futures) if f.key in futures]
            if live:
                self.client.cancel(live)
            raise


def _worker_version() -> str:
    from tavrin.cell_run import engine_version

    return engine_version()


# ---------------------------------------------------------------------------------------------------------
# Progress over cells


class CellProgress:
    """A bar over the cells with the time left on a terminal; one line per finished cell otherwise."""

    def __init__(self, total: int, to_run: int, stream=None, tty: bool | None = None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty() if tty is None else tty
        self.total, self.to_run = total, to_run
        self.ran = 0
        self.failed = 0
        self.started = time.monotonic()
        self.width = 0

    def left(self) -> str:
        if not self.ran:
            return "estimating time left"
        remaining = self.to_run - self.ran
        if remaining <= 0:
            return "done"
        elapsed = time.monotonic() - self.started
        return f"about {_duration(elapsed / self.ran * remaining)} left"

    def start(self, reused: int) -> None:
        if reused:
            print(f"{reused} of {self.total} cells done earlier with the same inputs: not run again",
                  file=self.stream, flush=True)
        self.draw()

    def cell_done(self, cell: Cell, result: dict) -> None:
        self.ran += 1
        if not result["ok"]:
            self.failed += 1
        if self.tty:
            self.draw()
        else:
            state = f"done in {_duration(result.get('seconds', 0.0))}" if result["ok"] else f"FAILED: {result['message']}"
            if result["ok"] and result.get("unanswered"):
                n = result["unanswered"]
                state += f", {n} precooling temperature{'s' if n != 1 else ''} without an answer"
            print(f"cell {self.ran} of {self.to_run} {cell.name}: {state}; {self.left()}", file=self.stream, flush=True)

    def draw(self) -> None:
        if not self.tty or not self.to_run:
            return
        width = 24
        filled = int(width * self.ran / self.to_run)
        failed = f", {self.failed} failed" if self.failed else ""
        text = f"[{'#' * filled}{'-' * (width - filled)}] cells {self.ran}/{self.to_run}{failed}, {self.left()}"
        self.stream.write("\r" + text.ljust(self.width))
        self.width = len(text)
        self.stream.flush()

    def close(self) -> None:
        if self.tty and self.to_run:
            self.stream.write("\n")
            self.stream.flush()


# ---------------------------------------------------------------------------------------------------------
# The table


@dataclass
class TableRun:
    table: pd.DataFrame
    folder: Path
    cells: int
    ran: int
    reused: int
    failed: dict  # cell name -> message
    seconds: float
    where: str
    # Finished cells with precooling temperatures without an answer: cell name -> [(Tcool, message)].
    unanswered: dict = field(default_factory=dict)


def default_out_dir(matrix_path: Path) -> Path:
    matrix_path = Path(matrix_path)
    stem = matrix_path.parent.name if matrix_path.stem == "matrix" and matrix_path.parent.name else matrix_path.stem
    return Path("results") / stem


def run_table(matrix_path, out_dir=None, *, scheduler: str | None = None, workers: int | None = None,
              stream=None, report: bool = True, tls_ca_file=None, tls_cert=None, tls_key=None) -> TableRun:
    """Run the matrix's cells that are not done yet, then write table.csv and the report page."""
    started = time.monotonic()
    if workers is not None and workers < 1:
        raise TavrinError(f"--workers: {workers} is not a number of processes; give 1 or more")
    matrix = load_matrix(matrix_path)
    folder = Path(out_dir) if out_dir else default_out_dir(matrix.source)
    try:
        folder.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        raise TavrinError(f"{folder}: the table folder cannot be created ({error.strerror})") from error
    if scheduler:
        from tavrin.cluster import DaskRunner

        runner = DaskRunner(scheduler, workers, tls_ca_file=tls_ca_file, tls_cert=tls_cert, tls_key=tls_key,
                            stream=stream)
    else:
        runner = _LocalRunner(workers)
    try:
        version = runner.version()
        rows: dict[str, list[dict]] = {}
        failed: dict[str, str] = {}
        jobs = []
        for cell in matrix.cells:
            if cell.error:
                rows[cell.name] = _failed_rows(cell, cell.error)
                failed[cell.name] = cell.error
                continue
            done_rows = _done_rows(folder / cell.name, cell, version)
            if done_rows is not None:
                rows[cell.name] = done_rows
            else:
                jobs.append((cell, cell.sheet))
        reused = len(rows) - len(failed)
        progress = CellProgress(len(matrix.cells), len(jobs), stream)
        progress.start(reused)

        def done(cell: Cell, result: dict) -> None:
            try:
                rows[cell.name] = _store(folder / cell.name, cell, result)
            except OSError as error:
                raise TavrinError(f"{folder / cell.name}: the cell's results cannot be written ({error})") from error
            first = rows[cell.name][0]
            if first["status"] == "failed":
                failed[cell.name] = first["message"]
            elif cell.name in failed:
                del failed[cell.name]
            progress.cell_done(cell, {**result, "ok": first["status"] != "failed", "message": first["message"],
                                      "unanswered": sum(r["status"] == NO_ANSWER for r in rows[cell.name])})

        try:
            if jobs:
                runner.run(jobs, done)
        finally:
            progress.close()
        where = runner.where()
    finally:
        if scheduler:
            runner.close()
    failed = {cell.name: failed[cell.name] for cell in matrix.cells if cell.name in failed}
    unanswered = {cell.name: [(r["Tcool [degC]"], r["message"]) for r in rows[cell.name] if r["status"] == NO_ANSWER]
                  for cell in matrix.cells}
    unanswered = {name: points for name, points in unanswered.items() if points}
    table = pd.DataFrame([r for cell in matrix.cells for r in rows[cell.name]], columns=COLUMNS)
    write_atomic(folder / TABLE_NAME, table.to_csv(index=False))
    if report:
        from tavrin.table_report import write_table_report

        write_table_report(matrix, table, folder)
    return TableRun(table, folder, len(matrix.cells), len(jobs), reused, failed, time.monotonic() - started, where,
                    unanswered)


def table(matrix_path, out_dir=None, scheduler: str | None = None, workers: int | None = None) -> pd.DataFrame:
    """Run a matrix file into ``out_dir`` (default results/<matrix name>) and return the table."""
    return run_table(matrix_path, out_dir, scheduler=scheduler, workers=workers).table


