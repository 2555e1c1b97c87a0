"""The declared schema of the input files: case files, their ``measured`` section and the matrix files of
tables; every key with its type, dimension, range and help text.

The rules and their checker are in ``tavrin.case.rules``; what the rules cannot say (a tank that feeds one
line only, a value given twice along an axis) the loaders check with the same checker.
"""

from __future__ import annotations

from dataclasses import replace

from tavrin import units
from tavrin.case.rules import (
    Anything,
    Boolean,
    Choice,
    Either,
    Empty,
    FilePath,
    Integer,
    ListOf,
    Map,
    MapOf,
    Number,
    Quantity,
    Ref,
    Rule,
    Text,
)

# --------------------------------------------------------------------------------------------
# The schema. Ranges keep values inside what the engines and their property grids (200-500 K,
# 0-100 MPa) can represent; the engines themselves check almost nothing.

FITTING_KINDS = ("breakaway", "nozzle", "receptacle", "manifold", "tank valve")


def _q(dim, help, **kw) -> Quantity:
    return Quantity(help=help, dim=dim, **kw)


def _material() -> Map:
    return Map(
        help="density, conductivity and specific heat of a wall material",
        fields={
            "density": _q(units.DENSITY, "wall density, e.g. '7900 kg/m^3'", low=0.0),
            "conductivity": _q(units.CONDUCTIVITY, "thermal conductivity, e.g. '16.3 W/(m*K)'", low=0.0),
            "specific_heat": _q(units.SPECIFIC_HEAT, "specific heat, e.g. '500 J/(kg*K)'", low=0.0),
        },
    )


def _layer(what: str) -> Map:
    return Map(
        help=f"the {what}: material name and thickness",
        fields={
            "material": Text(help="name of a material of the 'materials' section"),
            "thickness": _q(units.LENGTH, f"{what} thickness, e.g. '6 mm'", low=0.0, high=1.0),
        },
    )


def _pipe(kind: str) -> Map:
    fields = {
        "inner_diameter": _q(units.LENGTH, "bore, e.g. '6 mm'", low=0.0, high=1.0),
        "outer_diameter": _q(units.LENGTH, "outer diameter above the bore, e.g. '9.5 mm'", low=0.0, high=1.0),
        "length": _q(units.LENGTH, "pipe length, e.g. '2.5 m'", low=0.0, high=1000.0),
        "material": Text(help="name of a material of the 'materials' section"),
        "outer_heat_transfer": _q(
            units.HEAT_TRANSFER, "outer heat-transfer coefficient, e.g. '5 W/(m^2*K)'", low=0.0, low_open=False
        ),
    }
    if kind == "fill":
        fields["bends"] = Integer(help="number of 90-degree bends, 0 or more", low=0, high=1000, default=0)
    return Map(help="a pipe: inner_diameter, outer_diameter, length, material, outer_heat_transfer", fields=fields)


def _line(kind: str) -> Map:
    return Map(
        help="a line: pipes, fitting, and one of next, branches, tank",
        fields={
            "name": Text(help="name of the line", default=None),
            "pipes": ListOf(help="at least one pipe", item=_pipe(kind), min_items=1),
            "fitting": Map(
                help="the end fitting: kind and flow_coefficient",
                fields={
                    "kind": Choice(help="kind of end fitting", values=FITTING_KINDS),
                    "flow_coefficient": Number(help="flow coefficient above 0 (meaning set by the valve model)",
                                               low=0.0),
                    "name": Text(help="name of the fitting", default=None),
                },
            ),
            "next": Ref(help="the line fed by this one", name="line", default=None),
            "branches": ListOf(help="at least two lines fed in parallel", item=Ref(name="line"), min_items=2,
                               default=None),
            "tank": Text(help="name of the tank of the 'tanks' section fed by this line", default=None),
        },
        exactly_one=(("next", "branches", "tank"),),
    )


def _tank(kind: str) -> Map:
    fields = {
        "number": Integer(help="number shown in the results (1 or more)", low=1, high=999999999, default=None),
        "volume": _q(units.VOLUME, "inner volume, e.g. '61 L'", low=0.0, high=10.0),
        "inner_area": _q(units.AREA, "inner surface area, e.g. '1.04 m^2'", low=0.0, high=100.0),
        "inner_diameter": _q(units.LENGTH, "inner diameter, e.g. '260 mm'", low=0.0, high=5.0),
        "liner": _layer("liner"),
        "shell": _layer("CFRP shell"),
        "outer_heat_transfer": _q(
            units.HEAT_TRANSFER, "outer heat-transfer coefficient, e.g. '6 W/(m^2*K)'", low=0.0, low_open=False
        ),
        "initial_pressure": _q(units.PRESSURE, "this tank's initial pressure", low=0.0, high=100.0, default=None),
    }
    if kind == "defuel":
        fields["initial_temperature"] = _q(
            units.TEMPERATURE, "this tank's initial gas temperature", low=-73.15, high=226.85, default=None
        )
    return Map(help="a tank", fields=fields)


SOC_REFERENCES = (70.0, 50.0, 35.0)


def case_schema(kind: str) -> tuple[Map, dict]:
    """The top-level rule of a case of ``kind`` ('fill' or 'defuel') and the named rules."""
    ambient = _q(units.TEMPERATURE, "ambient temperature, e.g. '25 degC'", low=-60.0, high=60.0, low_open=False)
    top = {
        "kind": Choice(help="'fill' or 'defuel'", values=("fill", "defuel")),
        "title": Text(help="a one-line title", default=None, free=True),
        "ambient_temperature": ambient,
        "materials": MapOf(help="wall materials by name", item=_material()),
        "tanks": MapOf(help="tanks by name", item=_tank(kind)),
        "flow_path": Ref(help="the line fed by the station (pipes, fitting, next/branches/tank)", name="line"),
        "measured": replace(measured_schema(), default=None),
    }
    soc_ref = _q(units.PRESSURE, "nominal working pressure of the SOC reference: 70, 50 or 35 MPa", low=0.0,
                 high=100.0, default=70.0)
    if kind == "fill":
        top["initial_state"] = Map(
            help="pressure, tank_temperature",
            fields={
                "pressure": _q(units.PRESSURE, "initial pressure, e.g. '2 MPa'", low=0.0, high=100.0),
                "tank_temperature": Choice(
                    help="'ambient' or 'hot soak' (the hot-soak table of the ambient temperature)",
                    values=("ambient", "hot soak"),
                ),
                "temperature_offset": _q(
                    units.TEMPERATURE_DIFFERENCE, "subtracted from the tank temperature, e.g. '0 K'",
                    low=-100.0, high=100.0, low_open=False, default=0.0,
                ),
            },
        )
        top["station"] = Map(
            help="precooling, ramp_rate, limits, valve_model",
            fields={
                "precooling": Map(
                    help="start, end, step of the precooling sweep",
                    fields={
                        "start": _q(units.TEMPERATURE, "first precooling temperature, e.g. '-40 degC'", low=-73.15,
                                    high=226.85, low_open=False),
                        "end": _q(units.TEMPERATURE, "last precooling temperature, e.g. '-20 degC'", low=-73.15,
                                  high=226.85, low_open=False),
                        "step": _q(units.TEMPERATURE_DIFFERENCE, "sweep step, e.g. '10 K'", low=0.0, high=300.0),
                        "ramp_from_ambient": Boolean(
                            help="true: the delivered gas falls from ambient over the first 30 s", default=False
                        ),
                    },
                ),
                "ramp_rate": Map(
                    help="initial and lower_bound of the ramp-rate search",
                    fields={
                        "initial": _q(units.RAMP_RATE, "first ramp rate tried, e.g. '30 MPa/min'", low=0.0,
                                      high=1000.0),
                        "lower_bound": _q(units.RAMP_RATE, "lowest ramp rate, e.g. '1 MPa/min'", low=0.0, high=1000.0),
                    },
                ),
                "limits": Map(
                    help="tank_temperature, peak_flow, hose_pressure",
                    fields={
                        "tank_temperature": _q(units.TEMPERATURE,
                                               "target (highest) tank gas temperature, e.g. '85 degC'",
                                               low=-73.15, high=226.85),
                        "peak_flow": _q(units.MASS_FLOW_KG, "allowable peak mass flow, e.g. '60 g/s'", low=0.0,
                                        high=100.0),
                        "hose_pressure": _q(units.PRESSURE, "upper limit of the hose pressure, e.g. '87.5 MPa'",
                                            low=0.0, high=200.0),
                    },
                ),
                "valve_model": Integer(help="flow formula of the fittings: 1, 2, 3 or 4", low=1, high=4),
            },
        )
        top["stop"] = Map(
            help="soc or pressure, nominal_end_pressure",
            fields={
                "soc": _q(units.SOC, "state of charge at which the fill ends, e.g. '100 %'", low=0.0, high=200.0),
                "pressure": _q(units.PRESSURE, "highest tank pressure at which the fill ends, e.g. '70 MPa'", low=0.0,
                               high=100.0),
                "soc_reference": soc_ref,
                "decided_by": Choice(
                    help="'coldest tank' or 'hottest tank'", values=("coldest tank",
                                                                     "hottest tank"), default="coldest tank"
                ),
                "nominal_end_pressure": _q(units.PRESSURE, "end pressure of the nominal fill time, e.g. '70 MPa'",
                                           low=0.0, high=200.0),
            },
            exactly_one=(("soc", "pressure"),),
        )
    else:
        top["initial_state"] = Map(
            help="pressure, gas_temperature",
            fields={
                "pressure": _q(units.PRESSURE, "initial pressure, e.g. '70 MPa'", low=0.0, high=100.0),
                "gas_temperature": _q(units.TEMPERATURE, "initial tank gas temperature, e.g. '25 degC'", low=-73.15,
                                      high=226.85),
            },
        )
        top["control"] = Map(
            help="flow or ramp_rate",
            fields={
                "flow": _q(units.MASS_FLOW_G, "discharge flow target, e.g. '2 g/s'", low=0.0, high=10000.0),
                "ramp_rate": _q(units.RAMP_RATE, "regulator pressure ramp rate, e.g. '2 MPa/min'", low=0.0,
                                high=1000.0),
            },
            exactly_one=(("flow", "ramp_rate"),),
        )
        top["stop"] = Map(
            help="pressure, temperature or soc",
            fields={
                "pressure": _q(units.PRESSURE, "highest tank pressure at which the discharge ends, e.g. '5 MPa'",
                               low=0.0, high=100.0, low_open=False),
                "temperature": _q(units.TEMPERATURE,
                                  "highest tank gas temperature at which the discharge ends, e.g. '-40 degC'",
                                  low=-273.15, high=226.85),
                "soc": _q(units.SOC, "highest state of charge at which the discharge ends, e.g. '10 %'", low=0.0,
                          high=200.0, low_open=False),
                "soc_reference": soc_ref,
            },
            exactly_one=(("pressure", "temperature", "soc"),),
        )
    return Map(help="a case", fields=top), {"line": _line(kind)}


def measured_schema() -> Map:
    """The ``measured`` section of a case file: the log to lay over the simulated curves of the report."""
    return Map(
        help="file, columns and optionally time and tcool",
        fields={
            "file": Text(help="the measured log (CSV), relative to the case file", free=True),
            "time": Text(help="the log's time column, in s (default: its first column)", free=True, default=None),
            "tcool": Quantity(help="the precooling temperature of the sweep point the log belongs to, e.g. '-40 degC'",
                              dim=units.TEMPERATURE, low=-273.15, bare=True, default=None),
            "columns": MapOf(help="'measured column: simulated column' lines", key=Text(free=True),
                             item=Text(help="a simulated column: its name or a part that fits one column", free=True)),
        },
    )


def matrix_schema() -> Map:
    """A matrix file: the base fill case and the axes of a table, with the case schema's own rules for the
    values the axes set."""
    top, _ = case_schema("fill")
    station = top.fields["station"].fields
    sweep = station["precooling"].fields
    precooling = Either(
        help="one temperature ('-40 degC') or a mapping of start, end and step",
        choices=(sweep["start"], Map(help="start, end and step of the precooling sweep",
                                     fields={k: sweep[k] for k in ("start", "end", "step")})),
        default=None,
    )
    overrides = {"precooling": precooling,
                 "target_temperature": replace(station["limits"].fields["tank_temperature"], default=None)}

    def axis(value: Rule, what: str) -> ListOf:
        item = Map(help=f"value (the {what}), precooling, target_temperature",
                   fields={"value": replace(value, help=f"the {what}"), **overrides})
        return ListOf(help=f"{what}s: one or a list, each a value or a mapping of value and overrides",
                      item=Either(help=f"a value or a mapping of value and overrides ({value.help})",
                                  choices=(value, item)),
                      single=True, default=None)

    case_file = FilePath(help="give a case file (YAML), relative to this file")
    # A variant may change nothing (an empty mapping): the base case's tanks as they are.
    changes = MapOf(help="names to the keys they change", min_items=0,
                    item=MapOf(help="keys to their new values", item=Anything(), min_items=0))
    variant = Either(
        help="empty (the base case's tanks), a case file, or a mapping of case or tanks/materials and overrides",
        choices=(Empty(), case_file, Map(help="case or tanks/materials, precooling, target_temperature", fields={
            "case": replace(case_file, default=None),
            "tanks": replace(changes, help="tank names to the keys they change", default=None),
            "materials": replace(changes, help="material names to materials", default=None),
            **overrides,
        })),
    )
    axes = {
        "ambient_temperature": axis(top.fields["ambient_temperature"], "ambient temperature"),
        "initial_pressure": axis(top.fields["initial_state"].fields["pressure"], "initial pressure"),
        "tank_systems": Either(help="a list of case files or a mapping of names to variants", default=None,
                               choices=(ListOf(help="case files", item=case_file), MapOf(help="tank systems by name",
                                                                                         item=variant))),
        "precooling": precooling,
    }
    return Map(help="title, base, axes", fields={
        "title": Text(help="the table's title", free=True, default=None),
        "base": replace(case_file, help="the fill case file the table varies"),
        "axes": Map(help=", ".join(axes), fields=axes, default=None),
    })
