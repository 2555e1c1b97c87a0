"""Quantities of the case files: "8 mm", "25 degC", "30 MPa/min", "60 g/s", parsed once with pint.

Every quantity is turned into a plain float in the unit the parameter sheet uses (m, MPa, degC, kg/s,
...). A value already written in that unit passes unchanged, so a sheet converted to a case file and
back gives the engine the very same doubles. Any other unit is converted by pint and the result is
rounded to 15 significant digits, which removes the binary noise of the factor (14.3 mm -> 0.0143 m,
not 0.014300000000000002) and keeps every digit a person can have written.
"""

from __future__ import annotations

import math
import re
from dataclasses import dataclass

import pint

ureg = pint.UnitRegistry()
ureg.define("percent = 0.01 = pct")

_NUMBER = re.compile(r"^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*(.*?)\s*$")


class UnitProblem(ValueError):
    """A quantity that cannot be used; the message says what is expected (the caller adds where)."""


@dataclass(frozen=True)
class Dimension:
    """A kind of quantity as a case file writes it, with the unit of the parameter sheet."""

    name: str  # "length", "pressure", ...
    sheet_unit: str  # pint unit of the sheet value
    example: str  # shown in messages: "8 mm"
    difference: bool = False  # a temperature difference (K), not an absolute temperature

    @property
    def dimensionality(self):
        return ureg.Unit(self.sheet_unit).dimensionality


LENGTH = Dimension("length", "meter", "8 mm")
AREA = Dimension("area", "meter**2", "1.04 m^2")
VOLUME = Dimension("volume", "meter**3", "61 L")
PRESSURE = Dimension("pressure", "megapascal", "70 MPa")
TEMPERATURE = Dimension("temperature", "degC", "25 degC")
TEMPERATURE_DIFFERENCE = Dimension("temperature difference", "kelvin", "10 K", difference=True)
RAMP_RATE = Dimension("pressure ramp rate", "megapascal/minute", "30 MPa/min")
MASS_FLOW_KG = Dimension("mass flow", "kilogram/second", "60 g/s")
MASS_FLOW_G = Dimension("mass flow", "gram/second", "12 g/s")
DENSITY = Dimension("density", "kilogram/meter**3", "7900 kg/m^3")
CONDUCTIVITY = Dimension("thermal conductivity", "watt/(meter*kelvin)", "16.3 W/(m*K)")
SPECIFIC_HEAT = Dimension("specific heat", "joule/(kilogram*kelvin)", "500 J/(kg*K)")
HEAT_TRANSFER = Dimension("heat-transfer coefficient", "watt/(meter**2*kelvin)", "5 W/(m^2*K)")
SOC = Dimension("state of charge", "percent", "100 %")

_OFFSET_UNITS = {"degree_Celsius", "degree_Fahrenheit"}


def _unit_text(text: str) -> str:
    # pint's parser has no "%" sign; "m2", "m3" are common in engineering notes.
    text = text.replace("%", "percent")
    return re.sub(r"\b(m|mm|cm)([23])\b", r"\1**\2", text)


def split_quantity(text: str) -> tuple[str, str]:
    """"8 mm" -> ("8", "mm"); a text without a leading number raises UnitProblem."""
    match = _NUMBER.match(text)
    if not match:
        raise UnitProblem("is not a number with a unit")
    return match.group(1), match.group(2)


def parse_unit(unit_text: str) -> pint.Unit:
    try:
        unit = ureg.parse_units(_unit_text(unit_text))
    except Exception as error:  # noqa: BLE001 (pint's parser raises many kinds on text it cannot read)
        raise UnitProblem(f"has an unknown unit '{unit_text}'") from error
    return unit


def to_sheet(value, dim: Dimension) -> float:
    """A case-file value ("8 mm" or a bare number for dimensionless SOC) in the sheet unit of ``dim``."""
    if isinstance(value, bool) or not isinstance(value, (str, int, float)):
        raise UnitProblem(f"is not a {dim.name}; write a number with its unit, e.g. '{dim.example}'")
    if isinstance(value, (int, float)):
        raise UnitProblem(f"has no unit; write a {dim.name} with its unit, e.g. '{dim.example}'")
    number, unit_text = split_quantity(value)
    if not unit_text:
        raise UnitProblem(f"has no unit; write a {dim.name} with its unit, e.g. '{dim.example}'")
    unit = parse_unit(unit_text)
    target = ureg.Unit(dim.sheet_unit)
    if unit.dimensionality != target.dimensionality:
        raise UnitProblem(f"is not a {dim.name} (unit '{unit_text}'); write it like '{dim.example}'")
    # The unit's names from its full written form ("degree_Celsius / minute"), the one pint formats by default.
    names = set(re.findall(r"[A-Za-z_]+", format(unit, "")))
    if dim.difference and names & _OFFSET_UNITS:
        raise UnitProblem(f"is a temperature difference: write it in K or delta_degC, e.g. '{dim.example}'")
    magnitude = float(number)
    if not math.isfinite(magnitude):
        raise UnitProblem("is not a finite number")
    if unit == target:
        return magnitude
    quantity = ureg.Quantity(magnitude, unit)
    converted = float(quantity.to(target).magnitude)
    return float(f"{converted:.15g}")


def format_number(value: float) -> str:
    """Shortest text that reads back as the same double; integral values without ".0"."""
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return repr(float(value))


def from_sheet(value: float, dim: Dimension, display_unit: str | None = None) -> str:
    """A sheet value as case-file text, in ``display_unit`` when that reads back exactly, else the sheet unit."""
    if display_unit:
        unit = parse_unit(display_unit)
        converted = ureg.Quantity(value, ureg.Unit(dim.sheet_unit)).to(unit).magnitude
        text = f"{format_number(float(f'{converted:.15g}'))} {display_unit}"
        if to_sheet(text, dim) == value:
            return text
    return f"{format_number(value)} {sheet_unit_text(dim)}"


def sheet_unit_text(dim: Dimension) -> str:
    return {
        "meter": "m",
        "meter**2": "m^2",
        "meter**3": "m^3",
        "megapascal": "MPa",
        "degC": "degC",
        "kelvin": "K",
        "megapascal/minute": "MPa/min",
        "kilogram/second": "kg/s",
        "gram/second": "g/s",
        "kilogram/meter**3": "kg/m^3",
        "watt/(meter*kelvin)": "W/(m*K)",
        "joule/(kilogram*kelvin)": "J/(kg*K)",
        "watt/(meter**2*kelvin)": "W/(m^2*K)",
        "percent": "%",
    }[dim.sheet_unit]
