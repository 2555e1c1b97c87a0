"""The value table of the hyprop exports, written by the native build (value_table_write.c), and the
signatures of the 27 exports.

One call per line, text after '#' a comment:
    <unit code> <export name> <argument>... <expected result>
Doubles are the 16 hexadecimal digits of their IEEE-754 bit pattern, 32-bit integers are decimal.
KPAMES(<unit code>, 0) is set before each call."""

import struct
from dataclasses import dataclass

# Export -> (argument kinds, result kind): "d" a double, "i" a 32-bit integer; result None for none.
PAIR = (("d", "d"), "d")
SIGNATURES = {
    **{name: PAIR for name in ("DALMPT", "DAMUPT", "DBPPT", "DCPPT", "DCVPT", "DHPT", "DSPT", "DUPT", "DVPT",
                               "DWPT", "DTPH", "DTPS", "DTPV", "DTUV", "DPUV", "DPTV")},
    **{name: PAIR for name in ("f__h", "f__s", "f__cv", "f__phi_r_d", "f__phi_r_td")},
    "f__tau": (("d",), "d"),
    "f__delta": (("d",), "d"),
    "f__gascon": ((), "d"),
    "FUNC": (("i",), "i"),
    "USERFUNC": (("i",), "i"),
    "KPAMES": (("i", "i"), None),
}

FAILURE_VALUES = (-1.0e20, -1.0e10, -1.0e30)


class TableError(Exception):
    """A line of the table that cannot be run; the message names the file and line."""


@dataclass(frozen=True)
class Line:
    number: int
    unit: int
    name: str
    args: tuple
    expected: object  # float or int

    def __str__(self):
        args = ", ".join(repr(a) for a in self.args)
        return f"line {self.number}: unit code {self.unit}, {self.name}({args}) = {self.expected!r}"


def _double(token, where, what):
    if len(token) != 16 or any(c not in "0123456789abcdefABCDEF" for c in token):
        raise TableError(f"{where}: {what} is not 16 hexadecimal digits: {token!r}")
    return struct.unpack("<d", struct.pack("<Q", int(token, 16)))[0]


def _integer(token, where, what):
    try:
        value = int(token, 10)
    except ValueError:
        raise TableError(f"{where}: {what} is not a decimal integer: {token!r}") from None
    if not -(1 << 31) <= value < (1 << 31):
        raise TableError(f"{where}: {what} {value} does not fit 32 bits")
    return value


def parse(fields, where, number):
    """One line, split into fields; where names it in messages ("file:line")."""
    if len(fields) < 3:
        raise TableError(f"{where}: {len(fields)} fields, at least 3 expected")
    unit = _integer(fields[0], where, "unit code")
    name = fields[1]
    if name not in SIGNATURES:
        raise TableError(f"{where}: {name!r} is not an export")
    kinds, result = SIGNATURES[name]
    if result is None:
        raise TableError(f"{where}: {name} is set through the unit code column, not called from a line")
    if len(fields) != 3 + len(kinds):
        raise TableError(f"{where}: {name} takes {len(kinds)} arguments: {len(fields) - 2} fields after the "
                         f"unit code, {len(kinds) + 1} expected")
    convert = {"d": _double, "i": _integer}
    args = tuple(convert[k](fields[2 + i], where, f"argument {i + 1}") for i, k in enumerate(kinds))
    expected = convert[result](fields[-1], where, "result")
    return Line(number, unit, name, args, expected)


def read(path):
    """All lines of the table at path, in order."""
    try:
        text = path.read_text(encoding="ascii")
    except (OSError, UnicodeDecodeError) as e:
        raise TableError(f"{path}: cannot be read ({e})") from None
    lines = []
    for number, row in enumerate(text.splitlines(), 1):
        fields = row.split("#", 1)[0].split()
        if fields:
            lines.append(parse(fields, f"{path}:{number}", number))
    return lines
