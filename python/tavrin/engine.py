"""The engines (tavrin_optimal, tavrin_defueling, tavrin_grids) run through their file contract.

A run folder holds what the front end writes (the run configuration "Inf.txt" and "sheet.csv") and
what the engine writes ("status.txt" and the result files under the engine's own names). The property
grids are made once per engine version into a per-user cache.
"""

from __future__ import annotations

import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Sequence

from tavrin.errors import TavrinError

PROGRAMS = {"fill": "tavrin_optimal", "defuel": "tavrin_defueling", "grids": "tavrin_grids"}
CONFIG_NAME = "Inf.txt"
SHEET_NAME = "sheet.csv"
STATUS_NAME = "status.txt"
DEFUEL_RESULT_NAME = "defueling_result.csv"
GRID_FILES = ("Darray.csv", "Tarray.csv", "Earray.csv", "Parray.csv")
MAX_PATH = 511  # the engines' path limit

# Result files the fill engine writes per sweep point (prefix = the run folder).
FILL_RESULT = re.compile(r"^(__)?(t-final_)?CHSS.*L_Tamb=.*C_Tcool=.*C_Pini=.*MPa\.(csv|dat)$")
# The fill engine's exit status when the sweep finished but some sweep points have no answer: even at
# the ramp-rate floor their fill misses a limit. Such a point writes no result files and one line on
# stderr, "Tprecool -40.0 C, fill run #7: ...", which the front end keeps in UNANSWERED_NAME.
EXIT_UNANSWERED = 4
UNANSWERED_NAME = "unanswered.txt"
UNANSWERED_LINE = re.compile(r"^Tprecool (?P<tcool>-?\d+(?:\.\d+)?) C, ")


def find_program(name: str) -> Path:
    """An engine by name: under $TAVRIN_BIN_DIR (a build or bin folder), next to the installed package, on PATH."""
    places: list[Path] = []
    bin_dir = os.environ.get("TAVRIN_BIN_DIR")
    if bin_dir:
        base = Path(bin_dir)
        places += [base / name, base / "fueling" / name, base / "defueling" / name, base / "tools" / name]
    here = Path(__file__).resolve().parent
    # <prefix>/lib/python3/dist-packages/tavrin -> <prefix>/bin
    if len(here.parents) > 3:
        places.append(here.parents[3] / "bin" / name)
    for place in places:
        if place.is_file() and os.access(place, os.X_OK):
            return place
    found = shutil.which(name)
    if found:
        return Path(found)
    where = f" (looked under TAVRIN_BIN_DIR={bin_dir})" if bin_dir else ""
    raise TavrinError(f"the engine {name} was not found{where}; install Tavrin or set TAVRIN_BIN_DIR to its build folder")


def cache_dir() -> Path:
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "tavrin" / "grids"


def _file_hash(path: Path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()[:16]


def ensure_grids(target: Path | None = None) -> Path:
    """The folder of the four grid files for this engine version, made once (atomically) if missing.

    With ``target`` the grids are written there instead of the cache. Concurrent runs each build into
    their own temporary folder and rename it into place; the first rename wins and the others discard
    theirs, so no run ever reads a half-written grid.
    """
    program = find_program(PROGRAMS["grids"])
    if target is not None:
        _make_grids(program, Path(target))
        return Path(target)
    final = cache_dir() / _file_hash(program)
    if all((final / name).is_file() for name in GRID_FILES):
        return final
    try:
        final.parent.mkdir(parents=True, exist_ok=True)
        tmp = Path(tempfile.mkdtemp(prefix=".making-", dir=final.parent))
    except OSError as error:
        raise TavrinError(f"{final.parent}: the grid cache cannot be created ({error.strerror})") from error
    try:
        _make_grids(program, tmp)
        try:
            os.rename(tmp, final)
        except OSError:
            if not all((final / name).is_file() for name in GRID_FILES):
                raise
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return final


def _make_grids(program: Path, folder: Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    done = subprocess.run([str(program), str(folder) + os.sep], capture_output=True, text=True)
    if done.returncode != 0:
        message = (done.stderr.strip().splitlines() or [f"exit status {done.returncode}"])[-1]
        raise TavrinError(f"{program.name}: the property grids could not be made: {message}", done.returncode)


def _config_line(path: Path | str, what: str) -> str:
    text = str(path)
    if "\n" in text or "\r" in text or len(text) > MAX_PATH:
        raise TavrinError(f"{text[:80]}...: the {what} path must be one line of at most {MAX_PATH} characters")
    return text


def write_run_config(folder: Path, kind: str, grid_dir: Path, heat_line: str | None = None) -> Path:
    """The seven lines of the run configuration for a run in ``folder`` (absolute paths), and the
    optional ``heat_transfer`` line (tavrin.heat_transfer) after them."""
    folder = folder.resolve()
    grids = _config_line(str(grid_dir.resolve()) + os.sep, "grid folder")
    sheet = _config_line(folder / SHEET_NAME, "sheet")
    status = _config_line(folder / STATUS_NAME, "status file")
    prefix = _config_line(str(folder) + os.sep, "result folder")
    if len(prefix) + 80 > MAX_PATH:
        raise TavrinError(f"{folder}: the output folder path is too long for the engine's result names")
    if kind == "fill":
        lines = [grids, sheet, "-", "-", status, prefix, prefix]
    else:
        lines = [grids, sheet, "unused", _config_line(folder / DEFUEL_RESULT_NAME, "result"), status, "unused", "unused"]
    if heat_line:
        lines.append(heat_line)
    path = folder / CONFIG_NAME
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return path


def is_fill_result(name: str) -> bool:
    """A fill result file's name: the engine's own names and the front end's record of unanswered points."""
    return bool(FILL_RESULT.match(name)) or name == UNANSWERED_NAME


def result_files(folder: Path, kind: str) -> list[Path]:
    """Result files of ``kind`` in ``folder`` under the engine's own names (and, for a fill, UNANSWERED_NAME)."""
    if not folder.is_dir():
        return []
    if kind == "fill":
        return sorted(p for p in folder.iterdir() if p.is_file() and is_fill_result(p.name))
    path = folder / DEFUEL_RESULT_NAME
    return [path] if path.is_file() else []


def clear_results(folder: Path, kind: str) -> None:
    for path in result_files(folder, kind):
        path.unlink(missing_ok=True)


def read_status(folder: Path) -> str:
    try:
        return (folder / STATUS_NAME).read_text(errors="replace").strip()
    except OSError:
        return ""


@dataclass
class EngineRun:
    """What an engine run left: its exit status, its console output and its messages on stderr."""

    folder: Path
    exit_status: int
    stdout: str = ""
    messages: list[str] = field(default_factory=list)
    # Sweep points without an answer (exit status 4): (precooling temperature in degC, the engine's line).
    unanswered: list[tuple[float, str]] = field(default_factory=list)


def run_engine(kind: str, folder: Path, *, on_output: Callable[[str], None] | None = None,
               program: Path | None = None, check: bool = True, args: Sequence[str] = ()) -> EngineRun:
    """Start the engine of ``kind`` on the run configuration in ``folder`` and wait for it.

    ``on_output`` receives each console line (split at carriage returns and line ends) as it comes;
    ``args`` follow the run configuration on the engine's command line.
    On Ctrl-C (KeyboardInterrupt) the engine is terminated, its partial results removed, and the
    interrupt re-raised. With ``check``, a non-zero exit raises TavrinError with the engine's own
    one-line message and exit status; the partial results are then removed as well. The one exception
    is a finished fill sweep with points without an answer (exit status 4): its results are kept, the
    engine's line for each such point is written to UNANSWERED_NAME in ``folder``, and the points are
    returned in ``EngineRun.unanswered``.
    """
    folder = Path(folder).resolve()
    program = program or find_program(PROGRAMS[kind])
    try:
        proc = subprocess.Popen([str(program), str(folder / CONFIG_NAME), *args], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    except OSError as error:
        raise TavrinError(f"{program}: the engine cannot be started ({error.strerror})") from error
    errors: list[bytes] = []
    reader = threading.Thread(target=lambda: errors.append(proc.stderr.read()), daemon=True)
    reader.start()
    out_text: list[str] = []
    pending = ""
    restore = _stop_on_termination()
    try:
        while True:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            text = chunk.decode("utf-8", errors="replace")
            out_text.append(text)
            pending += text
            parts = re.split(r"[\r\n]", pending)
            pending = parts.pop()
            if on_output:
                for part in parts:
                    if part.strip():
                        on_output(part)
        if pending.strip() and on_output:
            on_output(pending)
        status = proc.wait()
    except BaseException:
        _stop(proc)
        clear_results(folder, kind)
        raise
    finally:
        restore()
    reader.join()
    proc.stdout.close()
    proc.stderr.close()
    stderr = b"".join(errors).decode("utf-8", errors="replace")
    run = EngineRun(folder, status if status >= 0 else 128 - status, "".join(out_text),
                    [line for line in stderr.splitlines() if line.strip()])
    if kind == "fill" and program.stem == PROGRAMS["fill"] and run.exit_status == EXIT_UNANSWERED:
        run.unanswered = sorted((float(m.group("tcool")), line) for line in run.messages
                                if (m := UNANSWERED_LINE.match(line)))
        # A sweep that did not finish, or that names no point, is a failure like any other exit status.
        if check and run.unanswered and read_status(folder) == "1":
            try:
                _write_text_atomic(folder / UNANSWERED_NAME, "".join(line + "\n" for _, line in run.unanswered))
            except OSError as error:
                clear_results(folder, kind)
                raise TavrinError(f"{folder / UNANSWERED_NAME}: cannot be written ({error.strerror})") from error
            return run
    if check and run.exit_status != 0:
        clear_results(folder, kind)
        message = run.messages[-1] if run.messages else f"{program.name} ended with exit status {status}"
        raise TavrinError(message, run.exit_status)
    if check and read_status(folder) != "1":
        clear_results(folder, kind)
        raise TavrinError(f"{folder / STATUS_NAME}: {program.name} ended without finishing (status "
                          f"'{read_status(folder)}', finished is 1)")
    return run


def _write_text_atomic(path: Path, text: str) -> None:
    part = path.with_name(f".{path.name}.part")
    part.write_text(text, encoding="utf-8")
    os.replace(part, path)


def _stop_on_termination() -> Callable[[], None]:
    """While an engine runs, SIGTERM and SIGHUP stop it like Ctrl-C does (engine ended, partial results
    removed) instead of leaving it running behind a vanished front end. Returns the restoring function."""
    if threading.current_thread() is not threading.main_thread():
        return lambda: None

    def interrupt(signum, frame):
        raise KeyboardInterrupt(signal.Signals(signum).name)

    saved = {sig: signal.signal(sig, interrupt) for sig in (signal.SIGTERM, signal.SIGHUP)}

    def restore():
        for sig, handler in saved.items():
            signal.signal(sig, handler)

    return restore


def _stop(proc: subprocess.Popen) -> None:
    """Terminate the engine, then wait for it."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
