"""hyprop.dll executed: loaded into an emulated 32-bit Windows process (dll_emulator.py) and called
through its export table with the standard calling convention, on any machine, including those whose
kernel cannot start 32-bit programs.

Every call checks the convention itself (arguments removed by the callee, callee-saved registers kept,
x87 stack left empty after the double result is popped); a breach fails the test with the call named.
The checks: the 27 exports bound by name, every line of the native build's value table, the failure
values, KPAMES switching units, and the text of the messages and of USERFUNC."""

import math
import struct

import dll_emulator
import pytest
from dll_emulator import EmulationError
from value_table import FAILURE_VALUES, SIGNATURES, Line

# The comparison with the native build's value table is exact: every result must have the native
# build's bits (a temperature in degC is reported relative to the absolute temperature, as the
# solvers work in kelvin, but must still be equal). The DLL's own code runs on SSE2, which rounds
# every addition, multiplication, division and square root as the native build does, and exp, log,
# pow and cbrt are the library's own correctly rounded functions in both builds, not the two C
# runtimes' (which differed in the last bit, amplified up to 2e-11 by the inverse routines' solvers).
# Each run prints the largest deviation per routine; it must be 0.
CELSIUS_RESULTS = ("DTPH", "DTPS", "DTPV", "DTUV")
TABLE_ROUTINES = sorted(n for n, (_, result) in SIGNATURES.items() if result is not None)


def tolerance(name):
    return 0.0


def result_of(name):
    return {"d": "double", "i": "int32"}[SIGNATURES[name][1]]


def run_line(dll, line):
    """Calls the line's export with its unit code; returns the result."""
    dll.call("KPAMES", line.unit, 0, result=None)
    try:
        return dll.call(line.name, *line.args, result=result_of(line.name))
    finally:
        dll.take_output()  # USERFUNC's line; compared in test_userfunc


def deviation(line, got):
    """Relative deviation of got from the line's expected value; None when the comparison is exact and
    the values differ (integers, failure values)."""
    expected = line.expected
    if isinstance(expected, int) or expected in FAILURE_VALUES or got in FAILURE_VALUES:
        return 0.0 if got == expected else None
    if math.isnan(expected) or math.isnan(got):
        return 0.0 if math.isnan(expected) and math.isnan(got) else None
    scale = abs(expected + 273.15) if line.name in CELSIUS_RESULTS and line.unit in (1, 3) else abs(expected)
    if scale == 0.0:
        return 0.0 if got == expected else None
    return abs(got - expected) / scale


def mismatch(line, got):
    """None when got matches the line within its routine's tolerance, else the message."""
    d = deviation(line, got)
    if d is not None and d <= tolerance(line.name):
        return None
    how = "differs" if d is None else f"relative deviation {d:.3g}, tolerance {tolerance(line.name):g}"
    return f"{line}: the DLL returns {got!r} ({how})"


# ------------------------------------------------------------------------------------------------ loading


def test_start_up_ran_as_the_windows_loader_runs_it(dll):
    assert dll.base != dll.pe.OPTIONAL_HEADER.ImageBase and dll.relocations > 0
    assert dll.tls_callbacks >= 1
    assert dll.entry_result == 1
    assert dll.import_calls.get("msvcrt.dll!_initterm", 0) >= 1  # the C++ constructors ran
    assert dll.take_output("stdout") == "" and dll.take_output("stderr") == ""


def test_all_exports_bound_by_name_from_the_export_table(dll, export_names):
    assert len(export_names) == 27
    assert dll.export_names_in_table_order == export_names
    assert [dll.ordinals[n] for n in export_names] == list(range(1, 28))
    assert all(dll.is_code(dll.exports[n]) for n in export_names)


# One call of each export with __stdcall: the harness checks the stack, registers and x87 stack.
ONE_CALL_EACH = {
    **{n: (1.0e6, 25.0) for n in ("DALMPT", "DAMUPT", "DBPPT", "DCPPT", "DCVPT", "DHPT", "DSPT", "DUPT", "DVPT",
                                  "DWPT")},
    "DTPH": (1.0e6, 4.2e6), "DTPS": (1.0e6, 6.1e4), "DTPV": (1.0e6, 1.24), "DTUV": (2.97e6, 1.24),
    "DPUV": (2.97e6, 1.24), "DPTV": (25.0, 1.24),
    **{n: (1.0, 1.0) for n in ("f__h", "f__s", "f__cv", "f__phi_r_d", "f__phi_r_td")},
    "f__tau": (300.0,), "f__delta": (1.0e-3,), "f__gascon": (), "FUNC": (3,), "USERFUNC": (3,), "KPAMES": (3, 0),
}


@pytest.mark.parametrize("name", sorted(ONE_CALL_EACH))
def test_every_export_keeps_the_standard_calling_convention(dll, name):
    result = SIGNATURES[name][1]
    got = dll.call(name, *ONE_CALL_EACH[name], result=None if result is None else result_of(name))
    dll.take_output()
    if result == "d":
        assert math.isfinite(got) and got not in FAILURE_VALUES


def test_one_call_each_covers_the_export_table(export_names):
    assert sorted(ONE_CALL_EACH) == sorted(export_names) == sorted(SIGNATURES)


# ------------------------------------------------------------------------------------------ value table


def test_value_table_tries_every_export_in_several_unit_codes(table):
    assert {line.name for line in table} == set(TABLE_ROUTINES)
    assert len({line.unit for line in table}) > 1
    assert any(line.expected in FAILURE_VALUES for line in table if isinstance(line.expected, float))


@pytest.mark.parametrize("name", TABLE_ROUTINES)
def test_value_table(dll, table, deviations, name):
    """Every line of the routine: the DLL's result against the native build's."""
    lines = [line for line in table if line.name == name]
    assert lines, f"the value table never calls {name}"
    failures = []
    for line in lines:
        got = run_line(dll, line)
        d = deviation(line, got)
        if d is not None and d >= deviations.get(name, (0.0, 0))[0]:
            deviations[name] = (d, line.number)
        message = mismatch(line, got)
        if message:
            failures.append(message)
    dll.call("KPAMES", 3, 0, result=None)
    assert not failures, "\n".join(failures)


# The comparison catches a drifted table: a line run in another unit code, a result off in the eighth
# digit, a failure value where the DLL answers, and an answer where a failure value is due.
DRIFTED = [
    ("another unit code", Line(0, 0, "DHPT", (1.0e6, 25.0), 4203842.5114850067)),
    ("eighth digit", Line(0, 3, "DHPT", (1.0e6, 25.0), 4203842.5114850067 * (1 + 1e-8))),
    ("last bit", Line(0, 3, "DHPT", (1.0e6, 25.0), math.nextafter(4203842.5114850067, math.inf))),
    ("failure value expected", Line(0, 3, "DHPT", (1.0e6, 25.0), -1.0e20)),
    ("value expected", Line(0, 3, "DHPT", (-1.0, 25.0), 4203842.5114850067)),
    ("integer", Line(0, 3, "USERFUNC", (5,), 16)),
]


@pytest.mark.parametrize("case, line", DRIFTED, ids=[c for c, _ in DRIFTED])
def test_value_table_comparison_rejects_a_drifted_line(dll, case, line):
    got = run_line(dll, line)
    dll.call("KPAMES", 3, 0, result=None)
    assert mismatch(line, got) is not None


# ------------------------------------------------------------------------------------- failure values

FAILURES = [
    # unit code, routine, arguments, value
    (3, "DHPT", (-1.0, 25.0), -1.0e20),  # negative pressure
    (3, "DHPT", (1.0e6, 1000.0), -1.0e20),  # 1273.15 K, above 1000 K
    (1, "DVPT", (10.0, -273.15), -1.0e20),  # 0 K
    (2, "DWPT", (25000.0, 300.0), -1.0e20),  # 2.5e9 Pa, above 2.0e9 Pa
    (3, "DTPH", (1.0e6, 1.0e9), -1.0e20),  # enthalpy above its value at 1000 K
    (0, "DTPV", (1.0e6, 1.0e3), -1.0e20),  # volume above its value at 1000 K
    (0, "DTUV", (0.0, 1.0), -1.0e10),  # zero internal energy: no convergence
]


@pytest.mark.parametrize("unit, name, args, value", FAILURES)
def test_failure_values(dll, unit, name, args, value):
    dll.call("KPAMES", unit, 0, result=None)
    got = dll.call(name, *args)
    dll.call("KPAMES", 3, 0, result=None)
    assert got == value
    assert dll.take_output() == ""  # message switch 0


# ------------------------------------------------------------------------------------------- KPAMES

# 1 MPa and 298.15 K in each unit code: pressure and temperature at the boundary.
SAME_STATE = [
    (3, 1.0e6, 25.0),  # initial code: Pa, degC
    (1, 10.0, 25.0),  # bar, degC
    (2, 10.0, 298.15),  # bar, K
    (0, 1.0e6, 298.15),  # any other code: Pa, K
    (4, 1.0e6, 298.15),
    (-1, 1.0e6, 298.15),
]


@pytest.mark.parametrize("unit, P, T", SAME_STATE)
def test_kpames_switches_units(dll, unit, P, T):
    dll.call("KPAMES", 3, 0, result=None)
    h_reference = dll.call("DHPT", 1.0e6, 25.0)
    T_reference = dll.call("DTPH", 1.0e6, h_reference) + 273.15
    dll.call("KPAMES", unit, 0, result=None)
    h = dll.call("DHPT", P, T)
    T_back = dll.call("DTPH", P, h)
    dll.call("KPAMES", 3, 0, result=None)
    # Per kilogram in every code: 4.2 MJ/kg at 1 MPa and 298.15 K (per kilomole would be 2.016 times
    # that, bar for Pa or degC for K another state altogether).
    assert 4.0e6 < h < 4.5e6
    assert h == pytest.approx(h_reference, rel=1e-12)
    celsius = unit in (1, 3)
    assert T_back + (273.15 if celsius else 0.0) == pytest.approx(T_reference, rel=1e-12)


# ------------------------------------------------------------------------------------------ messages

MESSAGES = [
    # message switch, unit code, routine, arguments, value, standard output
    (1, 0, "DHPT", (-1.0, 298.15), -1.0e20, "**** OUT OF RANGE AT DHPT FOR H2 WHEN P = -0.1000000E+01  ****\n"),
    (1, 3, "DHPT", (1.0e6, 1000.0), -1.0e20, "**** OUT OF RANGE AT DHPT FOR H2 WHEN T =  0.1000000E+04  ****\n"),
    (1, 2, "DVPT", (25000.0, 300.0), -1.0e20, "**** OUT OF RANGE AT DVPT FOR H2 WHEN P =  0.2500000E+05  ****\n"),
    (1, 0, "DTPH", (1.0e6, 1.0e9), -1.0e20, "**** OUT OF RANGE AT DTPH FOR H2 WHEN H =  0.1000000E+10  ****\n"),
    (1, 0, "DTUV", (0.0, 1.0), -1.0e10, " **** NO CONVERGENCE AT DTUV ****\n"),
    (2, 0, "DHPT", (-2.0, 298.15), -1.0e20, ""),  # only 1 switches messages on
    (0, 0, "DTUV", (0.0, 1.0), -1.0e10, ""),
]


@pytest.mark.parametrize("switch, unit, name, args, value, text", MESSAGES)
def test_message_switch(dll, switch, unit, name, args, value, text):
    dll.call("KPAMES", unit, switch, result=None)
    got = dll.call(name, *args)
    dll.call("KPAMES", 3, 0, result=None)
    assert got == value
    assert dll.take_output("stdout") == text
    assert dll.take_output("stderr") == ""


@pytest.mark.parametrize("n", [5, -40, 0, 715827882])
def test_userfunc_prints_its_argument_and_returns_three_times_it(dll, n):
    assert dll.call("USERFUNC", n, result="int32") == 3 * n
    assert dll.take_output() == f"In USERFUNC with argument {n}\n"


@pytest.mark.parametrize("n", [0, -7, 123456, -(1 << 31)])
def test_func_returns_its_argument(dll, n):
    assert dll.call("FUNC", n, result="int32") == n
    assert dll.take_output() == ""


# ------------------------------------------------------------------------- the harness catches faults


def test_a_call_that_leaves_arguments_on_the_stack_is_caught(fresh_dll):
    # FUNC takes one 32-bit argument and removes 4 bytes; called as if it took two, 4 bytes remain.
    with pytest.raises(EmulationError, match=r"FUNC\(1, 2\): the callee removed 4 bytes .* expected 8"):
        fresh_dll.call("FUNC", 1, 2, result="int32")


def test_a_double_left_on_the_x87_stack_is_caught(fresh_dll):
    with pytest.raises(EmulationError, match=r"f__gascon\(\): x87 register stack not empty after"):
        fresh_dll.call("f__gascon", result="int32")


def test_an_import_the_process_does_not_provide_stops_the_call_naming_it(load_dll):
    dll = load_dll(missing_imports={"fputs"})
    dll.call("KPAMES", 0, 1, result=None)
    with pytest.raises(EmulationError, match=r"DHPT\(-1.0, 298.15\): the DLL called msvcrt.dll!fputs, which "):
        dll.call("DHPT", -1.0, 298.15)


# vfprintf, the one formatting output call the DLL imports (its runtime reports fatal errors through
# it): the captured text is what msvcrt would print.
VFPRINTF = [
    (b"In %s with argument %d\n", [("s", b"USERFUNC"), ("<i", -5)], "In USERFUNC with argument -5\n"),
    (b"%5.2f|%-4d|%x|%%|%c", [("<d", 3.14159), ("<i", -7), ("<I", 255), ("<i", 65)], " 3.14|-7  |ff|%|A"),
    (b"%e %g %G|%8.1e|%11.1e|%-11.2E|%011.2E", [("<d", 2.5e7), ("<d", 1.0e-5), ("<d", 1.0e100), ("<d", -0.25),
                                                ("<d", -0.25), ("<d", 3.0), ("<d", -3.0)],
     "2.500000e+007 1e-005 1E+100|-2.5e-001|  -2.5e-001|3.00E+000  |-03.00E+000"),
    (b"%*d|%lld", [("<i", 6), ("<i", 42), ("<q", 1 << 40)], "    42|1099511627776"),
]


@pytest.mark.parametrize("fmt, args, text", VFPRINTF)
def test_vfprintf_output_is_captured(fresh_dll, fmt, args, text):
    va = b""
    for kind, value in args:
        if kind == "s":
            at = fresh_dll.malloc(len(value) + 1)
            fresh_dll.uc.mem_write(at, value + b"\0")
            va += struct.pack("<I", at)
        else:
            va += struct.pack(kind, value)
    fmt_at, va_at = fresh_dll.malloc(len(fmt) + 1), fresh_dll.malloc(len(va))
    fresh_dll.uc.mem_write(fmt_at, fmt + b"\0")
    fresh_dll.uc.mem_write(va_at, va)
    stderr = dll_emulator.IOB + 2 * dll_emulator.FILE_SIZE
    _, vfprintf = dll_emulator.IMPORTS["msvcrt.dll"]["vfprintf"]
    assert vfprintf(fresh_dll, [stderr, fmt_at, va_at]) == len(text)
    assert fresh_dll.take_output("stderr") == text


@pytest.mark.parametrize("address, fault", [
    (0, "execution of unmapped memory at 0x00000000"),
    (dll_emulator.DATA, "execution of non-code memory at 0x00015000"),
])
def test_a_jump_outside_the_code_is_caught(fresh_dll, address, fault):
    fresh_dll.exports["FUNC"] = address
    with pytest.raises(EmulationError, match=rf"FUNC\(1\): {fault}"):
        fresh_dll.call("FUNC", 1, result="int32")
