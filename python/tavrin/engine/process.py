"""An engine run: the program started on its run folder, its console lines passed on as they come, a clean
stop on Ctrl-C or SIGTERM, and its exit status and messages turned into results or one TavrinError.
"""

from __future__ import annotations

import os
import re
import signal
import subprocess
import threading
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Sequence

from tavrin.engine.folder import (
    CONFIG_NAME,
    EXIT_UNANSWERED,
    STATUS_NAME,
    UNANSWERED_LINE,
    UNANSWERED_NAME,
    clear_results,
    read_status,
)
from tavrin.engine.programs import PROGRAMS, find_program
from tavrin.errors import TavrinError
from tavrin.files import write_atomic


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
    assert proc.stdout is not None and proc.stderr is not None  # both are pipes
    stdout, stderr_pipe = proc.stdout, proc.stderr
    errors: list[bytes] = []
    reader = threading.Thread(target=lambda: errors.append(stderr_pipe.read()), daemon=True)
    reader.start()
    out_text: list[str] = []
    pending = ""
    restore = _stop_on_termination()
    try:
        while True:
            chunk = os.read(stdout.fileno(), 65536)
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
    stdout.close()
    stderr_pipe.close()
    stderr = b"".join(errors).decode("utf-8", errors="replace")
    run = EngineRun(folder, status if status >= 0 else 128 - status, "".join(out_text),
                    [line for line in stderr.splitlines() if line.strip()])
    if kind == "fill" and program.stem == PROGRAMS["fill"] and run.exit_status == EXIT_UNANSWERED:
        run.unanswered = sorted((float(m.group("tcool")), line) for line in run.messages
                                if (m := UNANSWERED_LINE.match(line)))
        # A sweep that did not finish, or that names no point, is a failure like any other exit status.
        if check and run.unanswered and read_status(folder) == "1":
            try:
                write_atomic(folder / UNANSWERED_NAME, "".join(line + "\n" for _, line in run.unanswered))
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
