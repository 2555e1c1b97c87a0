"""Loading a case file: the YAML tree checked against the case schema and built into a ``Case``.

Every fault raises one TavrinError naming the file, line, key and value.
"""

from __future__ import annotations

import copy
import difflib
from pathlib import Path

from tavrin import units
from tavrin.case import rules, schema
from tavrin.case.model import Case, DefuelSettings, FillSettings, Fitting, Layer, Line, Material, Pipe, Tank
from tavrin.case.yaml_source import Mapping, load_yaml
from tavrin.errors import TavrinError


def _build_line(m: Mapping, case_materials, tanks, fed: dict, checker_fail, path: str) -> Line:
    pipes = []
    for i, p in enumerate(m["pipes"]):
        ppath = f"{path}.pipes[{i + 1}]"
        line = m["pipes"].item_line[i]
        if not p["outer_diameter"] > p["inner_diameter"]:
            checker_fail(p.value_line["outer_diameter"], f"{ppath}.outer_diameter",
                         f"{units.format_number(p['outer_diameter'])} m is not above the bore "
                         f"({units.format_number(p['inner_diameter'])} m); the outer diameter must be larger")
        material = _material(p, case_materials, checker_fail, ppath)
        pipes.append(Pipe(p["inner_diameter"], p["outer_diameter"], p["length"], material,
                          p["outer_heat_transfer"], p.get("bends", 0), line))
    f = m["fitting"]
    fitting = Fitting(f["kind"], f["flow_coefficient"], f.get("name"), m.value_line["fitting"])
    out = Line(pipes, fitting, m.get("name"), line=m.line)
    if "tank" in m:
        name = m["tank"]
        if name not in tanks:
            close = difflib.get_close_matches(name, list(tanks), n=1)
            hint = f"; did you mean '{close[0]}'?" if close else ""
            checker_fail(m.value_line["tank"], f"{path}.tank",
                         f"'{name}' is not a tank of the 'tanks' section{hint} (tanks: {', '.join(tanks)})")
        if name in fed:
            checker_fail(m.value_line["tank"], f"{path}.tank",
                         f"'{name}' is already fed by the line on line {fed[name]}; each tank has one line")
        fed[name] = m.value_line["tank"]
        out.tank = tanks[name]
    elif fitting.kind == "tank valve":
        checker_fail(m.value_line["fitting"], f"{path}.fitting.kind",
                     "'tank valve' must end a line that feeds a tank ('tank: NAME')")
    if "next" in m:
        out.next = _build_line(m["next"], case_materials, tanks, fed, checker_fail, f"{path}.next")
    if "branches" in m:
        out.branches = [
            _build_line(b, case_materials, tanks, fed, checker_fail, f"{path}.branches[{i + 1}]")
            for i, b in enumerate(m["branches"])
        ]
    elif fitting.kind == "manifold":
        checker_fail(m.value_line["fitting"], f"{path}.fitting.kind",
                     "'manifold' feeds at least two lines: give them under 'branches'")
    return out


def _material(m: Mapping, materials: dict, checker_fail, path: str) -> Material:
    name = m["material"]
    if name not in materials:
        close = difflib.get_close_matches(name, list(materials), n=1)
        hint = f"; did you mean '{close[0]}'?" if close else ""
        checker_fail(m.value_line["material"], f"{path}.material",
                     f"'{name}' is not a material of the 'materials' section{hint} (materials: {', '.join(materials)})")
    return materials[name]


def case_from_tree(tree, source: str) -> Case:
    """Check a loaded YAML document against the schema and build the Case; one TavrinError per fault."""
    if not isinstance(tree, Mapping):
        raise TavrinError(f"{source}:1: the case file must be a mapping of keys (kind, ambient_temperature, ...)")
    if "kind" not in tree:
        raise TavrinError(f"{source}:{tree.line}: case: missing key 'kind' ('fill' or 'defuel')")
    kind_checker = rules.Checker(source, {})
    kind = kind_checker.check(tree["kind"], rules.Choice(values=("fill", "defuel")), "kind", tree.value_line["kind"])
    top, named = schema.case_schema(kind)
    checker = rules.Checker(source, named)
    m = checker.check(tree, top, "", tree.line)

    def fail(line, path, text):
        checker.fail(line, path, text)

    materials = {name: Material(name, v["density"], v["conductivity"], v["specific_heat"])
                 for name, v in m["materials"].items()}
    tanks: dict[str, Tank] = {}
    for name, t in m["tanks"].items():
        path = f"tanks.{name}"
        liner = Layer(_material(t["liner"], materials, fail, f"{path}.liner"), t["liner"]["thickness"])
        shell = Layer(_material(t["shell"], materials, fail, f"{path}.shell"), t["shell"]["thickness"])
        tanks[name] = Tank(name, t.get("number") or 0, t["volume"], t["inner_area"], t["inner_diameter"], liner, shell,
                           t["outer_heat_transfer"], t.get("initial_pressure"), t.get("initial_temperature"),
                           m["tanks"].value_line[name])
    fed: dict[str, int] = {}
    flow_path = _build_line(m["flow_path"], materials, tanks, fed, fail, "flow_path")
    for name, tank in tanks.items():
        if name not in fed:
            fail(m["tanks"].key_line[name], f"tanks.{name}",
                 "this tank is fed by no line of the flow path; end a line with 'tank: " + name + "'")

    case = Case(kind, m["ambient_temperature"], materials, tanks, flow_path, title=m.get("title"),
                source=Path(source), measured=m.get("measured"))
    # Display numbers: as given, else the position along the flow path.
    for k, tank in enumerate(case.tanks_in_order(), start=1):
        if not tank.number:
            tank.number = k
    seen: dict[int, str] = {}
    for tank in case.tanks_in_order():
        if tank.number in seen:
            fail(tank.line, f"tanks.{tank.name}.number",
                 f"'{tank.number}' is already the number of tank '{seen[tank.number]}'; each tank needs its own number")
        seen[tank.number] = tank.name

    state = m["initial_state"]
    stop = m["stop"]
    soc_ref_given = "soc_reference" in tree.get("stop", {}) if isinstance(tree.get("stop"), Mapping) else False
    if "soc" in stop and stop["soc_reference"] not in schema.SOC_REFERENCES:
        fail(stop.value_line["soc_reference"], "stop.soc_reference",
             f"'{units.format_number(stop['soc_reference'])} MPa' is not a reference of the engines; "
             "allowed: 70, 50 or 35 MPa")
    if "soc" not in stop and soc_ref_given:
        fail(stop.key_line["soc_reference"], "stop.soc_reference", "only a stop on 'soc' takes a reference pressure")

    if kind == "fill":
        st = m["station"]
        pc, rr, lim = st["precooling"], st["ramp_rate"], st["limits"]
        if pc["start"] > pc["end"] + 0.1:
            fail(pc.value_line["end"], "station.precooling.end",
                 f"{units.format_number(pc['end'])} degC is below the start "
                 f"({units.format_number(pc['start'])} degC); the sweep runs upward from start to end")
        if rr["lower_bound"] > rr["initial"]:
            fail(rr.value_line["lower_bound"], "station.ramp_rate.lower_bound",
                 f"{units.format_number(rr['lower_bound'])} MPa/min is above the initial ramp rate "
                 f"({units.format_number(rr['initial'])} MPa/min); the search runs downward from it")
        receptacles = [line for line in case.lines() if line.fitting.kind == "receptacle"]
        if len(receptacles) != 1:
            fail(m.value_line["flow_path"], "flow_path",
                 f"{len(receptacles)} fittings of kind 'receptacle'; a fill needs exactly one (its pressure and "
                 "temperature are reported)")
        stop_q = "soc" if "soc" in stop else "pressure"
        case.fill = FillSettings(
            state["pressure"], state["tank_temperature"], state["temperature_offset"],
            pc["start"], pc["end"], pc["step"], pc["ramp_from_ambient"], rr["initial"], rr["lower_bound"],
            lim["tank_temperature"], lim["peak_flow"], lim["hose_pressure"], st["valve_model"],
            stop_q, stop[stop_q], stop["soc_reference"], stop["decided_by"], stop["nominal_end_pressure"],
        )
    else:
        ctl = m["control"]
        control = "flow" if "flow" in ctl else "ramp_rate"
        stop_q = next(q for q in ("pressure", "temperature", "soc") if q in stop)
        case.defuel = DefuelSettings(state["pressure"], state["gas_temperature"], control, ctl[control],
                                     stop_q, stop[stop_q], stop["soc_reference"])
    check_limits(case)
    return case


# Table sizes of the engines' sheet reader.
MAX_COMPONENTS = 99
MAX_ELEMENTS = 255
MAX_CHILDREN = 29
MAX_TANKS_FILL = 49
MAX_ELEMENTS_DEFUEL = 199


def check_limits(case: Case) -> None:
    src = str(case.source) if case.source else "case"
    lines = case.lines()
    ncomp = len(lines) + len(case.tanks)
    nelem = sum(len(line.pipes) + 1 for line in lines) + len(case.tanks)
    line0 = case.flow_path.line
    if ncomp > MAX_COMPONENTS:
        raise TavrinError(f"{src}:{line0}: flow_path: {ncomp} lines and tanks; the engines hold at most "
                          f"{MAX_COMPONENTS}")
    limit = MAX_ELEMENTS if case.kind == "fill" else MAX_ELEMENTS_DEFUEL
    if nelem > limit:
        raise TavrinError(f"{src}:{line0}: flow_path: {nelem} pipes, fittings and tanks; the engine holds at most "
                          f"{limit}")
    if case.kind == "fill" and len(case.tanks) > MAX_TANKS_FILL:
        raise TavrinError(f"{src}:{line0}: tanks: {len(case.tanks)} tanks; the fill engine holds at most "
                          f"{MAX_TANKS_FILL}")
    for line in lines:
        if len(line.branches) > MAX_CHILDREN:
            raise TavrinError(f"{src}:{line.line}: branches: {len(line.branches)} lines; at most {MAX_CHILDREN} per "
                              "fitting")


def load_case(path: str | Path) -> Case:
    """Read and check a case file; raises TavrinError naming file, line, key and value on any fault."""
    return case_from_tree(load_yaml(path), str(path))


def loads_case(text: str, source: str = "<case>") -> Case:
    return case_from_tree(load_yaml(source, text), source)


def with_overrides(case: Case, *, ambient_temperature=None, initial_pressure=None, precooling=None,
                   target_temperature=None) -> Case:
    """A copy of ``case`` with run conditions changed (for tables of runs and replays).

    Values are case-file texts with units ("30 degC", "10 MPa") or floats in the sheet units (degC, MPa).
    ``precooling`` is a single temperature or a (start, end, step) triple. Each is checked against the
    schema's range; per-tank initial pressures are dropped when the initial pressure is overridden.
    """
    out = copy.deepcopy(case)
    checker = rules.Checker("override", {})

    def value(v, rule, key):
        if isinstance(v, (int, float)) and not isinstance(v, bool):
            v = f"{units.format_number(float(v))} {units.sheet_unit_text(rule.dim)}"
        return checker.check(v, rule, key, 0)

    top, _ = schema.case_schema(case.kind)
    if ambient_temperature is not None:
        out.ambient_temperature = value(ambient_temperature, top.fields["ambient_temperature"], "ambient_temperature")
    state_rules = top.fields["initial_state"].fields
    settings = out.settings
    if initial_pressure is not None:
        settings.initial_pressure = value(initial_pressure, state_rules["pressure"], "initial_state.pressure")
        for tank in out.tanks.values():
            tank.initial_pressure = None
    if precooling is not None:
        if case.kind != "fill":
            raise TavrinError("override: precooling applies to a fill only")
        pc = top.fields["station"].fields["precooling"].fields
        if isinstance(precooling, (tuple, list)):
            start, end, step = precooling
        else:
            start = end = precooling
            step = 1.0
        out.fill_settings.precool_start = value(start, pc["start"], "station.precooling.start")
        out.fill_settings.precool_end = value(end, pc["end"], "station.precooling.end")
        out.fill_settings.precool_step = value(step, pc["step"], "station.precooling.step")
        if out.fill_settings.precool_start > out.fill_settings.precool_end + 0.1:
            raise TavrinError("override: station.precooling: the end is below the start")
    if target_temperature is not None:
        if case.kind != "fill":
            raise TavrinError("override: target_temperature applies to a fill only")
        lim = top.fields["station"].fields["limits"].fields
        out.fill_settings.target_temperature = value(target_temperature, lim["tank_temperature"],
                                                     "station.limits.tank_temperature")
    return out
