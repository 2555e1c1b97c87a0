"""tavrin.hyprop: the property family from Python, bit for bit the library's values.

Values are compared with the shared library of the same build (through ctypes, for its exports) and with
the evaluator that calls every routine of the family in C++ (tavrin_hyprop_eval), both found beside the
native module in the build tree.
"""

import ctypes
import os
import re
import subprocess
import threading
import warnings
from pathlib import Path

import numpy as np
import pytest

_built = os.environ.get("TAVRIN_HYPROP_MODULE", "built")
if _built != "built":
    pytest.skip(f"tavrin.hyprop {_built}", allow_module_level=True)

import _tavrin_hyprop  # noqa: E402

from tavrin import hyprop  # noqa: E402

BUILD_DIR = Path(_tavrin_hyprop.__file__).resolve().parent.parent
FAMILY_HEADER = Path(__file__).resolve().parents[2] / "hyprop" / "family.h"

OUT_OF_RANGE = -1.0e20
NO_CONVERGENCE = -1.0e10
UNAVAILABLE = -1.0e30

# The library's initial settings: Pa and degC, messages off.
INITIAL = (3, 0)


def bits(x):
    return np.asarray(x, dtype=np.float64).view(np.uint64)


def assert_same_bits(got, expected):
    got, expected = np.asarray(got, dtype=np.float64), np.asarray(expected, dtype=np.float64)
    assert got.shape == expected.shape
    differ = bits(got) != bits(expected)
    assert not differ.any(), f"{differ.sum()} differ, first: {got[differ][:3]} != {expected[differ][:3]}"


@pytest.fixture(autouse=True)
def initial_settings():
    """Every test starts and ends with the library's initial settings."""
    hyprop.KPAMES(*INITIAL)
    yield
    hyprop.KPAMES(*INITIAL)


def family_signatures():
    """Name -> argument names of every double-precision routine declared in hyprop/family.h."""
    text = FAMILY_HEADER.read_text()
    found = {}
    for name, args in re.findall(r"^double (D\w+)\(([^)]*)\);", text, re.MULTILINE):
        found[name] = [a.split()[-1] for a in args.split(",")]
    assert len(found) > 100, f"{FAMILY_HEADER}: only {len(found)} routines read"
    return found


SIGNATURES = family_signatures()
CODED = {"DCRP", "DFC", "DTRPL"}
NUMERIC = {name: args for name, args in SIGNATURES.items() if name not in CODED}


# --- the C library and the evaluator of the same build ------------------------------------------------

C_EXPORTS = ["DALMPT", "DAMUPT", "DBPPT", "DCPPT", "DCVPT", "DHPT", "DSPT", "DUPT", "DVPT", "DWPT"] + [
    "DTPH",
    "DTPS",
    "DTPV",
    "DTUV",
    "DPUV",
    "DPTV",
]
C_EOS = {"f__tau": 1, "f__delta": 1, "f__h": 2, "f__s": 2, "f__cv": 2, "f__phi_r_d": 2, "f__phi_r_td": 2}


@pytest.fixture(scope="module")
def clib():
    lib = ctypes.CDLL(str(BUILD_DIR / "hyprop" / "libhyprop.so"))
    for name in C_EXPORTS:
        getattr(lib, name).argtypes = [ctypes.c_double, ctypes.c_double]
        getattr(lib, name).restype = ctypes.c_double
    for name, arity in C_EOS.items():
        getattr(lib, name).argtypes = [ctypes.c_double] * arity
        getattr(lib, name).restype = ctypes.c_double
    lib.KPAMES.argtypes = [ctypes.c_int32, ctypes.c_int32]
    lib.KPAMES.restype = None
    yield lib
    lib.KPAMES(*INITIAL)


def evaluate(lines):
    """Runs the evaluator on the lines; one output line per input line."""
    done = subprocess.run(
        [str(BUILD_DIR / "python" / "tavrin_hyprop_eval")],
        input="".join(line + "\n" for line in lines),
        capture_output=True,
        text=True,
        check=True,
    )
    out = done.stdout.splitlines()
    assert len(out) == len(lines)
    return out


# --- every routine, by its own name --------------------------------------------------------------------


def test_every_family_routine_is_offered_by_its_name():
    assert set(hyprop.ROUTINES) == set(SIGNATURES) | {"IDENTF"}
    for name in SIGNATURES:
        assert callable(getattr(hyprop, name)), name


# Arguments per argument name, in Pa and K: states that succeed, that fail a range test, and (near the
# critical point, 32.9 K and 1.25 MPa) that make the saturation solvers fail.
def argument_values():
    hyprop.KPAMES(0, 0)
    wet = dict(P=5.0e5, X=0.5)
    gas = dict(P=1.0e6, T=300.0)
    values = {
        "P": [1.0e5, 5.0e5, 1.25e6, 3.5e7, -1.0],
        "T": [20.0, 25.0, 32.9, 300.0, 5.0],
        "X": [0.0, 0.25, 1.0, 1.5],
        "H": [hyprop.DHPX(**wet), hyprop.DHPT(**gas), 0.0, 1.0e9],
        "S": [hyprop.DSPX(**wet), hyprop.DSPT(**gas), -1.0e5],
        "U": [hyprop.DUPX(**wet), hyprop.DUPT(**gas), 0.0],
        "V": [hyprop.DVPX(**wet), hyprop.DVPT(**gas), 1.0e3],
    }
    hyprop.KPAMES(*INITIAL)
    return values


@pytest.mark.parametrize("unit_code", [0, 3])
def test_every_numeric_routine_equals_the_family_in_cpp(unit_code):
    values = argument_values()
    lines, calls = [f"KPAMES {unit_code} 0"], []
    for name, args in sorted(NUMERIC.items()):
        grids = np.meshgrid(*[np.array(values[a]) for a in args], indexing="ij")
        for point in zip(*[g.ravel() for g in grids]):
            lines.append(" ".join([name] + [float(x).hex() for x in point]))
        calls.append((name, args, grids))
    expected = iter(float.fromhex(v) for v in evaluate(lines)[1:])

    hyprop.KPAMES(unit_code, 0)
    for name, args, grids in calls:
        # By keyword, with the header's argument names: a routine with its arguments swapped or a wrong
        # arity fails here.
        got = getattr(hyprop, name)(**dict(zip(args, grids)), raw=True)
        assert_same_bits(got.ravel(), [next(expected) for _ in range(got.size)])


@pytest.mark.parametrize(
    "routine, codes",
    [
        ("DCRP", ["T", "P", "V", "H", "S", "t", "s", "Q"]),
        ("DFC", ["M", "R", "r", "T"]),
        ("DTRPL", ["T", "P", "p", "X"]),
    ],
)
@pytest.mark.parametrize("unit_code", [0, 1, 3])
def test_character_coded_routines_equal_the_family_in_cpp(routine, codes, unit_code):
    expected = evaluate([f"KPAMES {unit_code} 0"] + [f"{routine} {c}" for c in codes])[1:]
    hyprop.KPAMES(unit_code, 0)
    for code, value in zip(codes, expected):
        assert_same_bits(getattr(hyprop, routine)(code, raw=True), float.fromhex(value))


def test_identification_strings_equal_the_family_in_cpp():
    codes = ["C", "s", "V", "Q"]
    expected = evaluate([f"IDENTF {c}" for c in codes])
    assert [f"[{hyprop.IDENTF(c)}]" for c in codes] == expected
    assert hyprop.IDENTF("c") == "H2".ljust(20)
    assert hyprop.IDENTF("?") == "?" * 20


# States of the library's value table: (unit code, P, T) in that code's units, then out-of-range ones.
STATES = [
    (3, 1.0e6, 25.0),
    (3, 7.0e7, 85.0),
    (3, 5.0e6, -253.15),
    (0, 3.5e7, 233.15),
    (0, 1.0e5, 300.0),
    (0, 5.0e5, 30.0),
    (1, 350.0, 15.0),
    (2, 200.0, 50.0),
    (4, 2.0e8, 500.0),
    (3, -1.0, 25.0),
    (3, 1.0e6, 1000.0),
    (2, 25000.0, 300.0),
]


@pytest.mark.parametrize("unit_code", sorted({s[0] for s in STATES}))
def test_exports_equal_the_shared_library(clib, unit_code):
    P = np.array([s[1] for s in STATES if s[0] == unit_code])
    T = np.array([s[2] for s in STATES if s[0] == unit_code])
    hyprop.KPAMES(unit_code, 0)
    clib.KPAMES(unit_code, 0)
    h, s, u, v = (getattr(hyprop, name)(P, T, raw=True) for name in ("DHPT", "DSPT", "DUPT", "DVPT"))
    arguments = {name: (P, T) for name in C_EXPORTS[:10]}
    arguments.update(DTPH=(P, h), DTPS=(P, s), DTPV=(P, v), DTUV=(u, v), DPUV=(u, v), DPTV=(T, v))
    for name, (x, y) in arguments.items():
        expected = [getattr(clib, name)(a, b) for a, b in zip(x, y)]
        assert_same_bits(getattr(hyprop, name)(x, y, raw=True), expected)


def test_equation_of_state_exports_equal_the_shared_library(clib):
    tau = np.array([1.0, 0.11, 1.5, 0.05])
    delta = np.array([1.0, 0.002, 2.0, 1.0e-5])
    for name, arity in C_EOS.items():
        args = (tau,) if arity == 1 else (tau, delta)
        expected = [getattr(clib, name)(*a) for a in zip(*args)]
        assert_same_bits(getattr(hyprop, name)(*args), expected)
    assert hyprop.f__gascon() == 8.314472


# --- arrays and broadcasting ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "p_shape, t_shape, shape",
    [
        ((), (), ()),
        ((5,), (), (5,)),
        ((), (5,), (5,)),
        ((4, 1), (3,), (4, 3)),
        ((2, 1, 3), (4, 1), (2, 4, 3)),
        ((1, 3), (1, 1), (1, 3)),
        ((0,), (), (0,)),
        ((0, 3), (3,), (0, 3)),
    ],
)
def test_arguments_broadcast_as_numpy_does(p_shape, t_shape, shape):
    def sample(shape, low, high):
        return np.linspace(low, high, int(np.prod(shape))).reshape(shape) if shape else (low + high) / 2

    p, t = sample(p_shape, 1.0e5, 7.0e7), sample(t_shape, -40.0, 85.0)
    got = hyprop.DHPT(p, t)
    if shape == ():
        assert type(got) is float
    else:
        assert isinstance(got, np.ndarray) and got.dtype == np.float64 and got.shape == shape
    pb, tb = np.broadcast_arrays(p, t)
    one_by_one = [hyprop.DHPT(float(a), float(b)) for a, b in zip(pb.ravel(), tb.ravel())]
    assert_same_bits(got, np.reshape(one_by_one, shape))


@pytest.mark.parametrize(
    "make",
    [
        lambda a: a[::-1],  # negative stride
        lambda a: a.reshape(3, 4).T,  # Fortran order
        lambda a: a.reshape(3, 4)[:, ::2],  # gaps
        lambda a: a.astype(np.float32),  # other dtype, converted
        lambda a: a.astype(">f8"),  # other byte order
        lambda a: a.astype(np.int64),  # integers
        lambda a: a.tolist(),  # a list
    ],
    ids=["reversed", "fortran-order", "strided", "float32", "big-endian", "int64", "list"],
)
def test_any_array_layout_gives_the_values_of_a_contiguous_copy(make):
    hyprop.KPAMES(0, 0)
    p = make(np.linspace(1.0e5, 7.0e7, 12))
    expected = hyprop.DVPT(np.ascontiguousarray(np.asarray(p, dtype=np.float64)), 300.0)
    assert_same_bits(hyprop.DVPT(p, 300.0), expected)


def test_shapes_that_do_not_broadcast_are_refused():
    message = r"^DHPT: arguments could not be broadcast together with shapes \(3,\) \(4,\)$"
    with pytest.raises(ValueError, match=message):
        hyprop.DHPT(np.ones(3), np.ones(4))


def test_threads_compute_the_same_values():
    """The interpreter lock is released during a call: threads running at once give the serial results."""
    hyprop.KPAMES(0, 0)
    p = np.linspace(1.0e5, 7.0e7, 4000)
    serial = hyprop.DTPH(p, hyprop.DHPT(p, 300.0), raw=True)
    results = [None] * 4

    def work(k):
        results[k] = hyprop.DTPH(p, hyprop.DHPT(p, 300.0), raw=True)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        assert_same_bits(r, serial)


# --- failures: NaN and one warning per call, or the raw values -----------------------------------------


# Calls at the initial settings (Pa, degC): the raw result of each element (None where it succeeds) and
# the one warning of the call.
OK = None
FAILURES = {
    "out-of-range": (
        "DHPT",
        ([-1.0, 1.0e6, 1.0e6, 2.5e9], [25.0, 25.0, 1000.0, 25.0]),
        [OUT_OF_RANGE, OK, OUT_OF_RANGE, OUT_OF_RANGE],
        "DHPT: 3 of 4 results are NaN: 3 out of range",
    ),
    "saturation": (  # 20 K, 32.9 K (the solver fails near the critical point), 40 K, NaN
        "DHTD",
        ([20.0 - 273.15, 32.9 - 273.15, 40.0 - 273.15, np.nan],),
        [OK, NO_CONVERGENCE, OUT_OF_RANGE, OUT_OF_RANGE],
        "DHTD: 3 of 4 results are NaN: 2 out of range, 1 no convergence",
    ),
    "placeholder-array": (
        "DAIPPT",
        (1.0e6, [25.0, 85.0]),
        [UNAVAILABLE, UNAVAILABLE],
        "DAIPPT: 2 of 2 results are NaN: 2 not available for hydrogen",
    ),
    "placeholder-scalar": (
        "DSIGT",
        (20.0,),
        [UNAVAILABLE],
        "DSIGT: 1 of 1 result is NaN: 1 not available for hydrogen",
    ),
    "wet-test": ("DXPH", ([5.0e5], [1.0e9]), [OUT_OF_RANGE], "DXPH: 1 of 1 result is NaN: 1 out of range"),
}


@pytest.mark.parametrize("routine, args, raw, message", FAILURES.values(), ids=FAILURES.keys())
def test_failures_become_nan_with_one_warning_that_counts_them(routine, args, raw, message):
    f = getattr(hyprop, routine)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = np.ravel(f(*args))
    assert [str(w.message) for w in caught] == [message]
    assert caught[0].category is hyprop.HypropWarning and issubclass(hyprop.HypropWarning, RuntimeWarning)
    assert caught[0].filename == __file__  # points at the caller's line
    failed = np.array([r is not OK for r in raw])
    assert np.array_equal(np.isnan(got), failed)

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        kept = np.ravel(f(*args, raw=True))
    assert_same_bits(kept[failed], [r for r in raw if r is not OK])
    assert_same_bits(kept[~failed], got[~failed])


def test_no_convergence_of_an_inverse_routine():
    hyprop.KPAMES(0, 0)
    with pytest.warns(hyprop.HypropWarning, match=r"^DTUV: 1 of 2 results are NaN: 1 no convergence$"):
        got = hyprop.DTUV([0.0, hyprop.DUPT(1.0e6, 300.0)], [1.0, hyprop.DVPT(1.0e6, 300.0)])
    assert np.isnan(got[0]) and not np.isnan(got[1])
    assert hyprop.DTUV(0.0, 1.0, raw=True) == NO_CONVERGENCE


def test_an_unknown_character_code_gives_nan_with_a_warning():
    message = r"^DCRP: character code 'q' not recognised; result is NaN$"
    with pytest.warns(hyprop.HypropWarning, match=message):
        assert np.isnan(hyprop.DCRP("q"))
    with pytest.warns(hyprop.HypropWarning, match="character code '' not recognised"):
        assert np.isnan(hyprop.DFC(""))
    assert hyprop.DTRPL("Z", raw=True) == OUT_OF_RANGE


def test_no_warning_without_failures_and_warnings_as_errors_raise():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        hyprop.DHPT(np.full(10, 1.0e6), 25.0)
        with pytest.raises(hyprop.HypropWarning, match="DHPT: 1 of 1 result is NaN"):
            hyprop.DHPT(-1.0, 25.0)


# --- settings: unit codes, message switch, integer and character arguments -----------------------------


def test_initial_settings_are_pascal_and_celsius():
    assert hyprop.current_settings() == INITIAL
    with hyprop.settings(0):
        at_kelvin = hyprop.DHPT(1.0e6, 25.0 + 273.15)
    assert hyprop.DHPT(1.0e6, 25.0) == at_kelvin


@pytest.mark.parametrize(
    "unit_code, P, T",
    [(1, 10.0, 25.0), (2, 10.0, 25.0 + 273.15), (3, 1.0e6, 25.0), (0, 1.0e6, 25.0 + 273.15),
     (4, 1.0e6, 25.0 + 273.15), (-7, 1.0e6, 25.0 + 273.15)],
)
def test_kpames_unit_codes(unit_code, P, T):
    """P and T name 1 MPa and 298.15 K in the code's units."""
    hyprop.KPAMES(0, 0)
    h = hyprop.DHPT(1.0e6, 25.0 + 273.15)
    t_kelvin = hyprop.DTPH(1.0e6, h)
    hyprop.KPAMES(unit_code, 0)
    assert hyprop.current_settings() == (unit_code, 0)
    assert hyprop.DHPT(P, T) == h  # per kilogram whatever the code
    celsius = unit_code in (1, 3)
    assert hyprop.DTPH(P, h) == (t_kelvin - 273.15 if celsius else t_kelvin)
    assert hyprop.DCRP("T") == (33.145 - 273.15 if celsius else 33.145)
    assert hyprop.DCRP("P") == (1.2964e6 / 100000.0 if unit_code in (1, 2) else 1.2964e6)
    assert hyprop.DFC("R") == 8.314472 / 2.01594 * 1000.0  # not converted


def test_settings_block_restores_the_previous_settings_also_on_error():
    hyprop.KPAMES(2, 0)
    with pytest.raises(RuntimeError):
        with hyprop.settings(0, 1):
            assert hyprop.current_settings() == (0, 1)
            raise RuntimeError
    assert hyprop.current_settings() == (2, 0)
    with hyprop.settings(1):
        assert hyprop.current_settings() == (1, 0)


def test_settings_are_the_modules_own(clib):
    """The module carries its own copy of the library: a libhyprop.so in the same process keeps its own."""
    clib.KPAMES(3, 0)
    hyprop.KPAMES(0, 0)
    assert clib.DHPT(1.0e6, 25.0) == hyprop.DHPT(1.0e6, 298.15)


@pytest.mark.parametrize("bad", [2**31, -(2**31) - 1, 1.5, "3", None])
def test_kpames_takes_32_bit_integers(bad):
    with pytest.raises(TypeError):
        hyprop.KPAMES(bad, 0)
    with pytest.raises(TypeError):
        hyprop.KPAMES(0, bad)
    assert hyprop.current_settings() == INITIAL


def test_messages_reach_standard_output_in_order(capfd):
    hyprop.KPAMES(3, 1)
    print("before")
    hyprop.DHPT([-1.0, 1.0e6], 25.0, raw=True)
    print("after")
    hyprop.KPAMES(3, 2)  # only 1 switches the messages on
    hyprop.DHPT(-1.0, 25.0, raw=True)
    hyprop.DCRP("q", raw=True)
    message = "**** OUT OF RANGE AT DHPT FOR H2 WHEN P = -0.1000000E+01  ****\n"
    assert capfd.readouterr().out == "before\n" + message + "after\n"


def test_test_routines_and_their_integer_arguments(capfd):
    print("first")
    assert hyprop.USERFUNC(5) == 15
    assert hyprop.USERFUNC(-(2**31)) == -(2**31)  # 3 n wraps in 32 bits
    assert hyprop.FUNC(-7) == -7
    assert capfd.readouterr().out == (
        "first\nIn USERFUNC with argument 5\nIn USERFUNC with argument -2147483648\n"
    )
    for bad in (2**31, 1.5):
        with pytest.raises(TypeError):
            hyprop.USERFUNC(bad)


def test_character_arguments_take_the_first_character_in_either_case():
    assert hyprop.DCRP("t") == hyprop.DCRP("Temperature") == 33.145 - 273.15
    assert hyprop.DFC("m") == 2.01594
    with pytest.raises(TypeError):
        hyprop.DCRP(1)
