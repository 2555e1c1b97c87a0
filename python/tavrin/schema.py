"""The declared schema of the case files (keys, types, dimensions, ranges) and its checker.

Each check failure is one TavrinError: "case.yaml:14: station.limits.peak_flow: '60 g' is not a mass flow
(unit 'g'); write it like '60 g/s'". Values come out in the units of the parameter sheet.
"""

from __future__ import annotations

import difflib  # noqa: F401 (also used by tavrin.case)
from dataclasses import dataclass, field

from tavrin import units
from tavrin.errors import TavrinError
from tavrin.yaml_source import Mapping, Sequence

MISSING = object()


@dataclass
class Rule:
    help: str = ""  # what is allowed, in words
    default: object = MISSING

    @property
    def required(self) -> bool:
        return self.default is MISSING


@dataclass
class Quantity(Rule):
    dim: units.Dimension = units.LENGTH
    low: float | None = None  # in the sheet unit
    high: float | None = None
    low_open: bool = True  # low itself not allowed
    high_open: bool = False


@dataclass
class Number(Rule):
    """A plain number without unit (flow coefficient)."""

    low: float | None = None
    high: float | None = None
    low_open: bool = True
    high_open: bool = False


@dataclass
class Integer(Rule):
    low: int | None = None
    high: int | None = None


@dataclass
class Boolean(Rule):
    pass


@dataclass
class Choice(Rule):
    values: tuple = ()
    # Words people use for a value, to suggest it where spelling alone would suggest another one
    # ("fueling" is closer in letters to "defuel" than to "fill").
    aliases: dict = field(default_factory=dict)


@dataclass
class Text(Rule):
    """A name; names end up in the sheet's first column, so no commas or line breaks (``free``: any line)."""

    free: bool = False


@dataclass
class Anything(Rule):
    """Kept as written, with its lines (the ``measured`` section is checked by the report)."""


@dataclass
class Map(Rule):
    fields: dict = field(default_factory=dict)
    exactly_one: tuple = ()  # groups of keys of which exactly one must be given


@dataclass
class MapOf(Rule):
    """A mapping of user names to items (materials, tanks)."""

    item: Rule = None
    min_items: int = 1


@dataclass
class ListOf(Rule):
    item: Rule = None
    min_items: int = 1


@dataclass
class Ref(Rule):
    """A rule defined later by name (the flow path is recursive)."""

    name: str = ""


def _number_text(value: float, dim: units.Dimension | None) -> str:
    text = units.format_number(value)
    return f"{text} {units.sheet_unit_text(dim)}" if dim is not None else text


def range_text(low, high, low_open, high_open, dim=None) -> str:
    parts = []
    if low is not None:
        parts.append(f"{'above' if low_open else 'at least'} {_number_text(low, dim)}")
    if high is not None:
        parts.append(f"{'below' if high_open else 'at most'} {_number_text(high, dim)}")
    return " and ".join(parts)


def _in_range(v, low, high, low_open, high_open) -> bool:
    if low is not None and (v <= low if low_open else v < low):
        return False
    if high is not None and (v >= high if high_open else v > high):
        return False
    return True


def one_line(text: str) -> str:
    """``text`` with line breaks and control characters written as escapes, so a message stays one line."""
    if text.isprintable():
        return text
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def shown(value) -> str:
    """A value as the message quotes it."""
    if isinstance(value, (Mapping, dict)):
        return "a mapping"
    if isinstance(value, (Sequence, list)):
        return "a list"
    if value is None:
        return "an empty value"
    text = str(value)
    if not text.isprintable():
        return repr(text)  # line breaks and control characters as escapes, so the message stays one line
    return f"'{text}'"


class _Collected(Exception):
    """A fault recorded by a collecting checker: the value that holds it is skipped, its siblings checked."""


class Checker:
    def __init__(self, source: str, rules: dict[str, Rule], collect: bool = False):
        self.source = source
        self.rules = rules  # named rules for Ref
        # collect: record every fault (``errors``) instead of stopping at the first
        self.errors: list[str] | None = [] if collect else None

    def fail(self, line: int, path: str, text: str):
        where = f"{self.source}:{line}" if line else self.source
        message = f"{where}: {one_line(path)}: {one_line(text)}"
        if self.errors is not None:
            self.errors.append(message)
            raise _Collected
        raise TavrinError(message)

    def note(self, line: int, path: str, text: str):
        """A fault after which the checking of the same mapping can go on (unknown or missing keys)."""
        try:
            self.fail(line, path, text)
        except _Collected:
            pass

    def check(self, value, rule: Rule, path: str, line: int):
        if isinstance(rule, Ref):
            rule = self.rules[rule.name]
        method = getattr(self, "_" + type(rule).__name__.lower())
        if self.errors is None:
            return method(value, rule, path, line)
        try:
            return method(value, rule, path, line)
        except _Collected:
            return None

    def _quantity(self, value, rule: Quantity, path, line):
        try:
            v = units.to_sheet(value, rule.dim)
        except units.UnitProblem as problem:
            self.fail(line, path, f"{shown(value)} {problem}")
        if not _in_range(v, rule.low, rule.high, rule.low_open, rule.high_open):
            allowed = range_text(rule.low, rule.high, rule.low_open, rule.high_open, rule.dim)
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {allowed}")
        return v

    def _number(self, value, rule: Number, path, line):
        if isinstance(value, str):
            try:
                value = float(value)
            except ValueError:
                self.fail(line, path, f"{shown(value)} is not a number; {rule.help}")
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(line, path, f"{shown(value)} is not a number; {rule.help}")
        v = float(value)
        if v != v or v in (float("inf"), float("-inf")) or not _in_range(
            v, rule.low, rule.high, rule.low_open, rule.high_open
        ):
            allowed = range_text(rule.low, rule.high, rule.low_open, rule.high_open)
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {allowed}")
        return v

    def _integer(self, value, rule: Integer, path, line):
        if isinstance(value, bool) or not isinstance(value, int):
            self.fail(line, path, f"{shown(value)} is not a whole number; {rule.help}")
        if (rule.low is not None and value < rule.low) or (rule.high is not None and value > rule.high):
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {rule.help}")
        return value

    def _boolean(self, value, rule: Boolean, path, line):
        if not isinstance(value, bool):
            self.fail(line, path, f"{shown(value)} is not true or false; {rule.help}")
        return value

    def _choice(self, value, rule: Choice, path, line):
        if value not in rule.values:
            allowed = ", ".join(f"'{v}'" for v in rule.values)
            hint = ""
            if isinstance(value, str):
                close = difflib.get_close_matches(value, [str(v) for v in rule.values], n=1)
                alias = rule.aliases.get(value.strip().lower())
                close = [alias] if alias else close
                hint = f"; did you mean '{close[0]}'?" if close else ""
            self.fail(line, path, f"{shown(value)} is not one of {allowed}{hint}")
        return value

    def _text(self, value, rule: Text, path, line):
        if isinstance(value, bool) or not isinstance(value, (str, int, float)):
            self.fail(line, path, f"{shown(value)} is not a text; {rule.help}")
        value = str(value)
        if rule.free and "\n" not in value:
            return value
        if "," in value or "\n" in value or "\r" in value or not value.strip():
            self.fail(line, path, f"{shown(value)} cannot be used: a name must be non-empty, without commas or line breaks")
        return value

    def _anything(self, value, rule, path, line):
        return value

    def _map(self, value, rule: Map, path, line):
        if not isinstance(value, Mapping):
            self.fail(line, path, f"{shown(value)} must be a mapping of keys ({', '.join(rule.fields)})")
        out = Mapping(value.line)
        for key in value:
            if key not in rule.fields:
                self._unknown(value, key, list(rule.fields), path)
        for key, sub in rule.fields.items():
            sub_path = f"{path}.{key}" if path else str(key)
            if key in value:
                out[key] = self.check(value[key], sub, sub_path, value.value_line[key])
                out.key_line[key] = value.key_line[key]
                out.value_line[key] = value.value_line[key]
            elif sub.required:
                if any(key in group for group in rule.exactly_one):
                    continue
                resolved = self.rules[sub.name] if isinstance(sub, Ref) else sub
                self.note(value.line, path or "case", f"missing key '{key}' ({resolved.help})")
            elif sub.default is not None:
                out[key] = sub.default
        for group in rule.exactly_one:
            given = [k for k in group if k in value]
            if len(given) != 1:
                names = ", ".join(f"'{k}'" for k in group)
                if given:
                    self.fail(value.key_line[given[1]], path or "case", f"give only one of {names}, not both '{given[0]}' and '{given[1]}'")
                self.fail(value.line, path or "case", f"missing one of the keys {names}")
        return out

    def _unknown(self, value: Mapping, key, allowed: list, path: str):
        close = difflib.get_close_matches(str(key), allowed, n=1)
        hint = f"did you mean '{close[0]}'? " if close else ""
        key_path = f"{path}.{key}" if path else str(key)
        self.note(value.key_line[key], key_path, f"unknown key; {hint}allowed keys: {', '.join(allowed)}")

    def _mapof(self, value, rule: MapOf, path, line):
        if not isinstance(value, Mapping) or len(value) < rule.min_items:
            self.fail(line, path, f"{shown(value)} must be a mapping of names to entries ({rule.help})")
        out = Mapping(value.line)
        for key in value:
            name = self._text(key, Text(), path, value.key_line[key])
            out[name] = self.check(value[key], rule.item, f"{path}.{name}", value.value_line[key])
            out.key_line[name] = value.key_line[key]
            out.value_line[name] = value.value_line[key]
        return out

    def _listof(self, value, rule: ListOf, path, line):
        if not isinstance(value, Sequence):
            self.fail(line, path, f"{shown(value)} must be a list ({rule.help})")
        if len(value) < rule.min_items:
            n = len(value)
            self.fail(line, path, f"has {n} {'entry' if n == 1 else 'entries'}; allowed: {rule.help}")
        out = Sequence(value.line)
        for i, item in enumerate(value):
            out.append(self.check(item, rule.item, f"{path}[{i + 1}]", value.item_line[i]))
            out.item_line.append(value.item_line[i])
        return out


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
                    "flow_coefficient": Number(help="flow coefficient above 0 (meaning set by the valve model)", low=0.0),
                    "name": Text(help="name of the fitting", default=None),
                },
            ),
            "next": Ref(help="the line fed by this one", name="line", default=None),
            "branches": ListOf(help="at least two lines fed in parallel", item=Ref(name="line"), min_items=2, default=None),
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
# degC: the usual lower service temperature of vehicle hydrogen tanks; a defueling that takes the gas below
# it is flagged (the engine runs on regardless).
LOWEST_GAS_TEMPERATURE = -40.0
KIND_ALIASES = {
    "fueling": "fill", "fuelling": "fill", "refueling": "fill", "refuelling": "fill", "filling": "fill",
    "fuel": "fill", "refuel": "fill", "defueling": "defuel", "defuelling": "defuel", "discharge": "defuel",
    "discharging": "defuel", "empty": "defuel",
}


def case_schema(kind: str) -> tuple[Map, dict]:
    """The top-level rule of a case of ``kind`` ('fill' or 'defuel') and the named rules."""
    ambient = _q(units.TEMPERATURE, "ambient temperature, e.g. '25 degC'", low=-60.0, high=60.0, low_open=False)
    top = {
        "kind": Choice(help="'fill' or 'defuel'", values=("fill", "defuel"), aliases=KIND_ALIASES),
        "title": Text(help="a one-line title", default=None, free=True),
        "ambient_temperature": ambient,
        "materials": MapOf(help="wall materials by name", item=_material()),
        "tanks": MapOf(help="tanks by name", item=_tank(kind)),
        "flow_path": Ref(help="the line fed by the station (pipes, fitting, next/branches/tank)", name="line"),
        "measured": Anything(help="measured data for the report", default=None),
    }
    soc_ref = _q(units.PRESSURE, "nominal working pressure of the SOC reference: 70, 50 or 35 MPa", low=0.0, high=100.0, default=70.0)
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
                        "start": _q(units.TEMPERATURE, "first precooling temperature, e.g. '-40 degC'", low=-73.15, high=226.85, low_open=False),
                        "end": _q(units.TEMPERATURE, "last precooling temperature, e.g. '-20 degC'", low=-73.15, high=226.85, low_open=False),
                        "step": _q(units.TEMPERATURE_DIFFERENCE, "sweep step, e.g. '10 K'", low=0.0, high=300.0),
                        "ramp_from_ambient": Boolean(
                            help="true: the delivered gas falls from ambient over the first 30 s", default=False
                        ),
                    },
                ),
                "ramp_rate": Map(
                    help="initial (or its other name maximum) and lower_bound of the ramp-rate search",
                    fields={
                        # The search starts here and only goes down from it: the ceiling of the search.
                        "initial": _q(units.RAMP_RATE, "first and highest ramp rate tried, e.g. '30 MPa/min'",
                                      low=0.0, high=1000.0),
                        "maximum": _q(units.RAMP_RATE, "the same as initial: the highest ramp rate the search "
                                      "tries, e.g. '60 MPa/min'", low=0.0, high=1000.0),
                        "lower_bound": _q(units.RAMP_RATE, "lowest ramp rate, e.g. '1 MPa/min'", low=0.0, high=1000.0),
                    },
                    exactly_one=(("initial", "maximum"),),
                ),
                "limits": Map(
                    help="tank_temperature, peak_flow, hose_pressure",
                    fields={
                        "tank_temperature": _q(units.TEMPERATURE, "target (highest) tank gas temperature, e.g. '85 degC'", low=-73.15, high=226.85),
                        "peak_flow": _q(units.MASS_FLOW_KG, "allowable peak mass flow, e.g. '60 g/s'", low=0.0, high=100.0),
                        "hose_pressure": _q(units.PRESSURE, "upper limit of the hose pressure, e.g. '87.5 MPa'", low=0.0, high=200.0),
                    },
                ),
                "valve_model": Integer(help="flow formula of the fittings: 1, 2, 3 or 4", low=1, high=4),
            },
        )
        top["stop"] = Map(
            help="soc or pressure, nominal_end_pressure",
            fields={
                "soc": _q(units.SOC, "state of charge at which the fill ends, e.g. '100 %'", low=0.0, high=200.0),
                "pressure": _q(units.PRESSURE, "highest tank pressure at which the fill ends, e.g. '70 MPa'", low=0.0, high=100.0),
                "soc_reference": soc_ref,
                "decided_by": Choice(
                    help="'coldest tank' or 'hottest tank'", values=("coldest tank", "hottest tank"), default="coldest tank"
                ),
                "nominal_end_pressure": _q(units.PRESSURE, "end pressure of the nominal fill time, e.g. '70 MPa'", low=0.0, high=200.0),
            },
            exactly_one=(("soc", "pressure"),),
        )
    else:
        top["initial_state"] = Map(
            help="pressure, gas_temperature",
            fields={
                "pressure": _q(units.PRESSURE, "initial pressure, e.g. '70 MPa'", low=0.0, high=100.0),
                "gas_temperature": _q(units.TEMPERATURE, "initial tank gas temperature, e.g. '25 degC'", low=-73.15, high=226.85),
            },
        )
        top["limits"] = Map(
            help="lowest_gas_temperature",
            fields={
                "lowest_gas_temperature": _q(
                    units.TEMPERATURE, "lowest allowed tank gas temperature, flagged when crossed, e.g. '-40 degC'",
                    low=-273.15, high=226.85, default=LOWEST_GAS_TEMPERATURE),
            },
            default=None,
        )
        top["control"] = Map(
            help="flow or ramp_rate",
            fields={
                "flow": _q(units.MASS_FLOW_G, "discharge flow target, e.g. '2 g/s'", low=0.0, high=10000.0),
                "ramp_rate": _q(units.RAMP_RATE, "regulator pressure ramp rate, e.g. '2 MPa/min'", low=0.0, high=1000.0),
            },
            exactly_one=(("flow", "ramp_rate"),),
        )
        top["stop"] = Map(
            help="pressure, temperature or soc",
            fields={
                "pressure": _q(units.PRESSURE, "highest tank pressure at which the discharge ends, e.g. '5 MPa'", low=0.0, high=100.0, low_open=False),
                "temperature": _q(units.TEMPERATURE, "highest tank gas temperature at which the discharge ends, e.g. '-40 degC'", low=-273.15, high=226.85),
                "soc": _q(units.SOC, "highest state of charge at which the discharge ends, e.g. '10 %'", low=0.0, high=200.0, low_open=False),
                "soc_reference": soc_ref,
            },
            exactly_one=(("pressure", "temperature", "soc"),),
        )
    return Map(help="a case", fields=top), {"line": _line(kind)}
