"""Checks across keys of a case: inputs that each pass their own range but cannot all be right together.

Each fault stops the case with one message naming the file, line, key and value, like the schema's own.
"""

from __future__ import annotations

import math

from tavrin.units import format_number

# A tank's inner surface against the flat-ended cylinder of its volume and inner diameter. Domed ends
# make the real surface smaller (a sphere, the limit, has 0.86 of that cylinder's surface), bosses and
# a liner's shape move it a little either way; the bundled tanks lie between 0.89 and 1.00. Outside
# 0.7 to 1.3 volume, diameter and area do not describe one vessel.
AREA_RATIO = (0.7, 1.3)
# A vessel whose flat-ended cylinder would be shorter than half its diameter is a disk, not a tank: the
# volume or the diameter is wrong (a sphere has two thirds of its diameter).
MIN_LENGTH_RATIO = 0.5


def _mm(metres: float) -> str:
    return f"{format_number(round(metres * 1000.0, 1))} mm"


def tank_geometry(name: str, volume: float, area: float, diameter: float) -> tuple[str, str] | None:
    """The key and the reason when volume (m^3), inner area (m^2) and inner diameter (m) contradict each
    other; None when they fit one vessel."""
    section = math.pi * diameter * diameter / 4.0
    length = volume / section  # m, of the flat-ended cylinder of this volume and bore
    litres = f"{format_number(round(volume * 1000.0, 6))} L"
    if length < MIN_LENGTH_RATIO * diameter:
        return ("inner_diameter", f"{format_number(diameter)} m does not fit the volume {litres}: a vessel of that "
                f"bore would be a disk {_mm(length)} long; check volume and inner_diameter")
    cylinder = 2.0 * section + math.pi * diameter * length
    low, high = AREA_RATIO
    if not low * cylinder <= area <= high * cylinder:
        return ("inner_area", f"{format_number(area)} m^2 is far from the {cylinder:.3g} m^2 of a cylinder of "
                f"{litres} with a {format_number(diameter)} m inner diameter ({_mm(length)} long; allowed "
                f"{low:g} to {high:g} times that); check volume, inner_area and inner_diameter")
    return None


def check_case(case, tree, fail) -> None:
    """Cross-key checks of a built case; ``tree`` is the checked mapping (for lines), ``fail(line, key,
    text)`` raises."""
    tanks = tree["tanks"]
    for name, tank in case.tanks.items():
        fault = tank_geometry(name, tank.volume, tank.inner_area, tank.inner_diameter)
        if fault:
            key, text = fault
            fail(tanks[name].value_line[key], f"tanks.{name}.{key}", text)
    state = tree["initial_state"]
    if case.kind == "fill":
        f = case.fill
        stop = tree["stop"]
        # t-final counts from the initial to the nominal end pressure, and the fill ends at the stop
        # pressure: a start at or above either has nothing to fill (the engine would report a negative time).
        ends = [("stop.nominal_end_pressure", f.nominal_end_pressure, stop.value_line["nominal_end_pressure"])]
        if f.stop_quantity == "pressure":
            ends.append(("stop.pressure", f.stop_value, stop.value_line["pressure"]))
        starts = [("initial_state.pressure", f.initial_pressure, state.value_line["pressure"])]
        starts += [(f"tanks.{t.name}.initial_pressure", t.initial_pressure,
                    tanks[t.name].value_line["initial_pressure"])
                   for t in case.tanks.values() if t.initial_pressure is not None]
        for key, start, line in starts:
            for end_key, end, _ in ends:
                if start >= end:
                    fail(line, key, f"{format_number(start)} MPa is not below {end_key} ({format_number(end)} MPa); "
                         "a fill starts below the pressure it fills to")
    else:
        d = case.defuel
        # The discharge ends when the largest tank value falls to the stop: one tank above it is enough.
        highest = max(t.initial_pressure if t.initial_pressure is not None else d.initial_pressure
                      for t in case.tanks.values())
        if d.stop_quantity == "pressure" and highest <= d.stop_value:
            fail(state.value_line["pressure"], "initial_state.pressure",
                 f"{format_number(highest)} MPa{'' if highest == d.initial_pressure else ' (the highest tank)'} is "
                 f"not above stop.pressure ({format_number(d.stop_value)} MPa); a discharge starts above the "
                 "pressure it ends at")
