"""The state a fill sweep point carries into the next, its file form, and the engine runs made from one.

The state is what tavrin_optimal keeps from one sweep point to the next: the starting ramp rate (the
APRRstandard of the point before) and the memory of the secant search (its last ramp rate and residuals).
An engine run of one point (``--point K``) reads it from ``--carry-in FILE`` and writes the state it leaves,
with the names of the carried values the point read, to ``--carry-out FILE``. A run is the serial sweep's
computation of its point when every value it read equals the real state the point before left.
"""

from __future__ import annotations

import re
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from tavrin.errors import TavrinError

CARRY_NAMES = ("aprr_start", "aprr_prev", "resid_prev_std", "resid_prev_mfr", "resid_prev_hose")
APRR_INITIAL_ROW = 11  # sheet row of the first ramp rate of the first sweep point, MPa/min

# The status screen once APRRstandard is known, and the progress line of a fill run.
_STANDARD_FOUND = re.compile(r"^APRRstandard: \d")
_RUN_NUMBER = re.compile(r"Iteration #(\d+):")

# A carried state: the five values as exact hexadecimal floats (so that -0.0 and 0.0 differ, as they may
# in the search's arithmetic).
Carry = tuple[str, str, str, str, str]


def _exact(value: float) -> str:
    return float(value).hex()


def fresh_carry(sheet: Path) -> Carry:
    """The state of the first sweep point: the sheet's initial ramp rate and an empty search memory."""
    lines = Path(sheet).read_text(encoding="utf-8").splitlines()
    try:
        value = float(lines[APRR_INITIAL_ROW].split(",")[2])
    except (IndexError, ValueError) as error:
        raise TavrinError(f"{sheet}:{APRR_INITIAL_ROW + 1}: no initial ramp rate in the sheet") from error
    return (_exact(value),) + (_exact(0.0),) * 4


def write_carry(path: Path, carry: Carry) -> None:
    path.write_text("".join(f"{name} {value}\n" for name, value in zip(CARRY_NAMES, carry)), encoding="utf-8")


def read_carry(path: Path) -> tuple[Carry, frozenset[str]]:
    """The state an engine left after its point, and the names of the carried values the point read."""
    values: dict[str, str] = {}
    read: frozenset[str] = frozenset()
    for line in path.read_text(encoding="utf-8").splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "read":
            read = frozenset(words[1:])
        elif words[0] in CARRY_NAMES and len(words) == 2:
            values[words[0]] = _exact(float.fromhex(words[1]))
    missing = [name for name in CARRY_NAMES if name not in values]
    if missing:
        raise TavrinError(f"{path}: the engine's carried state lacks {', '.join(missing)}")
    start, prev, resid_std, resid_mfr, resid_hose = (values[name] for name in CARRY_NAMES)
    return (start, prev, resid_std, resid_mfr, resid_hose), read


@dataclass
class Attempt:
    """One engine run of one sweep point from a given carried state."""

    point: int  # 1-based
    carry_in: Carry
    folder: Path
    proc: subprocess.Popen[bytes] | None = None
    exit_status: int | None = None
    stopped: bool = False  # stopped by the scheduler: it could no longer be valid
    carry_out: Carry | None = None
    read: frozenset[str] = frozenset()
    messages: list[str] = field(default_factory=list)
    status: str = ""
    # From the console: the first fill run was accepted as APRRstandard (the point keeps its starting ramp
    # rate), or a second run began in the APRRstandard search (the point leaves its starting ramp rate).
    kept_start: bool = False
    moves_start: bool = False

    def watch(self, line: str) -> bool:
        """Takes a console line of the run; returns True when it shows that the point leaves its start."""
        if self.kept_start or self.moves_start:
            return False
        if _STANDARD_FOUND.search(line):
            self.kept_start = True
        elif (m := _RUN_NUMBER.search(line)) and int(m.group(1)) >= 2:
            self.moves_start = True
        return self.moves_start

    @property
    def running(self) -> bool:
        return self.exit_status is None

    @property
    def failed(self) -> bool:
        """Ended without a carried state: an input error, a guard stop, any exit but 0 and a finished 4."""
        return self.exit_status is not None and self.carry_out is None

    def valid_for(self, real: Carry) -> bool:
        """Whether this finished run is the serial sweep's computation of its point, given the real state."""
        if self.stopped or self.exit_status is None:
            return False
        if self.failed:
            # What a failed run read is unknown: it stands for the serial run only from the very same state.
            return self.carry_in == real
        return all(self.carry_in[i] == real[i] for i, name in enumerate(CARRY_NAMES) if name in self.read)
