"""The time series under clean names: one table per tank and one for the station or regulator side, and all
of a result in long format.

The engines' files keep their own headers ("Vehicle tank #3 inlet gas temp [degC]", "... SOC [-]" holding
percent); here every quantity has a plain name and its unit, and no name is a part of another one's (the
gas temperature of a tank is "gas temperature", the temperature at its inlet "inlet temperature"), so a
filter on a name finds that quantity only.
"""

from __future__ import annotations

import pandas as pd

from tavrin.results.layout import DEFUEL_HEAD, DEFUEL_TAIL, DEFUEL_TANK, FILL_HEAD, FILL_TAIL, FILL_TANK

# Engine header -> (clean name, unit), for the columns of each tank ({n}: its number) and of the rest.
FILL_TANK_NAMES = dict(zip(FILL_TANK, [
    ("inlet pressure", "MPa"),
    ("inlet temperature", "degC"),
    ("gas pressure", "MPa"),
    ("gas temperature", "degC"),
    ("liner inner surface temperature", "degC"),
    ("liner-shell boundary temperature", "degC"),
    ("shell outer surface temperature", "degC"),
    ("SOC", "%"),
    ("injector velocity", "m/s"),
]))
DEFUEL_TANK_NAMES = dict(zip(DEFUEL_TANK, [
    ("regulator inlet pressure", "MPa"),
    ("regulator inlet temperature", "degC"),
    ("gas pressure", "MPa"),
    ("gas temperature", "degC"),
    ("liner inner surface temperature", "degC"),
    ("liner-shell boundary temperature", "degC"),
    ("shell outer surface temperature", "degC"),
    ("SOC", "%"),
]))
FILL_STATION_NAMES = dict(zip(FILL_HEAD + FILL_TAIL, [
    ("time", "s"),
    ("station mass flow", "g/s"),
    ("hose pressure", "MPa"),
    ("hose temperature", "degC"),
    ("MAT", "degC"),
    ("receptacle pressure", "MPa"),
    ("receptacle temperature", "degC"),
    ("ambient temperature", "degC"),
    ("ramp rate", "MPa/min"),
]))
DEFUEL_STATION_NAMES = dict(zip(DEFUEL_HEAD + DEFUEL_TAIL, [
    ("time", "s"),
    ("mass flow", "g/s"),
    ("regulator outlet pressure", "MPa"),
    ("regulator outlet temperature", "degC"),
    ("ambient temperature", "degC"),
]))

TIDY_COLUMNS = ["time [s]", "where", "quantity", "unit", "value"]


def _with_units(names: dict[str, tuple[str, str]]) -> dict[str, str]:
    return {header: f"{name} [{unit}]" for header, (name, unit) in names.items()}


def tank_table(series: pd.DataFrame, tanks: list[int], number: int, kind: str) -> pd.DataFrame:
    """The columns of tank ``number`` with the time, under clean names with units ("gas temperature [degC]")."""
    if number not in tanks:
        raise KeyError(f"no tank #{number} in these results (tanks: {', '.join(f'#{n}' for n in tanks)})")
    names = FILL_TANK_NAMES if kind == "fill" else DEFUEL_TANK_NAMES
    headers = {template.format(n=number): clean for template, clean in names.items()}
    table = series[["Time [s]"] + list(headers)].rename(columns={"Time [s]": "time [s]", **_with_units(headers)})
    table.attrs = {"units": {f"{name} [{unit}]": unit for name, unit in [("time", "s")] + list(headers.values())},
                   "tank": number}
    return table


def station_table(series: pd.DataFrame, kind: str) -> pd.DataFrame:
    """The columns that belong to no tank (flow, hose or regulator, MAT, ambient, ramp rate) with the time."""
    names = FILL_STATION_NAMES if kind == "fill" else DEFUEL_STATION_NAMES
    table = series[list(names)].rename(columns=_with_units(names))
    table.attrs = {"units": {f"{name} [{unit}]": unit for name, unit in names.values()}}
    return table


def tidy_table(series: pd.DataFrame, tanks: list[int], kind: str) -> pd.DataFrame:
    """Every value of a time series as one row: time [s], where ("station", "regulator" or "tank 3"),
    quantity, unit, value."""
    side = "station" if kind == "fill" else "regulator"
    parts = []
    time = series["Time [s]"]
    station = FILL_STATION_NAMES if kind == "fill" else DEFUEL_STATION_NAMES
    tank_names = FILL_TANK_NAMES if kind == "fill" else DEFUEL_TANK_NAMES
    columns = [(header, side, name, unit) for header, (name, unit) in station.items() if header != "Time [s]"]
    for n in tanks:
        columns += [(template.format(n=n), f"tank {n}", name, unit) for template, (name, unit) in tank_names.items()]
    for header, where, name, unit in columns:
        parts.append(pd.DataFrame({"time [s]": time.to_numpy(), "where": where, "quantity": name, "unit": unit,
                                   "value": series[header].to_numpy()}))
    return pd.concat(parts, ignore_index=True)[TIDY_COLUMNS]
