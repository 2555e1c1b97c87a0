"""The matrix file of a fueling table: a base fill case and its axes, read, checked and prepared as cells.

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
import re
from dataclasses import dataclass, field
from pathlib import Path

from tavrin import units
from tavrin.case.load import case_from_tree, check_limits, load_case, with_overrides
from tavrin.case.model import Case
from tavrin.case.rules import Checker
from tavrin.case.schema import matrix_schema
from tavrin.case.yaml_source import Mapping, Sequence, load_yaml
from tavrin.errors import TavrinError
from tavrin.sheet.write import format_rows, sheet_rows
from tavrin.table.cells import Cell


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
class Matrix:
    source: Path
    title: str | None
    base: Case
    cells: list[Cell]
    ambient: list[float]
    pressures: list[float]
    tank_systems: list[str]


def load_matrix(path: str | Path) -> Matrix:
    """Read and check a matrix file; any fault is one TavrinError naming file, line, key and value."""
    path = Path(path)
    if not path.is_file():
        raise TavrinError(f"{path}: the matrix file does not exist")
    tree = load_yaml(path)
    if not isinstance(tree, Mapping):
        raise TavrinError(f"{path}:1: the matrix file must be a mapping of keys (title, base, axes)")
    checker = Checker(str(path), {}, root="matrix")
    matrix = checker.check(tree, matrix_schema(), "", tree.line)
    base_tree = load_yaml(matrix["base"])
    base = case_from_tree(base_tree, str(matrix["base"]))
    if base.kind != "fill":
        checker.fail(tree.value_line["base"], "base",
                     f"'{tree['base']}' is a {base.kind} case; a table needs a fill case")
    axes = matrix.get("axes") or Mapping(tree.line)
    sweep = _sweep(checker, axes, "precooling", "axes.precooling") if "precooling" in axes else None
    ambient = _axis(checker, axes, "ambient_temperature", "degC")
    pressures = _axis(checker, axes, "initial_pressure", "MPa")
    systems = _tank_systems(checker, axes, base_tree, base, matrix["base"])

    # One axis per override key: two axes overriding the same key would leave the cell undecided.
    owners: dict[str, str] = {}
    axis_values: list[tuple[str, list[AxisValue] | list[TankSystem]]] = [
        ("ambient_temperature", ambient), ("initial_pressure", pressures), ("tank_systems", systems)]
    for axis_name, values in axis_values:
        for v in values:
            for k, (_, line) in v.overrides.items():
                if owners.setdefault(k, axis_name) != axis_name:
                    checker.fail(line, f"axes.{axis_name}", f"'{k}' is already set per value of axes.{owners[k]}; "
                                 "set an override on one axis only")

    names: dict[str, str] = {}
    for ts in systems:
        folder_name = safe_name(ts.name)
        if folder_name in names:
            checker.fail(ts.line, "axes.tank_systems", f"'{ts.name}' and '{names[folder_name]}' give the same folder "
                         f"name '{folder_name}'; name the tank systems apart")
        names[folder_name] = ts.name

    cells = [prepare_cell(ts, amb, pini, sweep) for ts in systems for amb in ambient for pini in pressures]
    return Matrix(path, matrix.get("title"), base, cells, list(dict.fromkeys(c.ambient for c in cells)),
                  list(dict.fromkeys(c.pressure for c in cells)), [ts.name for ts in systems])


def _sweep(checker: Checker, m: Mapping, name: str, key: str) -> tuple[float, float, float]:
    """A checked precooling override: one temperature, or start, end and step running upward."""
    value = m[name]
    if not isinstance(value, Mapping):
        return (value, value, 1.0)
    start, end, step = value["start"], value["end"], value["step"]
    if start > end + 0.1:
        checker.fail(value.value_line["end"], f"{key}.end", f"{units.format_number(end)} degC is below the start "
                     f"({units.format_number(start)} degC); the sweep runs upward from start to end")
    return (start, end, step)


def _overrides(checker: Checker, m: Mapping, key: str) -> dict:
    """The overrides of an axis value or a tank system: key -> (value, line of the key)."""
    out = {}
    if "precooling" in m:
        out["precooling"] = (_sweep(checker, m, "precooling", f"{key}.precooling"), m.key_line["precooling"])
    if "target_temperature" in m:
        out["target_temperature"] = (m["target_temperature"], m.key_line["target_temperature"])
    return out


def _axis(checker: Checker, axes: Mapping, name: str, unit: str) -> list[AxisValue]:
    if name not in axes:
        return [AxisValue(None)]
    items = axes[name]
    out: list[AxisValue] = []
    seen: dict[float, int] = {}
    for i, item in enumerate(items):
        line, ikey = items.item_line[i], f"axes.{name}[{i + 1}]"
        overrides = {}
        if isinstance(item, Mapping):
            overrides = _overrides(checker, item, ikey)
            line, item = item.value_line["value"], item["value"]
        if item in seen:
            checker.fail(line, ikey, f"{units.format_number(item)} {unit} is already on line {seen[item]}; "
                         "give each value once")
        seen[item] = line
        out.append(AxisValue(item, overrides, line))
    return out


def _tank_systems(checker: Checker, axes: Mapping, base_tree: Mapping, base: Case, base_path: Path) -> list[TankSystem]:
    stem = base_path.parent.name if base_path.stem == "case" else base_path.stem
    if "tank_systems" not in axes:
        return [TankSystem(stem or "tanks", base)]
    value, key = axes["tank_systems"], "axes.tank_systems"
    entries: list[tuple[str, Mapping | Path | None, int]] = []  # name, variant, line
    if isinstance(value, Sequence):
        for i, path in enumerate(value):
            name = path.parent.name if path.stem == "case" else path.stem
            entries.append((name, path, value.item_line[i]))
    else:
        entries = [(name, value[name], value.key_line[name]) for name in value]
    out = []
    for name, variant, line in entries:
        skey = f"{key}.{name}"
        if variant is None:
            out.append(TankSystem(name, base, {}, line))
        elif isinstance(variant, Path):
            out.append(TankSystem(name, _other_case(checker, base, variant, line, skey), {}, line))
        elif "case" in variant:
            if "tanks" in variant or "materials" in variant:
                checker.fail(variant.line, skey, "give either 'case' (a case file) or 'tanks'/'materials' (changes to "
                             "the base case), not both")
            case = _other_case(checker, base, variant["case"], variant.value_line["case"], f"{skey}.case")
            out.append(TankSystem(name, case, _overrides(checker, variant, skey), line))
        else:
            case = _variant(checker, base_tree, variant, skey)
            out.append(TankSystem(name, case, _overrides(checker, variant, skey), line))
    return out


def _other_case(checker: Checker, base: Case, path: Path, line: int, key: str) -> Case:
    """The base case with the materials, tanks and flow path of another fill case."""
    other = load_case(path)
    if other.kind != "fill":
        checker.fail(line, key, f"'{path}' is a {other.kind} case; a table needs fill cases")
    case = copy.deepcopy(base)
    case.materials, case.tanks, case.flow_path = other.materials, other.tanks, other.flow_path
    check_limits(case)
    return case


def _variant(checker: Checker, base_tree: Mapping, rule: Mapping, key: str) -> Case:
    """The base case with some tank entries (and materials) changed: checked like a case file."""
    tree = copy.deepcopy(base_tree)
    for name, change in rule.get("materials", {}).items():
        tree["materials"][name] = change
        tree["materials"].key_line[name] = rule["materials"].key_line[name]
        tree["materials"].value_line[name] = rule["materials"].value_line[name]
    tanks = rule.get("tanks", Mapping())
    for name, change in tanks.items():
        if name not in tree["tanks"]:
            checker.fail(tanks.key_line[name], f"{key}.tanks.{name}",
                         f"not a tank of the base case (tanks: {', '.join(map(str, tree['tanks']))})")
        target = tree["tanks"][name]
        for k in change:
            target[k] = change[k]
            target.key_line[k] = change.key_line[k]
            target.value_line[k] = change.value_line[k]
    # Changed values carry this file's lines, so a fault in them is reported here.
    return case_from_tree(tree, checker.source)


def safe_name(name: str) -> str:
    return re.sub(r"[^A-Za-z0-9.+=-]+", "_", name).strip("_.") or "tanks"


def prepare_cell(ts: TankSystem, amb: AxisValue, pini: AxisValue, sweep) -> Cell:
    case = ts.case
    fill = case.fill_settings
    ambient = amb.value if amb.value is not None else case.ambient_temperature
    pressure = pini.value if pini.value is not None else fill.initial_pressure
    name = f"Tamb={units.format_number(ambient)}C_Pini={units.format_number(pressure)}MPa_{safe_name(ts.name)}"
    overrides = {}
    sources: tuple[TankSystem | AxisValue, ...] = (ts, amb, pini)
    for v in sources:
        overrides.update({k: value for k, (value, _) in v.overrides.items()})
    precooling = overrides.get("precooling", sweep)
    cell = Cell(name, ts.name, ambient, pressure, [])
    try:
        cell_case = with_overrides(case, ambient_temperature=amb.value, initial_pressure=pini.value,
                                   precooling=precooling, target_temperature=overrides.get("target_temperature"))
        cell.sweep = cell_case.fill_settings.sweep
        cell.chss = 1000.0 * sum(t.volume for t in cell_case.tanks.values())
        settings = cell_case.fill_settings
        if not settings.initial_pressure < settings.nominal_end_pressure:
            # t-final is counted from the initial to the nominal end pressure: a fill that starts at or
            # above it has no meaningful fill time.
            raise TavrinError(f"initial pressure {units.format_number(settings.initial_pressure)} MPa is not below "
                              f"the nominal end pressure {units.format_number(settings.nominal_end_pressure)} MPa")
        cell.sheet = format_rows(sheet_rows(cell_case))
    except TavrinError as error:
        cell.error = str(error)
    return cell
