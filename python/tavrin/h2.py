"""Properties of normal hydrogen by name, in SI units, over the hyprop library::

    from tavrin import h2

    h2.density(p=70e6, T=288.15)              # 40.288... kg/m3
    h2.enthalpy(p=[35e6, 70e6], T=233.15)     # J/kg, numpy broadcasting
    h2.temperature(p=70e6, h=4.5e6)           # K, from pressure and enthalpy

Arguments are keywords: ``p`` in Pa, ``T`` in K, ``rho`` in kg/m3, ``h`` in J/kg, ``s`` in J/(kg K). They
are numbers, sequences or numpy arrays, broadcast against each other as numpy does; a scalar call gives a
float. Pint quantities are accepted for any argument (``ureg.Quantity(15, "degC")``, ``700 * ureg.bar``)
and, when one is given, the result is a pint quantity of the same registry in SI units.

The results are SI whatever the library's unit switch (``tavrin.hyprop.KPAMES``): with the switch at
Pa and K the routines are called as they are, and the values equal the raw routines' bit for bit; with
another switch the arguments are converted to its units (the library's own initial switch is Pa and
degC), which moves a temperature by at most one rounding of 273.15 K. The switch itself is left alone.

Where the library fails (a state outside its range, an inverse solver without convergence) the result is
NaN, and the call issues one ``tavrin.hyprop.HypropWarning`` that counts the failed values by cause.
"""

from __future__ import annotations

import numpy as np

from tavrin import hyprop

__all__ = ["density", "enthalpy", "entropy", "cp", "cv", "speed_of_sound", "viscosity", "conductivity",
           "temperature", "pressure"]

_ZERO_CELSIUS = 273.15  # K


def _raw(name: str):
    """A routine of tavrin.hyprop by its name (the native module's names are not known before it loads)."""
    return getattr(hyprop, name)


# The library's unit codes that are not Pa and K: (pressure factor to the library's unit, temperature
# offset to it). Any other code means Pa and K.
_SWITCH = {1: (1e-5, -_ZERO_CELSIUS), 2: (1e-5, 0.0), 3: (1.0, -_ZERO_CELSIUS)}

# Input name -> (SI unit for pint, what it is, for messages).
_UNITS = {"p": "pascal", "T": "kelvin", "rho": "kilogram / meter ** 3", "h": "joule / kilogram",
          "s": "joule / (kilogram * kelvin)"}


def _magnitudes(**given):
    """The arguments as float arrays in SI units, and the quantity class of the first pint quantity given
    (each unit registry has its own; a result made with it can be combined with the caller's quantities)."""
    quantity = None
    out = {}
    for name, value in given.items():
        if hasattr(value, "to") and hasattr(value, "magnitude") and hasattr(value, "units"):
            quantity = quantity or type(value)
            value = value.to(_UNITS[name]).magnitude
        out[name] = np.asarray(value, dtype=float)
    return out, quantity


def _result(value, quantity, unit: str):
    value = float(value) if np.ndim(value) == 0 else np.asarray(value)
    return value if quantity is None else quantity(value, unit)


def _library(p, T):
    """Pressure and temperature in the library's current units."""
    code = hyprop.current_settings()[0]
    if code not in _SWITCH:
        return p, T
    factor, offset = _SWITCH[code]
    return (p * factor if factor != 1.0 else p), (T + offset if offset else T)


def _of_p_t(routine, p, T, unit: str, transform=None):
    args, registry = _magnitudes(p=p, T=T)
    value = routine(*_library(args["p"], args["T"]))
    if transform is not None:
        value = transform(value)
    return _result(value, registry, unit)


def density(*, p, T):
    """Density [kg/m3] at pressure ``p`` [Pa] and temperature ``T`` [K].

    Example: ``h2.density(p=70e6, T=288.15)`` gives 40.288... kg/m3.
    """
    return _of_p_t(_raw("DVPT"), p, T, "kilogram / meter ** 3", lambda v: 1.0 / v)


def enthalpy(*, p, T):
    """Specific enthalpy [J/kg] at ``p`` [Pa] and ``T`` [K] (the library's reference state).

    Example: ``h2.enthalpy(p=70e6, T=288.15)`` gives about 4.495e6 J/kg.
    """
    return _of_p_t(_raw("DHPT"), p, T, "joule / kilogram")


def entropy(*, p, T):
    """Specific entropy [J/(kg K)] at ``p`` [Pa] and ``T`` [K] (the library's reference state).

    Example: ``h2.entropy(p=70e6, T=288.15)`` gives about 4.264e4 J/(kg K).
    """
    return _of_p_t(_raw("DSPT"), p, T, "joule / (kilogram * kelvin)")


def cp(*, p, T):
    """Isobaric specific heat capacity [J/(kg K)] at ``p`` [Pa] and ``T`` [K].

    Example: ``h2.cp(p=70e6, T=288.15)`` gives about 1.508e4 J/(kg K).
    """
    return _of_p_t(_raw("DCPPT"), p, T, "joule / (kilogram * kelvin)")


def cv(*, p, T):
    """Isochoric specific heat capacity [J/(kg K)] at ``p`` [Pa] and ``T`` [K].

    Example: ``h2.cv(p=70e6, T=288.15)`` gives about 1.04e4 J/(kg K).
    """
    return _of_p_t(_raw("DCVPT"), p, T, "joule / (kilogram * kelvin)")


def speed_of_sound(*, p, T):
    """Speed of sound [m/s] at ``p`` [Pa] and ``T`` [K].

    Example: ``h2.speed_of_sound(p=70e6, T=288.15)`` gives about 1898 m/s.
    """
    return _of_p_t(_raw("DWPT"), p, T, "meter / second")


def viscosity(*, p, T):
    """Dynamic viscosity [Pa s] at ``p`` [Pa] and ``T`` [K].

    Example: ``h2.viscosity(p=70e6, T=288.15)`` gives about 1.096e-5 Pa s.
    """
    return _of_p_t(_raw("DAMUPT"), p, T, "pascal * second")


def conductivity(*, p, T):
    """Thermal conductivity [W/(m K)] at ``p`` [Pa] and ``T`` [K].

    Example: ``h2.conductivity(p=70e6, T=288.15)`` gives about 0.245 W/(m K).
    """
    return _of_p_t(_raw("DALMPT"), p, T, "watt / (meter * kelvin)")


def temperature(*, p, h=None, s=None):
    """Temperature [K] at pressure ``p`` [Pa] and either specific enthalpy ``h`` [J/kg] or specific entropy
    ``s`` [J/(kg K)] (the library's inverse solvers).

    Example: ``h2.temperature(p=70e6, h=h2.enthalpy(p=70e6, T=288.15))`` gives 288.15 K within the solver's tolerance.
    """
    if (h is None) == (s is None):
        raise TypeError("temperature() takes p and exactly one of h= or s=")
    name, value, routine = ("h", h, _raw("DTPH")) if h is not None else ("s", s, _raw("DTPS"))
    args, registry = _magnitudes(p=p, **{name: value})
    code = hyprop.current_settings()[0]
    lib_p, _ = _library(args["p"], 0.0)
    t = routine(lib_p, args[name])
    if code in _SWITCH and _SWITCH[code][1]:
        t = t - _SWITCH[code][1]  # the library's degC back to K
    return _result(t, registry, "kelvin")


def pressure(*, rho, T):
    """Pressure [Pa] at density ``rho`` [kg/m3] and temperature ``T`` [K].

    Example: ``h2.pressure(rho=40.288, T=288.15)`` gives about 70e6 Pa.
    """
    args, registry = _magnitudes(rho=rho, T=T)
    code = hyprop.current_settings()[0]
    _, lib_t = _library(0.0, args["T"])
    value = _raw("DPTV")(lib_t, 1.0 / args["rho"])
    if code in _SWITCH and _SWITCH[code][0] != 1.0:
        value = value / _SWITCH[code][0]  # the library's bar back to Pa
    return _result(value, registry, "pascal")
