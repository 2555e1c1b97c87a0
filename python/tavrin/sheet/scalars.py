"""The scalar rows of the sheet (rows 1..24): one table per kind says what each row holds, and drives both the
writing of a case's rows and the reading of a sheet's rows back into the case's settings.

A row's ``write`` gives its number for a case; its ``read`` gives the settings fields the number stands for
(``ambient_temperature`` is the case's own), or raises ValueError with what is wrong with the number.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Callable

from tavrin import units
from tavrin.case.model import Case, DefuelSettings, FillSettings

SOC_MODES = {70.0: 2, 50.0: 3, 35.0: 4}  # SOC reference pressure (MPa) -> SOC mode of a fill
SOC_REFERENCES = {mode: pressure for pressure, mode in SOC_MODES.items()}
DEFUEL_STOP_CODES = {"pressure": 0, "temperature": 1}  # a defueling's stop on SOC takes its SOC mode


def _unused_write(case: Case) -> float:
    return 0.0


def _unused_read(value: float) -> dict[str, Any]:
    return {}


@dataclass(frozen=True)
class Scalar:
    name: str
    description: str
    write: Callable[[Case], float] = _unused_write
    read: Callable[[float], dict[str, Any]] = _unused_read


def _settings(case: Case) -> FillSettings | DefuelSettings:
    return case.settings


def _value(name: str, description: str, key: str) -> Scalar:
    """A row holding one field as it is (the ambient temperature is the case's, the others the settings')."""
    if key == "ambient_temperature":
        return Scalar(name, description, lambda case: case.ambient_temperature, lambda v: {key: v})
    return Scalar(name, description, lambda case: getattr(_settings(case), key), lambda v: {key: v})


def _flag(name: str, description: str, key: str, what: str, values: tuple = (False, True)) -> Scalar:
    """A row holding 0 or 1 for a field of two values (``values``: the field at 0 and at 1)."""

    def read(v: float) -> dict:
        if v not in (0, 1):
            raise ValueError(f"{what} {units.format_number(v)} is not 0 or 1")
        return {key: values[int(v)]}

    return Scalar(name, description, lambda case: values.index(getattr(_settings(case), key)), read)


def _soc_mode_read(v: float) -> dict:
    mode = int(v)
    if mode not in (0, 2, 3, 4):
        raise ValueError(f"SOC mode {units.format_number(v)} is not 0, 2, 3 or 4")
    return {"stop_quantity": "pressure" if mode == 0 else "soc", "soc_reference": SOC_REFERENCES.get(mode, 70.0)}


def _soc_mode_write(case: Case) -> float:
    f = case.fill_settings
    return 0 if f.stop_quantity == "pressure" else SOC_MODES[f.soc_reference]


def stop_code(value: float) -> int:
    """The stop criterion of a defueling sheet (row 23): the first code 0..4 closer than 0.001; otherwise 0."""
    return next((c for c in range(5) if abs(value - c) < 0.001), 0)


def _stop_code_read(v: float) -> dict:
    code = stop_code(v)
    quantity = {0: "pressure", 1: "temperature"}.get(code, "soc")
    return {"stop_quantity": quantity, "soc_reference": SOC_REFERENCES.get(code, 70.0)}


def _stop_code_write(case: Case) -> float:
    d = case.defuel_settings
    code = DEFUEL_STOP_CODES.get(d.stop_quantity)
    return code if code is not None else SOC_MODES[d.soc_reference]


_UNUSED = Scalar("unused", "-")

FILL_SCALARS = (
    _value("Tamb", "ambient temperature [degC]", "ambient_temperature"),
    _UNUSED,
    Scalar("SOC mode", "0 pressure / 2-4 SOC at 70/50/35 MPa [-]", _soc_mode_write, _soc_mode_read),
    _value("Fill target", "MPa or SOC [%]", "stop_value"),
    Scalar("End on hottest tank", "flag [-]", lambda case: 1 if case.fill_settings.decided_by == "hottest tank" else 0,
           lambda v: {"decided_by": "hottest tank" if v > 0 else "coldest tank"}),
    # The engine replaces this row by each temperature of the sweep; it is written as the first one.
    Scalar("Precooling", "replaced by the sweep [degC]", lambda case: case.fill_settings.precool_start),
    _value("Sweep start", "precooling temperature [degC]", "precool_start"),
    _value("Sweep end", "precooling temperature [degC]", "precool_end"),
    _value("Sweep step", "[degC]", "precool_step"),
    _value("APRR lower bound", "[MPa/min]", "aprr_lower_bound"),
    _value("APRR initial", "[MPa/min]", "aprr_initial"),
    _value("Target temperature", "[degC]", "target_temperature"),
    _flag("Initial temp rule", "0 hot soak / 1 ambient [-]", "tank_temperature", "initial temp rule",
          ("hot soak", "ambient")),
    _value("Allowable peak flow", "[kg/s]", "peak_flow"),
    _value("Hose pressure limit", "[MPa]", "hose_pressure"),
    _flag("Precool ramp", "flag [-]", "ramp_from_ambient", "precool ramp flag"),
    _value("Initial temp offset", "[K]", "temperature_offset"),
    Scalar("Valve model", "[-]", lambda case: case.fill_settings.valve_model,
           lambda v: {"valve_model": int(v + 0.001)}),
    _value("Nominal end pressure", "[MPa]", "nominal_end_pressure"),
) + (_UNUSED,) * 5

DEFUEL_SCALARS = tuple(Scalar(f"Fueling row {r} (not used by defueling)", "-") for r in range(1, 20)) + (
    _value("Ambient temperature", "degC", "ambient_temperature"),
    Scalar("Control selector (0 ramp rate / 1 flow)", "-",
           lambda case: 1 if case.defuel_settings.control == "flow" else 0,
           lambda v: {"control": "ramp_rate" if v < 0.001 else "flow"}),
    _value("Ramp rate or flow target", "MPa/min or g/s", "control_value"),
    Scalar("Stop criterion (0 p / 1 T / 2-4 SOC)", "-", _stop_code_write, _stop_code_read),
    _value("End value", "MPa / degC / %", "stop_value"),
)


def scalar_table(kind: str) -> tuple[Scalar, ...]:
    return FILL_SCALARS if kind == "fill" else DEFUEL_SCALARS
