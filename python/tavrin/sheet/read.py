"""A parameter sheet read back into a case (``tavrin convert SHEET.csv CASE.yaml``)."""

from __future__ import annotations

import math
from pathlib import Path
from typing import NoReturn

from tavrin.case.model import Case, DefuelSettings, FillSettings, Fitting, Layer, Line, Material, Pipe, Tank
from tavrin.errors import TavrinError
from tavrin.sheet.layout import (
    BRANCH_IDS,
    PARAM_TEXT,
    PIPE_IDS_DEFUEL,
    PIPE_IDS_FILL,
    TANK_IDS_DEFUEL,
    TANK_IDS_FILL,
    Row,
)
from tavrin.sheet.scalars import scalar_table


def read_rows(path: str | Path) -> list[Row]:
    """The data rows of a sheet, as the engines read them (blank lines skipped, ten numbers a line)."""
    path = Path(path)
    try:
        text = path.read_text(encoding="utf-8")
    except FileNotFoundError as error:
        raise TavrinError(f"{path}: the sheet does not exist") from error
    except (OSError, UnicodeDecodeError) as error:
        raise TavrinError(f"{path}: the sheet cannot be read ({error})") from error
    rows: list[Row] = []
    header_seen = False
    for lineno, line in enumerate(text.split("\n"), start=1):
        line = line.rstrip("\r")
        if not line.strip():
            continue
        if not header_seen:
            header_seen = True
            continue
        fields = line.split(",")
        if len(fields) != 12:
            raise TavrinError(f"{path}:{lineno}: expected 10 numbers after the two text fields, "
                              f"found {max(0, len(fields) - 2)}")
        values = []
        for k, text_value in enumerate(fields[2:], start=1):
            try:
                v = float(text_value.strip(" \t"))
            except ValueError:
                v = math.nan
            if not math.isfinite(v):
                raise TavrinError(f"{path}:{lineno}: number {k} after the two text fields is not a finite number: "
                                  f"\"{text_value.strip()}\"")
            values.append(v)
        rows.append(Row(fields[0], fields[1], values, lineno))
    if len(rows) < 24:
        raise TavrinError(f"{path}: {len(rows)} data lines, at least 25 needed")
    return rows


def sheet_kind(rows: list[Row]) -> str:
    """'defuel' when rows 1..19 are all zero (a fill needs a valve model in row 18), else 'fill'."""
    return "defuel" if all(r.value == 0.0 for r in rows[:19]) else "fill"


def _common_name(rows: list[Row]) -> str | None:
    """The name the rows of one element or component share; None when they name parameters instead."""
    names = {r.name.strip() for r in rows}
    return names.pop() if len(names) == 1 and "" not in names else None


def case_from_sheet(path: str | Path) -> Case:
    """The case a sheet describes; TavrinError naming the sheet line when a row has no place in a case."""
    path = Path(path)
    rows = read_rows(path)
    kind = sheet_kind(rows)
    flow = _FlowPath(str(path), rows, kind)
    tanks = flow.tanks
    fields: dict = {}
    for scalar, row in zip(scalar_table(kind), rows[:24]):
        try:
            fields.update(scalar.read(row.value))
        except ValueError as problem:
            flow.fail(row, str(problem))
    ambient = fields.pop("ambient_temperature")
    # The settings' initial pressure is the lowest tank's; the tanks at it need no pressure of their own.
    pressures = [t.initial_pressure for t in tanks if t.initial_pressure is not None]  # each tank has one here
    fields["initial_pressure"] = min(pressures) if pressures else 100.0
    for t in tanks:
        if t.initial_pressure == fields["initial_pressure"]:
            t.initial_pressure = None
    if kind == "fill":
        case = Case("fill", ambient, {}, {}, flow.root, fill=FillSettings(**fields), source=path)
    else:
        fields["gas_temperature"] = tanks[0].initial_temperature if tanks else 15.0
        for t in tanks:
            if t.initial_temperature == fields["gas_temperature"]:
                t.initial_temperature = None
        case = Case("defuel", ambient, {}, {}, flow.root, defuel=DefuelSettings(**fields), source=path)
    case.materials = {m.name: m for m in flow.materials.values()}
    names: dict[str, int] = {}
    for t in tanks:
        base, n = t.name, 2
        while t.name in names:
            t.name, n = f"{base} {n}", n + 1
        names[t.name] = 1
    case.tanks = {t.name: t for t in tanks}
    return case


class _FlowPath:
    """The flow path of a sheet's component rows (row 25 on): lines, fittings and tanks, numbered depth first."""

    def __init__(self, source: str, rows: list[Row], kind: str):
        self.source = source
        self.fill = kind == "fill"
        self.comps: dict[int, list[Row]] = {}
        for r in rows[24:]:
            self.comps.setdefault(r.component, []).append(r)
        if not self.comps:
            self.fail(None, "no component lines (row 25 on): the sheet describes no flow path")
        self.parent_of = {c: int(rs[-1].values[8]) for c, rs in self.comps.items()}
        self.is_tank = {c: any(r.param_id == 2 for r in rs) for c, rs in self.comps.items()}
        self.materials: dict[tuple, Material] = {}
        self.tanks: list[Tank] = []
        self.initial_temps = [r.value for r in rows[23:] if r.param_id == 1]
        self.numbering: list[int] = []
        first = min(self.comps)
        if self.is_tank[first]:
            self.fail(self.comps[first][0], f"component {first} is a tank: the flow path starts with a line")
        self.root = self.line(first)
        if self.numbering != sorted(self.comps):
            self.fail(None, f"components {sorted(set(self.comps) - set(self.numbering)) or self.numbering} are not "
                            "numbered depth first along the flow path (each line followed by what it feeds); a case "
                            "file cannot keep this numbering")

    def fail(self, row: Row | None, text: str) -> NoReturn:
        raise TavrinError(f"{self.source}:{row.line}: {text}" if row else f"{self.source}: {text}")

    def material(self, values: tuple, name: str) -> Material:
        """The material of these (density, conductivity, specific heat), named after its first use."""
        if values not in self.materials:
            taken = {m.name for m in self.materials.values()}
            base, n = name, 2
            while name in taken:
                name, n = f"{base} {n}", n + 1
            self.materials[values] = Material(name, *values)
        return self.materials[values]

    def params(self, rs: list[Row], allowed: tuple, what: str) -> _Params:
        out: dict[int, float] = {}
        for r in rs:
            if r.param_id not in allowed:
                self.fail(r, f"parameter id {r.param_id} of element {r.element} ({what}) has no place in a case file")
            out[r.param_id] = r.value
        return _Params(self, out, rs, what)

    def tank(self, c: int) -> Tank:
        rs = self.comps[c]
        elems = {r.element for r in rs}
        if len(elems) != 1:
            self.fail(rs[0], f"tank component {c} spans elements {sorted(elems)}; a tank is one element")
        p = self.params(rs, TANK_IDS_FILL if self.fill else TANK_IDS_DEFUEL, "a tank")
        name = _common_name(rs) or f"Tank {int(p.get(100, len(self.tanks) + 1))}"
        liner = Layer(self.material((p[16], p[17], p[18]), "liner"), p[15])
        shell = Layer(self.material((p[20], p[21], p[22]), "CFRP shell"), p[19])
        tank = Tank(name, int(p.get(100, 1 if not self.tanks else 0)), p[11], p[12], p[14], liner, shell, p[10],
                    initial_pressure=p[2], line=rs[0].line)
        if not self.fill:
            k = len(self.tanks)
            if k >= len(self.initial_temps):
                self.fail(rs[0], f"tank {k + 1} has no initial gas temperature (id 1)")
            tank.initial_temperature = self.initial_temps[k]
        self.tanks.append(tank)
        return tank

    def line(self, c: int) -> Line:
        self.numbering.append(c)
        rs = self.comps[c]
        by_elem: dict[int, list[Row]] = {}
        for r in rs:
            by_elem.setdefault(r.element, []).append(r)
        elems = sorted(by_elem)
        last = elems[-1]
        fitting_rows = [r for r in by_elem[last] if r.param_id in BRANCH_IDS]
        if not fitting_rows:
            self.fail(rs[-1], f"line component {c} has no end fitting (id 23, 24, 27 or 28) on its last element {last}")
        if len(elems) < 2:
            self.fail(rs[0], f"line component {c} has no pipe element before its end fitting")
        name = _common_name([r for r in rs if r.element != last]) or f"Line {c}"
        pipes = []
        for e in elems[:-1]:
            p = self.params(by_elem[e], PIPE_IDS_FILL if self.fill else PIPE_IDS_DEFUEL, "a pipe")
            wall = self.material((p[7], p[8], p[9]), "pipe wall")
            pipes.append(Pipe(p[3], p[4], p[5], wall, p[10], int(p.get(6, 0)), by_elem[e][0].line))
        f_row = fitting_rows[-1]
        self.params(by_elem[last], (3, 4) + BRANCH_IDS, "an end fitting")
        kids = sorted(k for k, parent in self.parent_of.items() if parent == c and k != c)
        feeds_tank = len(kids) == 1 and self.is_tank[kids[0]]
        kind_name = {24: "nozzle", 27: "manifold", 28: "receptacle"}.get(f_row.param_id)
        if kind_name is None:
            kind_name = "tank valve" if feeds_tank else "breakaway"
        line = Line(pipes, Fitting(kind_name, f_row.value, _common_name(by_elem[last])), name)
        if feeds_tank:
            self.numbering.append(kids[0])
            line.tank = self.tank(kids[0])
        elif len(kids) == 1:
            line.next = self.line(kids[0])
        elif len(kids) > 1:
            line.branches = [self.line(k) for k in kids]
            if any(self.is_tank[k] for k in kids):
                self.fail(rs[-1], f"line component {c} feeds a tank among several components; a tank needs a line "
                                  "of its own")
        else:
            self.fail(f_row, f"line component {c} feeds nothing: no component names it as parent")
        return line


class _Params:
    """The parameters of one element by id; a missing one needed is a TavrinError naming the element."""

    def __init__(self, flow: _FlowPath, values: dict[int, float], rows: list[Row], what: str):
        self.flow, self.values, self.rows, self.what = flow, values, rows, what

    def __getitem__(self, pid: int) -> float:
        if pid not in self.values:
            self.flow.fail(self.rows[0], f"element {self.rows[0].element} ({self.what}) has no "
                                         f"{PARAM_TEXT[pid].split(' [')[0]} (id {pid})")
        return self.values[pid]

    def get(self, pid: int, default: float) -> float:
        return self.values.get(pid, default)
