"""Fixtures of the emulated-DLL test (dll_emulated_test.py): the DLL loaded once for the session, the
value table written by the native build, and a summary of the comparison at the end of the run.

HYPROP_DLL names the DLL (default: the win32 preset's build tree), HYPROP_VALUE_TABLE the table
(default: the ci preset's build tree); CTest passes both."""

import os
import time
from pathlib import Path

import pytest

try:
    import dll_emulator
except ImportError as missing:
    raise pytest.UsageError(f"{missing}: the emulated DLL test needs Debian's python3-unicorn and "
                            "python3-pefile (apt-get install python3-unicorn python3-pefile)") from None

import value_table

SOURCE_DIR = Path(__file__).resolve().parents[2]
DLL = Path(os.environ.get("HYPROP_DLL", SOURCE_DIR / "build/win32/hyprop/hyprop.dll"))
TABLE = Path(os.environ.get("HYPROP_VALUE_TABLE", SOURCE_DIR / "build/ci/tests/hyprop/hyprop_values.txt"))
EXPORT_LIST = SOURCE_DIR / "hyprop/exports.txt"

# Figures of the run, printed after the results.
_figures = {"load_seconds": 0.0, "deviations": {}, "compared": 0}
_started = time.perf_counter()


def _load(**options):
    if not DLL.is_file():
        pytest.fail(f"{DLL} not found: build it with cmake --preset win32 && cmake --build --preset win32",
                    pytrace=False)
    return dll_emulator.EmulatedDll(DLL, **options)


@pytest.fixture(scope="session")
def dll():
    """The DLL, loaded and initialised once; tests leave the settings at unit code 3, messages off."""
    started = time.perf_counter()
    process = _load()
    _figures["load_seconds"] = time.perf_counter() - started
    _figures["process"] = process
    return process


@pytest.fixture
def fresh_dll():
    """A DLL of its own, for tests that break a call on purpose."""
    return _load()


@pytest.fixture
def load_dll():
    """Loads a DLL of its own with options of the emulated process."""
    return _load


@pytest.fixture(scope="session")
def export_names():
    return [n for n in EXPORT_LIST.read_text().split() if n]


@pytest.fixture(scope="session")
def table():
    """The value table written by the native build (hyprop_value_table_write). Missing: the test fails,
    since without the table the DLL's values cannot be compared."""
    if not TABLE.is_file():
        pytest.fail(f"value table {TABLE} not found: build the ci preset first (cmake --preset ci && cmake "
                    "--build --preset ci --target hyprop_value_table) or configure the win32 build with "
                    "-DHYPROP_VALUE_TABLE=<file>", pytrace=False)
    try:
        return value_table.read(TABLE)
    except value_table.TableError as e:
        message = str(e)
    pytest.fail(message, pytrace=False)


@pytest.fixture(scope="session")
def deviations():
    """Largest relative deviation met per routine: routine -> (deviation, line number)."""
    return _figures["deviations"]


def pytest_terminal_summary(terminalreporter):
    process = _figures.get("process")
    if process is None:
        return
    seconds = time.perf_counter() - _started
    terminalreporter.write_line(
        f"emulated hyprop.dll: loaded in {_figures['load_seconds']:.2f} s, {process.calls} calls in "
        f"{seconds:.1f} s; slowest {process.slowest[1]}, {process.slowest[0]:.1f} s")
    if _figures["deviations"]:
        terminalreporter.write_line("largest relative deviation from the native build, per routine:")
        for name, (deviation, line) in sorted(_figures["deviations"].items()):
            terminalreporter.write_line(f"  {name:12s} {deviation:.2e} (line {line})")
