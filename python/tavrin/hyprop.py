"""Properties of normal hydrogen: the double-precision routine family of the hyprop library.

Every routine is offered by its own name (``DHPT``, ``DTPH``, ``DVPS``, ``DXPH``, ``DCRP``, ...; the full
list is ``ROUTINES``). The numeric routines take numbers or numpy arrays, broadcast them against each other
as numpy does, and loop in C++ with the interpreter lock released: scalars in give a float out, arrays in
give an array of the broadcast shape::

    import numpy as np
    from tavrin import hyprop

    hyprop.KPAMES(0, 0)                                   # Pa and K
    p = np.linspace(1e6, 70e6, 50)[:, None]               # Pa
    T = np.array([233.15, 288.15, 358.15])                # K
    h = hyprop.DHPT(p, T)                                 # J/kg, shape (50, 3)

Units are the library's, set with ``KPAMES(unit_code, message_switch)``: pressure and temperature in
bar and degC (1), bar and K (2), Pa and degC (3, the initial setting) or Pa and K (any other value);
energies, entropies, heat capacities and specific volumes per kilogram; everything else SI.

The settings are process-wide: they hold for every caller in the process (every thread, every module
that uses ``tavrin.hyprop``) until the next ``KPAMES``. ``settings(unit_code)`` sets them for a ``with``
block and restores the previous ones after it; ``current_settings()`` returns them. A call works on
one setting throughout: ``KPAMES`` waits for array calls running in other threads to finish. The module
carries its own copy of the library, so its settings are separate from those of a ``libhyprop.so``
loaded into the same process through ctypes.

Failures: a result the library reports as failed (-1.0e20 argument out of range, -1.0e10 no
convergence, -1.0e30 not available for hydrogen) is returned as NaN, and the call issues one
``HypropWarning`` (a ``RuntimeWarning``) that counts the failed results by cause, for example
"DHPT: 2 of 5 results are NaN: 1 out of range, 1 no convergence". A NaN argument is out of range.
With ``raw=True`` a routine returns the library's failure values unchanged and issues no warning.
The character-coded routines (``DCRP``, ``DFC``, ``DTRPL``) treat an unknown code the same way;
``IDENTF`` returns the library's 20-character string (twenty "?" for an unknown code).

Messages: with the message switch at 1 the library prints one "****" line per failed result on the
process's standard output (file descriptor 1) through C stdio, not through ``sys.stdout``. Python's
buffered output is flushed before such a call so that the lines stay in order, but the lines bypass
``sys.stdout`` redirection (``contextlib.redirect_stdout``, notebook cells) and arrive once per failed
element, so keep the switch at 0 (the initial value) for array work and rely on the warning.
"""

from __future__ import annotations

import contextlib
from collections.abc import Iterator

try:
    from _tavrin_hyprop import *  # noqa: F401,F403  (the routines by their own names)
    from _tavrin_hyprop import KPAMES, ROUTINES, HypropWarning, current_settings
except ImportError as error:  # pragma: no cover - depends on the build
    raise ImportError(
        "tavrin.hyprop needs the native module _tavrin_hyprop, built with the project "
        "(CMake target _tavrin_hyprop; needs Debian's pybind11-dev and python3-dev) and found on "
        f"PYTHONPATH (the build tree's python/ folder): {error}"
    ) from error


@contextlib.contextmanager
def settings(unit_code: int, message_switch: int | None = None) -> Iterator[None]:
    """Set the unit code (and the message switch, if given) for a ``with`` block; restore them after it.

    The settings are process-wide: other threads see them too while the block runs.
    """
    previous_code, previous_switch = current_settings()
    KPAMES(unit_code, previous_switch if message_switch is None else message_switch)
    try:
        yield
    finally:
        KPAMES(previous_code, previous_switch)


__all__ = list(ROUTINES) + [
    "KPAMES",
    "USERFUNC",
    "FUNC",
    "HypropWarning",
    "ROUTINES",
    "VALUE_OUT_OF_RANGE",
    "VALUE_NO_CONVERGENCE",
    "VALUE_UNAVAILABLE",
    "current_settings",
    "settings",
    "f__tau",
    "f__delta",
    "f__gascon",
    "f__h",
    "f__s",
    "f__cv",
    "f__phi_r_d",
    "f__phi_r_td",
]
