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


def write_run_config(folder: Path, kind: str, grid_dir: Path) -> Path:
    """The seven lines of the run configuration for a run in ``folder`` (absolute paths)."""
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
    path = folder / CONFIG_NAME
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return path


def result_files(folder: Path, kind: str) -> list[Path]:
    """Result files of ``kind`` in ``folder`` under the engine's own names."""
    if not folder.is_dir():
        return []
    if kind == "fill":
        return sorted(p for p in folder.iterdir() if p.is_file() and FILL_RESULT.match(p.name))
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


def run_engine(kind: str, folder: Path, *, on_output: Callable[[str], None] | None = None,
               program: Path | None = None, check: bool = True, args: Sequence[str] = ()) -> EngineRun:
    """Start the engine of ``kind`` on the run configuration in ``folder`` and wait for it.

    ``on_output`` receives each console line (split at carriage returns and line ends) as it comes;
    ``args`` follow the run configuration on the engine's command line.
    On Ctrl-C (KeyboardInterrupt) the engine is terminated, its partial results removed, and the
    interrupt re-raised. With ``check``, a non-zero exit raises TavrinError with the engine's own
    one-line message and exit status; the partial results are then removed as well.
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
    if check and run.exit_status != 0:
        clear_results(folder, kind)
        message = run.messages[-1] if run.messages else f"{program.name} ended with exit status {status}"
        raise TavrinError(message, run.exit_status)
    if check and read_status(folder) != "1":
        clear_results(folder, kind)
        raise TavrinError(f"{folder / STATUS_NAME}: {program.name} ended without finishing (status "
                          f"'{read_status(folder)}', finished is 1)")
    return run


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
