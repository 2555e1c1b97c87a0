"""A case written as a readable YAML case file (the inverse of tavrin.case.load.load_case)."""

from __future__ import annotations

import json

import yaml

from tavrin import units
from tavrin.case.model import Case, Line, Tank


def _scalar(value) -> str:
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return units.format_number(value)
    text = str(value)
    try:
        plain = yaml.safe_load(f"k: {text}") == {"k": text}
    except yaml.YAMLError:
        plain = False
    return text if plain else json.dumps(text)


def _flow_scalar(value) -> str:
    """A scalar inside a flow mapping ``{a: b, ...}``, quoted where the flow syntax needs it."""
    text = _scalar(value)
    try:
        plain = yaml.safe_load(f"{{k: {text}}}") == {"k": value}
    except yaml.YAMLError:
        plain = False
    return text if plain else json.dumps(str(value))


def _q(value: float, dim: units.Dimension, display: str | None = None) -> str:
    return units.from_sheet(value, dim, display)


class _Out:
    def __init__(self):
        self.lines: list[str] = []

    def put(self, indent: int, key: str, value=None, comment: str = ""):
        pad = "  " * indent
        tail = f"  # {comment}" if comment else ""
        if value is None:
            self.lines.append(f"{pad}{key}:{tail}")
        else:
            self.lines.append(f"{pad}{key}: {_scalar(value)}{tail}")


def case_to_yaml(case: Case) -> str:
    out = _Out()
    if case.title:
        out.put(0, "title", case.title)
    out.put(0, "kind", case.kind)
    out.put(0, "ambient_temperature", _q(case.ambient_temperature, units.TEMPERATURE))
    out.lines.append("")
    if case.kind == "fill":
        f = case.fill_settings
        out.put(0, "initial_state")
        out.put(1, "pressure", _q(f.initial_pressure, units.PRESSURE))
        out.put(1, "tank_temperature", f.tank_temperature)
        if f.temperature_offset:
            out.put(1, "temperature_offset", _q(f.temperature_offset, units.TEMPERATURE_DIFFERENCE))
        out.lines.append("")
        out.put(0, "station")
        out.put(1, "precooling")
        out.put(2, "start", _q(f.precool_start, units.TEMPERATURE))
        out.put(2, "end", _q(f.precool_end, units.TEMPERATURE))
        out.put(2, "step", _q(f.precool_step, units.TEMPERATURE_DIFFERENCE))
        out.put(2, "ramp_from_ambient", f.ramp_from_ambient)
        out.put(1, "ramp_rate")
        out.put(2, "initial", _q(f.aprr_initial, units.RAMP_RATE))
        out.put(2, "lower_bound", _q(f.aprr_lower_bound, units.RAMP_RATE))
        out.put(1, "limits")
        out.put(2, "tank_temperature", _q(f.target_temperature, units.TEMPERATURE))
        out.put(2, "peak_flow", _q(f.peak_flow, units.MASS_FLOW_KG, "g/s"))
        out.put(2, "hose_pressure", _q(f.hose_pressure, units.PRESSURE))
        out.put(1, "valve_model", f.valve_model)
        out.lines.append("")
        out.put(0, "stop")
        if f.stop_quantity == "soc":
            out.put(1, "soc", _q(f.stop_value, units.SOC))
            out.put(1, "soc_reference", _q(f.soc_reference, units.PRESSURE))
        else:
            out.put(1, "pressure", _q(f.stop_value, units.PRESSURE))
        out.put(1, "decided_by", f.decided_by)
        out.put(1, "nominal_end_pressure", _q(f.nominal_end_pressure, units.PRESSURE))
    else:
        d = case.defuel_settings
        out.put(0, "initial_state")
        out.put(1, "pressure", _q(d.initial_pressure, units.PRESSURE))
        out.put(1, "gas_temperature", _q(d.gas_temperature, units.TEMPERATURE))
        out.lines.append("")
        out.put(0, "control")
        if d.control == "flow":
            out.put(1, "flow", _q(d.control_value, units.MASS_FLOW_G))
        else:
            out.put(1, "ramp_rate", _q(d.control_value, units.RAMP_RATE))
        out.lines.append("")
        out.put(0, "stop")
        if d.stop_quantity == "pressure":
            out.put(1, "pressure", _q(d.stop_value, units.PRESSURE))
        elif d.stop_quantity == "temperature":
            out.put(1, "temperature", _q(d.stop_value, units.TEMPERATURE))
        else:
            out.put(1, "soc", _q(d.stop_value, units.SOC))
            out.put(1, "soc_reference", _q(d.soc_reference, units.PRESSURE))
    out.lines.append("")
    out.put(0, "materials")
    for m in case.materials.values():
        out.put(1, m.name)
        out.put(2, "density", _q(m.density, units.DENSITY))
        out.put(2, "conductivity", _q(m.conductivity, units.CONDUCTIVITY))
        out.put(2, "specific_heat", _q(m.specific_heat, units.SPECIFIC_HEAT))
    out.lines.append("")
    out.put(0, "tanks")
    for t in case.tanks_in_order():
        _tank(out, t, case.kind)
    out.lines.append("")
    where = "from the station outlet to the tanks" if case.kind == "fill" else "from the regulator side to the tanks"
    out.put(0, "flow_path", comment=where)
    _line(out, case.flow_path, 1, case.kind)
    return "\n".join(out.lines) + "\n"


def _tank(out: _Out, t: Tank, kind: str):
    out.put(1, t.name)
    out.put(2, "number", t.number)
    out.put(2, "volume", _q(t.volume, units.VOLUME, "L"))
    out.put(2, "inner_area", _q(t.inner_area, units.AREA))
    out.put(2, "inner_diameter", _q(t.inner_diameter, units.LENGTH, "mm"))
    for key, layer in (("liner", t.liner), ("shell", t.shell)):
        out.lines.append(f"    {key}: {{material: {_flow_scalar(layer.material.name)}, "
                         f"thickness: {_q(layer.thickness, units.LENGTH, 'mm')}}}")
    out.put(2, "outer_heat_transfer", _q(t.outer_heat_transfer, units.HEAT_TRANSFER))
    if t.initial_pressure is not None:
        out.put(2, "initial_pressure", _q(t.initial_pressure, units.PRESSURE))
    if t.initial_temperature is not None:
        out.put(2, "initial_temperature", _q(t.initial_temperature, units.TEMPERATURE))


def _line(out: _Out, line: Line, indent: int, kind: str, first_prefix: str = ""):
    pad = "  " * indent
    lead = first_prefix or pad
    if line.name:
        out.lines.append(f"{lead}name: {_scalar(line.name)}")
        lead = pad
    out.lines.append(f"{lead}pipes:")
    for p in line.pipes:
        items = [
            f"inner_diameter: {_q(p.inner_diameter, units.LENGTH, 'mm')}",
            f"outer_diameter: {_q(p.outer_diameter, units.LENGTH, 'mm')}",
            f"length: {_q(p.length, units.LENGTH)}",
        ]
        if kind == "fill":
            items.append(f"bends: {p.bends}")
        items += [f"material: {_flow_scalar(p.material.name)}",
                  f"outer_heat_transfer: {_q(p.outer_heat_transfer, units.HEAT_TRANSFER)}"]
        out.lines.append(f"{pad}  - {{{', '.join(items)}}}")
    fit = [f"kind: {line.fitting.kind}", f"flow_coefficient: {units.format_number(line.fitting.flow_coefficient)}"]
    if line.fitting.name:
        fit.append(f"name: {_flow_scalar(line.fitting.name)}")
    out.lines.append(f"{pad}fitting: {{{', '.join(fit)}}}")
    if line.tank is not None:
        out.lines.append(f"{pad}tank: {_scalar(line.tank.name)}")
    elif line.next is not None:
        out.lines.append(f"{pad}next:")
        _line(out, line.next, indent + 1, kind)
    else:
        out.lines.append(f"{pad}branches:")
        for b in line.branches:
            _line(out, b, indent + 2, kind, first_prefix=f"{pad}  - ")
