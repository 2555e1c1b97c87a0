"""A case written as the engines' parameter sheet (see ``tavrin.sheet.layout`` for the rows)."""

from __future__ import annotations

from pathlib import Path

from tavrin import units
from tavrin.case.model import Case, Line, Tank
from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.sheet.layout import (
    FITTING_BORE,
    FITTING_IDS,
    FITTING_OUTER,
    HEADER,
    PARAM_TEXT,
    PIPE_IDS_DEFUEL,
    PIPE_IDS_FILL,
    TANK_IDS_DEFUEL,
    TANK_IDS_FILL,
    Row,
)
from tavrin.sheet.scalars import scalar_table


def _row(name, description, value, pid=0, comp=0, elem=0, children=0, parent=0) -> Row:
    return Row(name, description, [float(value), pid, comp, elem, 0, 0, 0, children, parent, 0])


def _scalar_rows(case: Case) -> list[Row]:
    return [_row(s.name, s.description, s.write(case)) for s in scalar_table(case.kind)]


def sheet_rows(case: Case) -> list[Row]:
    """Every data row of the sheet of ``case``, numbered as the engines expect."""
    rows = _scalar_rows(case)
    fill = case.kind == "fill"
    counter = {"comp": 0, "elem": 0}
    settings = case.settings

    def tank_rows(tank: Tank, comp: int, elem: int, parent: int):
        p0 = tank.initial_pressure if tank.initial_pressure is not None else settings.initial_pressure
        by_id = {
            1: (tank.initial_temperature if tank.initial_temperature is not None
                else getattr(settings, "gas_temperature", 0.0)),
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
            elem = counter["elem"]
            rows.append(_row(fname, "fitting inner diameter [m]", FITTING_BORE, 3, comp, elem, children, parent))
            rows.append(_row(fname, "fitting outer diameter [m]", FITTING_OUTER, 4, comp, elem, children, parent))
        pid = FITTING_IDS[line.fitting.kind]
        rows.append(_row(fname, PARAM_TEXT[pid], line.fitting.flow_coefficient, pid, comp, counter["elem"], children,
                         parent))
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


def write_sheet(case: Case, path: str | Path) -> Path:
    path = Path(path)
    try:
        write_atomic(path, format_rows(sheet_rows(case)))
    except OSError as error:
        raise TavrinError(f"{path}: the sheet cannot be written ({error.strerror})") from error
    return path
