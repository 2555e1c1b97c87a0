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
from tavrin.case import rules
from tavrin.case.load import case_from_tree, check_limits, load_case, with_overrides
from tavrin.case.model import Case
from tavrin.case.schema import case_schema
from tavrin.case.yaml_source import Mapping, Sequence, load_yaml
from tavrin.errors import TavrinError
from tavrin.sheet.write import format_rows, sheet_rows
from tavrin.table.cells import OVERRIDE_KEYS, Cell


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


_MATRIX_KEYS = ("title", "base", "axes")
_AXIS_KEYS = ("ambient_temperature", "initial_pressure", "tank_systems", "precooling")
_VARIANT_KEYS = ("case", "tanks", "materials") + OVERRIDE_KEYS


def _rules():
    top, _ = case_schema("fill")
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
        self.checker = rules.Checker(self.source, {})
        self.rules = _rules()

    def fail(self, line: int, key: str, text: str):
        self.checker.fail(line, key, text)

    def mapping(self, value, line: int, key: str, allowed) -> Mapping:
        if not isinstance(value, Mapping):
            self.fail(line, key, f"{rules.shown(value)} must be a mapping of keys ({', '.join(allowed)})")
        for name in value:
            if name not in allowed:
                self.checker._unknown(value, name, list(allowed), key)  # noqa: SLF001
        return value

    def path_value(self, value, line: int, key: str) -> Path:
        if not isinstance(value, str) or not value.strip() or "\n" in value:
            self.fail(line, key, f"{rules.shown(value)} is not a file name; give a case file (YAML), relative to this file")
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
        self.fail(line, key, f"{rules.shown(value)} must be one temperature ('-40 degC') or a mapping of start, end and step")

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
                name_text = self.checker.check(name, rules.Text(), key, value.key_line[name])
                entries.append((name_text, value[name], value.key_line[name], value.value_line[name]))
        else:
            self.fail(axes.value_line["tank_systems"], key,
                      f"{rules.shown(value)} must be a list of case files or a mapping of names to variants")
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
                self.fail(rule.value_line["materials"], f"{key}.materials", f"{rules.shown(mats)} must be a mapping of material names to materials")
            for name in mats:
                tree["materials"][name] = mats[name]
                tree["materials"].key_line[name] = mats.key_line[name]
                tree["materials"].value_line[name] = mats.value_line[name]
        if "tanks" in rule:
            tanks = rule["tanks"]
            if not isinstance(tanks, Mapping):
                self.fail(rule.value_line["tanks"], f"{key}.tanks", f"{rules.shown(tanks)} must be a mapping of tank names to changed keys")
            for name in tanks:
                if name not in tree["tanks"]:
                    self.fail(tanks.key_line[name], f"{key}.tanks.{name}",
                              f"not a tank of the base case (tanks: {', '.join(map(str, tree['tanks']))})")
                change, target = tanks[name], tree["tanks"][name]
                if not isinstance(change, Mapping):
                    self.fail(tanks.value_line[name], f"{key}.tanks.{name}", f"{rules.shown(change)} must be a mapping of the keys to change")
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
    title = reader.checker.check(tree["title"], rules.Text(free=True), "title", tree.value_line["title"]) if "title" in tree else None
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
        folder_name = safe_name(ts.name)
        if folder_name in names:
            reader.fail(ts.line, "axes.tank_systems", f"'{ts.name}' and '{names[folder_name]}' give the same folder "
                        f"name '{folder_name}'; name the tank systems apart")
        names[folder_name] = ts.name

    cells = [prepare_cell(ts, amb, pini, sweep) for ts in systems for amb in ambient for pini in pressures]
    return Matrix(path, title, base, cells, list(dict.fromkeys(c.ambient for c in cells)),
                  list(dict.fromkeys(c.pressure for c in cells)), [ts.name for ts in systems])


def safe_name(name: str) -> str:
    return re.sub(r"[^A-Za-z0-9.+=-]+", "_", name).strip("_.") or "tanks"


def prepare_cell(ts: TankSystem, amb: AxisValue, pini: AxisValue, sweep) -> Cell:
    case = ts.case
    fill = case.fill
    ambient = amb.value if amb.value is not None else case.ambient_temperature
    pressure = pini.value if pini.value is not None else fill.initial_pressure
    name = f"Tamb={units.format_number(ambient)}C_Pini={units.format_number(pressure)}MPa_{safe_name(ts.name)}"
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
