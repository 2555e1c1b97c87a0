"""A parameter sheet read back into a case (``tavrin convert SHEET.csv CASE.yaml``)."""

from __future__ import annotations

import math
from pathlib import Path

from tavrin import units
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
            raise TavrinError(f"{path}:{lineno}: expected 10 numbers after the two text fields, found {max(0, len(fields) - 2)}")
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


def _common_name(rows: list[Row], fallback: str) -> str:
    """The name the rows of one element or component share; ``fallback`` when they name parameters instead."""
    names = {r.name.strip() for r in rows}
    return names.pop() if len(names) == 1 and "" not in names else fallback


def case_from_sheet(path: str | Path) -> Case:
    """The case a sheet describes; TavrinError naming the sheet line when a row has no place in a case."""
    path = Path(path)
    rows = read_rows(path)
    kind = sheet_kind(rows)
    src = str(path)
    fill = kind == "fill"

    def fail(row: Row | None, text: str):
        raise TavrinError(f"{src}:{row.line}: {text}" if row else f"{src}: {text}")

    comps: dict[int, list[Row]] = {}
    for r in rows[24:]:
        comps.setdefault(r.component, []).append(r)
    if not comps:
        fail(None, "no component lines (row 25 on): the sheet describes no flow path")
    parent_of = {c: int(rs[-1].values[8]) for c, rs in comps.items()}
    is_tank = {c: any(r.param_id == 2 for r in rs) for c, rs in comps.items()}

    materials: dict[tuple, Material] = {}

    def material(values: tuple, name: str) -> Material:
        if values not in materials:
            taken = {m.name for m in materials.values()}
            base, n = name, 2
            while name in taken:
                name, n = f"{base} {n}", n + 1
            materials[values] = Material(name, *values)
        return materials[values]

    def element_params(rs: list[Row], allowed: tuple, what: str) -> dict[int, float]:
        out: dict[int, float] = {}
        for r in rs:
            if r.param_id not in allowed:
                fail(r, f"parameter id {r.param_id} of element {r.element} ({what}) has no place in a case file")
            out[r.param_id] = r.value
        return out

    def need(params, pid, rs, what):
        if pid not in params:
            fail(rs[0], f"element {rs[0].element} ({what}) has no {PARAM_TEXT[pid].split(' [')[0]} (id {pid})")
        return params[pid]

    tanks: list[Tank] = []
    initial_temps = [r.value for r in rows[23:] if r.param_id == 1]

    def make_tank(c: int) -> Tank:
        rs = comps[c]
        elems = {r.element for r in rs}
        if len(elems) != 1:
            fail(rs[0], f"tank component {c} spans elements {sorted(elems)}; a tank is one element")
        allowed = TANK_IDS_FILL if fill else TANK_IDS_DEFUEL
        p = element_params(rs, allowed, "a tank")
        w = lambda pid: need(p, pid, rs, "a tank")  # noqa: E731
        name = _common_name(rs, f"Tank {int(p.get(100, len(tanks) + 1))}")
        liner = Layer(material((w(16), w(17), w(18)), "liner"), w(15))
        shell = Layer(material((w(20), w(21), w(22)), "CFRP shell"), w(19))
        tank = Tank(name, int(p.get(100, 1 if not tanks else 0)), w(11), w(12), w(14), liner, shell, w(10),
                    initial_pressure=w(2), line=rs[0].line)
        if not fill:
            k = len(tanks)
            if k >= len(initial_temps):
                fail(rs[0], f"tank {k + 1} has no initial gas temperature (id 1)")
            tank.initial_temperature = initial_temps[k]
        tanks.append(tank)
        return tank

    numbering: list[int] = []

    def make_line(c: int) -> Line:
        numbering.append(c)
        rs = comps[c]
        by_elem: dict[int, list[Row]] = {}
        for r in rs:
            by_elem.setdefault(r.element, []).append(r)
        elems = sorted(by_elem)
        last = elems[-1]
        fitting_rows = [r for r in by_elem[last] if r.param_id in BRANCH_IDS]
        if not fitting_rows:
            fail(rs[-1], f"line component {c} has no end fitting (id 23, 24, 27 or 28) on its last element {last}")
        if len(elems) < 2:
            fail(rs[0], f"line component {c} has no pipe element before its end fitting")
        name = _common_name([r for r in rs if r.element != last], f"Line {c}")
        pipes = []
        for e in elems[:-1]:
            p = element_params(by_elem[e], PIPE_IDS_FILL if fill else PIPE_IDS_DEFUEL, "a pipe")
            w = lambda pid: need(p, pid, by_elem[e], "a pipe")  # noqa: E731,B023
            mat = material((w(7), w(8), w(9)), "pipe wall")
            pipes.append(Pipe(w(3), w(4), w(5), mat, w(10), int(p.get(6, 0)), by_elem[e][0].line))
        f_row = fitting_rows[-1]
        element_params(by_elem[last], (3, 4) + BRANCH_IDS, "an end fitting")
        kids = sorted(k for k, parent in parent_of.items() if parent == c and k != c)
        fid = f_row.param_id
        kind_name = {24: "nozzle", 27: "manifold", 28: "receptacle"}.get(fid)
        if kind_name is None:
            kind_name = "tank valve" if len(kids) == 1 and is_tank[kids[0]] else "breakaway"
        fitting = Fitting(kind_name, f_row.value, _common_name(by_elem[last], None))
        line = Line(pipes, fitting, name)
        if len(kids) == 1 and is_tank[kids[0]]:
            numbering.append(kids[0])
            line.tank = make_tank(kids[0])
        elif len(kids) == 1:
            line.next = make_line(kids[0])
        elif len(kids) > 1:
            line.branches = [make_line(k) for k in kids]
            if any(is_tank[k] for k in kids):
                fail(comps[c][-1], f"line component {c} feeds a tank among several components; a tank needs a line of its own")
        else:
            fail(f_row, f"line component {c} feeds nothing: no component names it as parent")
        return line

    first = min(comps)
    if is_tank[first]:
        fail(comps[first][0], f"component {first} is a tank: the flow path starts with a line")
    flow_path = make_line(first)
    if numbering != sorted(comps):
        fail(None, f"components {sorted(set(comps) - set(numbering)) or numbering} are not numbered depth first along "
                   "the flow path (each line followed by what it feeds); a case file cannot keep this numbering")

    initial_pressure = min(t.initial_pressure for t in tanks) if tanks else 100.0
    for t in tanks:
        if t.initial_pressure == initial_pressure:
            t.initial_pressure = None
    scal = [r.value for r in rows[:24]]
    if fill:
        mode = int(scal[2])
        if mode not in (0, 2, 3, 4):
            fail(rows[2], f"SOC mode {units.format_number(scal[2])} is not 0, 2, 3 or 4")
        ref = {2: 70.0, 3: 50.0, 4: 35.0}.get(mode, 70.0)
        settings = FillSettings(
            initial_pressure, "ambient" if scal[12] == 1 else "hot soak", scal[16], scal[6], scal[7], scal[8],
            scal[15] == 1, scal[10], scal[9], scal[11], scal[13], scal[14], int(scal[17] + 0.001),
            "pressure" if mode == 0 else "soc", scal[3], ref, "hottest tank" if scal[4] > 0 else "coldest tank",
            scal[18],
        )
        if scal[12] not in (0, 1):
            fail(rows[12], f"initial temp rule {units.format_number(scal[12])} is not 0 or 1")
        if scal[15] not in (0, 1):
            fail(rows[15], f"precool ramp flag {units.format_number(scal[15])} is not 0 or 1")
        case = Case("fill", scal[0], {}, {}, flow_path, fill=settings, source=path)
    else:
        code = 0
        for c in range(5):
            if abs(scal[22] - c) < 0.001:
                code = c
                break
        quantity = {0: "pressure", 1: "temperature"}.get(code, "soc")
        ref = {2: 70.0, 3: 50.0, 4: 35.0}.get(code, 70.0)
        control = "ramp_rate" if scal[20] < 0.001 else "flow"
        gas_t = tanks[0].initial_temperature if tanks else 15.0
        for t in tanks:
            if t.initial_temperature == gas_t:
                t.initial_temperature = None
        settings = DefuelSettings(initial_pressure, gas_t, control, scal[21], quantity, scal[23], ref)
        case = Case("defuel", scal[19], {}, {}, flow_path, defuel=settings, source=path)
    case.materials = {m.name: m for m in materials.values()}
    names: dict[str, int] = {}
    for t in tanks:
        base, n = t.name, 2
        while t.name in names:
            t.name, n = f"{base} {n}", n + 1
        names[t.name] = 1
    case.tanks = {t.name: t for t in tanks}
    return case
