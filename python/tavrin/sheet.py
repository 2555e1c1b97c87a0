"""The engines' parameter sheet: written from a case, and read back into a case.

Rows 1..24 are the scalar run parameters (fueling rows 1..19, defueling rows 20..24), rows from 25 on
set one parameter id of one element. The lines are numbered depth first along the flow path: each line
component is followed by the components it feeds, a tank directly after the line that feeds it, which is
the order the engines step them in and the topology their readers accept.
"""

from __future__ import annotations

import math
import os
import tempfile
from dataclasses import dataclass
from pathlib import Path

from tavrin import units
from tavrin.case import Case, DefuelSettings, FillSettings, Fitting, Layer, Line, Material, Pipe, Tank
from tavrin.errors import TavrinError

HEADER = ("Name,Description,Value,Parameter ID,Component,Element,Unused 5,Unused 6,Unused 7,Children,"
          "Parent component,Unused 10")

FITTING_IDS = {"breakaway": 23, "tank valve": 23, "nozzle": 24, "manifold": 27, "receptacle": 28}
BRANCH_IDS = (23, 24, 27, 28)
SOC_MODES = {70.0: 2, 50.0: 3, 35.0: 4}
DEFUEL_STOP_CODES = {"pressure": 0, "temperature": 1}
# The engines give every end fitting this fixed geometry; defueling sheets carry it on the fitting rows.
FITTING_BORE = 0.006
FITTING_OUTER = 0.007

PIPE_IDS_FILL = (3, 4, 5, 6, 7, 8, 9, 10)
PIPE_IDS_DEFUEL = (3, 4, 5, 7, 8, 9, 10)
TANK_IDS_FILL = (2, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 70, 100)
TANK_IDS_DEFUEL = (2, 1, 70, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 100)

PARAM_TEXT = {
    1: "initial gas temperature [degC]", 2: "initial pressure [MPa]", 3: "inner diameter [m]",
    4: "outer diameter [m]", 5: "length [m]", 6: "90-degree bends [-]", 7: "wall density [kg/m3]",
    8: "wall conductivity [W/(m K)]", 9: "wall specific heat [J/(kg K)]",
    10: "outer heat-transfer coefficient [W/(m2 K)]", 11: "volume [m3]", 12: "inner surface area [m2]",
    14: "inner diameter [m]", 15: "liner thickness [m]", 16: "liner density [kg/m3]",
    17: "liner conductivity [W/(m K)]", 18: "liner specific heat [J/(kg K)]", 19: "CFRP thickness [m]",
    20: "CFRP density [kg/m3]", 21: "CFRP conductivity [W/(m K)]", 22: "CFRP specific heat [J/(kg K)]",
    23: "flow coefficient [-]", 24: "flow coefficient [-]", 27: "flow coefficient [-]", 28: "flow coefficient [-]",
    70: "vessel flag [-]", 100: "tank number [-]",
}

FILL_SCALARS = (
    ("Tamb", "ambient temperature [degC]"), ("unused", "-"), ("SOC mode", "0 pressure / 2-4 SOC at 70/50/35 MPa [-]"),
    ("Fill target", "MPa or SOC [%]"), ("End on hottest tank", "flag [-]"), ("Precooling", "replaced by the sweep [degC]"),
    ("Sweep start", "precooling temperature [degC]"), ("Sweep end", "precooling temperature [degC]"),
    ("Sweep step", "[degC]"), ("APRR lower bound", "[MPa/min]"), ("APRR initial", "[MPa/min]"),
    ("Target temperature", "[degC]"), ("Initial temp rule", "0 hot soak / 1 ambient [-]"),
    ("Allowable peak flow", "[kg/s]"), ("Hose pressure limit", "[MPa]"), ("Precool ramp", "flag [-]"),
    ("Initial temp offset", "[K]"), ("Valve model", "[-]"), ("Nominal end pressure", "[MPa]"),
) + (("unused", "-"),) * 5
DEFUEL_SCALARS = tuple((f"Fueling row {r} (not used by defueling)", "-") for r in range(1, 20)) + (
    ("Ambient temperature", "degC"), ("Control selector (0 ramp rate / 1 flow)", "-"),
    ("Ramp rate or flow target", "MPa/min or g/s"), ("Stop criterion (0 p / 1 T / 2-4 SOC)", "-"),
    ("End value", "MPa / degC / %"),
)


@dataclass
class Row:
    name: str
    description: str
    values: list  # the ten numbers: value, id, component, element, -, -, -, children, parent, -
    line: int = 0  # line in the sheet file (read sheets)

    @property
    def value(self) -> float:
        return self.values[0]

    @property
    def param_id(self) -> int:
        return int(self.values[1])

    @property
    def component(self) -> int:
        return int(self.values[2])

    @property
    def element(self) -> int:
        return int(self.values[3])


def _row(name, description, value, pid=0, comp=0, elem=0, children=0, parent=0) -> Row:
    return Row(name, description, [float(value), pid, comp, elem, 0, 0, 0, children, parent, 0])


def _scalar_rows(case: Case) -> list[Row]:
    if case.kind == "fill":
        f = case.fill
        mode = 0 if f.stop_quantity == "pressure" else SOC_MODES[f.soc_reference]
        values = [case.ambient_temperature, 0, mode, f.stop_value, 1 if f.decided_by == "hottest tank" else 0,
                  f.precool_start, f.precool_start, f.precool_end, f.precool_step, f.aprr_lower_bound,
                  f.aprr_initial, f.target_temperature, 1 if f.tank_temperature == "ambient" else 0, f.peak_flow,
                  f.hose_pressure, 1 if f.ramp_from_ambient else 0, f.temperature_offset, f.valve_model,
                  f.nominal_end_pressure, 0, 0, 0, 0, 0]
        texts = FILL_SCALARS
    else:
        d = case.defuel
        code = DEFUEL_STOP_CODES.get(d.stop_quantity)
        if code is None:
            code = SOC_MODES[d.soc_reference]
        values = [0] * 19 + [case.ambient_temperature, 1 if d.control == "flow" else 0, d.control_value, code,
                             d.stop_value]
        texts = DEFUEL_SCALARS
    return [_row(name, desc, v) for (name, desc), v in zip(texts, values)]


def sheet_rows(case: Case) -> list[Row]:
    """Every data row of the sheet of ``case``, numbered as the engines expect."""
    rows = _scalar_rows(case)
    fill = case.kind == "fill"
    counter = {"comp": 0, "elem": 0}
    settings = case.fill if fill else case.defuel

    def tank_rows(tank: Tank, comp: int, elem: int, parent: int):
        p0 = tank.initial_pressure if tank.initial_pressure is not None else settings.initial_pressure
        by_id = {
            1: tank.initial_temperature if tank.initial_temperature is not None else getattr(settings, "gas_temperature", 0.0),
            2: p0, 10: tank.outer_heat_transfer, 11: tank.volume, 12: tank.inner_area, 14: tank.inner_diameter,
            15: tank.liner.thickness, 16: tank.liner.material.density, 17: tank.liner.material.conductivity,
            18: tank.liner.material.specific_heat, 19: tank.shell.thickness, 20: tank.shell.material.density,
            21: tank.shell.material.conductivity, 22: tank.shell.material.specific_heat, 70: 1, 100: tank.number,
        }
        for pid in TANK_IDS_FILL if fill else TANK_IDS_DEFUEL:
            rows.append(_row(tank.name, PARAM_TEXT[pid], by_id[pid], pid, comp, elem, 0, parent))

    def visit(line: Line, parent: int):
        counter["comp"] += 1
        comp = counter["comp"]
        name = line.name or f"Line {comp}"
        for pipe in line.pipes:
            counter["elem"] += 1
            by_id = {3: pipe.inner_diameter, 4: pipe.outer_diameter, 5: pipe.length, 6: pipe.bends,
                     7: pipe.material.density, 8: pipe.material.conductivity, 9: pipe.material.specific_heat,
                     10: pipe.outer_heat_transfer}
            for pid in PIPE_IDS_FILL if fill else PIPE_IDS_DEFUEL:
                rows.append(_row(name, PARAM_TEXT[pid], by_id[pid], pid, comp, counter["elem"], 0, parent))
        counter["elem"] += 1
        children = max(1, len(line.children))
        fname = line.fitting.name or line.fitting.kind.capitalize()
        if not fill:
            rows.append(_row(fname, "fitting inner diameter [m]", FITTING_BORE, 3, comp, counter["elem"], children, parent))
            rows.append(_row(fname, "fitting outer diameter [m]", FITTING_OUTER, 4, comp, counter["elem"], children, parent))
        pid = FITTING_IDS[line.fitting.kind]
        rows.append(_row(fname, PARAM_TEXT[pid], line.fitting.flow_coefficient, pid, comp, counter["elem"], children, parent))
        if line.tank is not None:
            counter["comp"] += 1
            counter["elem"] += 1
            tank_rows(line.tank, counter["comp"], counter["elem"], comp)
        for child in line.children:
            visit(child, comp)

    visit(case.flow_path, 0)
    return rows


def format_rows(rows: list[Row]) -> str:
    out = [HEADER]
    for r in rows:
        numbers = [units.format_number(r.values[0])] + [units.format_number(float(v)) for v in r.values[1:]]
        out.append(",".join([r.name, r.description] + numbers))
    return "\n".join(out) + "\n"


def write_atomic(path: Path, text: str) -> None:
    """Write ``text`` to ``path`` through a temporary file in the same folder, so no half file is seen."""
    path = Path(path)
    fd, tmp = tempfile.mkstemp(prefix=f".{path.name}.", dir=path.parent)
    try:
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(tmp, path)
    except BaseException:
        Path(tmp).unlink(missing_ok=True)
        raise


def write_sheet(case: Case, path: str | Path) -> Path:
    path = Path(path)
    try:
        write_atomic(path, format_rows(sheet_rows(case)))
    except OSError as error:
        raise TavrinError(f"{path}: the sheet cannot be written ({error.strerror})") from error
    return path


# ------------------------------------------------------------------------------------------------
# Reading a sheet back into a case.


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
