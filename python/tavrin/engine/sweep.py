"""The sweep points of a fill case on several cores, with the result files of a serial run, byte for byte.

Each sweep point of tavrin_optimal starts its ramp-rate search from the state the point before left: its
APRRstandard as the first ramp rate, and the search memory (the last ramp rate and residuals of the secant
steps), which is never reset. So point k + 1 cannot simply run beside point k. It runs speculatively: from a
guessed state, as a separate engine (``--point K --carry-in FILE``), and the engine writes the state it
leaves and which carried values the point read before writing them (``--carry-out FILE``). Once point k
has finished, the state it left is known exactly, and the speculative run of point k + 1 is valid when
every value it read equals that state; otherwise point k + 1 runs again from the real state. A valid run is
the same computation as in the serial sweep, so its result files are the same bytes.

The guess for a point is the state carried into the last point whose state is known: a point whose first
fill stays below the target temperature keeps its starting ramp rate as APRRstandard and, when neither
limit is reached, leaves the search memory as it found it, so cold leading points of a sweep (which all
accept the initial ramp rate) are speculated right. Where a point searches below its starting ramp rate,
the next point starts from a ramp rate nobody can know before, and the sweep runs no faster than serially.

At most ``workers`` engines run at once, the point at the front of the chain first, then speculative runs
in sweep order. A speculative run that can no longer be valid (it started from another ramp rate than its
real state), or most likely cannot (another than the last state known), is stopped at once to free its core,
and made again from the last state known. A point whose second fill run starts in the APRRstandard search
leaves its starting ramp rate, so nothing is speculated beyond it until it has finished: the engines'
console lines tell this after the point's first fill run. The per-point runs live in a
hidden sub-folder of the results folder, which is removed at the end; the result files are moved into the
results folder only when every point is done, so an interrupted or failed sweep leaves none behind.
The carried state, its files and the bookkeeping of one run of a point are in tavrin.engine.carry.
"""

from __future__ import annotations

import os
import queue
import re
import shutil
import subprocess
import threading
from pathlib import Path
from typing import IO, Callable, NoReturn

from tavrin.engine.carry import Attempt, Carry, fresh_carry, read_carry, write_carry
from tavrin.engine.folder import (
    CONFIG_NAME,
    EXIT_UNANSWERED,
    MAX_PATH,
    SHEET_NAME,
    STATUS_NAME,
    UNANSWERED_LINE,
    UNANSWERED_NAME,
    clear_results,
    read_status,
    result_files,
)
from tavrin.engine.process import EngineRun, stop_on_termination
from tavrin.files import write_atomic
from tavrin.engine.programs import PROGRAMS, find_program
from tavrin.errors import TavrinError

WORK_NAME = ".sweep-points"


def default_workers() -> int:
    """The cores this process may run on (its affinity where the system tells it), at least 1."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)


class ParallelSweep:
    """Runs the ``points`` sweep points of the prepared fill run folder ``folder`` on ``workers`` engines.

    ``events(point, line)`` receives each console line of a point's engine runs (point 1-based);
    ``started(point)`` each start of a run of the point, ``finished(point)`` its validation, in point order.
    """

    def __init__(self, folder: Path, points: int, workers: int, *, program: Path | None = None,
                 line: Callable[[int, str], None] | None = None, started: Callable[[int], None] | None = None,
                 finished: Callable[[int], None] | None = None):
        self.folder = Path(folder).resolve()
        self.points = points
        self.workers = max(1, workers)
        self.program = program or find_program(PROGRAMS["fill"])
        self.on_line = line
        self.on_started = started
        self.on_finished = finished
        self.work = self.folder / WORK_NAME
        self.real: dict[int, Carry] = {1: fresh_carry(self.folder / SHEET_NAME)}
        self.accepted: dict[int, Attempt] = {}
        self.attempts: dict[int, list[Attempt]] = {k: [] for k in range(1, points + 1)}
        self.events: queue.Queue = queue.Queue()
        self.count = 0

    def _config_lines(self) -> list[str]:
        return (self.folder / CONFIG_NAME).read_text(encoding="utf-8").splitlines()

    def _write_config(self, folder: Path) -> None:
        """The results folder's run configuration with the status file and result prefixes of ``folder``: the
        grids and the sheet stay the folder's own, so the engine's messages name the sheet the user has."""
        lines = self._config_lines()
        prefix = str(folder) + os.sep
        lines[4], lines[5], lines[6] = str(folder / STATUS_NAME), prefix, prefix
        (folder / CONFIG_NAME).write_text("\n".join(lines) + "\n", encoding="utf-8")

    @staticmethod
    def fits(folder: Path, points: int) -> bool:
        """Whether the per-point run folders under ``folder`` keep the engine's result names within its path
        limit (else the sweep runs as one engine)."""
        longest = Path(folder).resolve() / WORK_NAME / f"point{points}-{(points + 2) * points}"
        return len(str(longest)) + 1 + 80 <= MAX_PATH

    # ---- running -------------------------------------------------------------------------------------

    def run(self) -> EngineRun:
        """Run every point; returns the sweep as one engine run (exit status 0, or 4 with unanswered points).

        Raises TavrinError with the engine's message and exit status when a point fails as it would in the
        serial sweep; KeyboardInterrupt (Ctrl-C, and SIGTERM or SIGHUP while running) stops every engine.
        Either way no result file is left in the folder.
        """
        restore = stop_on_termination()
        try:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work.mkdir()
            self._status("-1")
            while len(self.accepted) < self.points:
                self._advance()
                if len(self.accepted) == self.points:
                    break
                self._stop_doomed()
                self._launch()
                if not self._running():  # cannot happen: the first open point always has a run to make
                    raise TavrinError("the sweep scheduler found no engine run to make")
                self._wait()
            return self._collect()
        except BaseException as error:
            self._stop_all()
            clear_results(self.folder, "fill")
            if isinstance(error, OSError):
                raise TavrinError(f"{self.work}: the per-point run folders cannot be written "
                                  f"({error.strerror or error})") from error
            raise
        finally:
            restore()
            shutil.rmtree(self.work, ignore_errors=True)

    def _status(self, code: str) -> None:
        write_atomic(self.folder / STATUS_NAME, code)

    def _advance(self) -> None:
        """Accept, in point order, the finished runs that are valid for their point's real state."""
        k = len(self.accepted) + 1
        while k <= self.points and k in self.real:
            valid = [a for a in self.attempts[k] if a.valid_for(self.real[k])]
            if not valid:
                return
            attempt = valid[0]
            carry_out = attempt.carry_out
            if carry_out is None:  # a finished run without a carried state has failed
                self._fail(attempt)
            self.accepted[k] = attempt
            if self.on_finished:
                self.on_finished(k)
            if k < self.points:
                self.real[k + 1] = carry_out
            k += 1

    def _fail(self, attempt: Attempt) -> NoReturn:
        """The serial sweep would have stopped at this point: stop with the engine's message and status."""
        # The status file shows what the engine's own status file showed ("0" for an input error), never
        # "finished" for a sweep without its results.
        if attempt.status and attempt.status != "1":
            self._status(attempt.status)
        if attempt.exit_status == 0 and attempt.status == "1":
            message = (f"{self.program}: the engine wrote no carried state after the point (a tavrin_optimal "
                       f"without --point and --carry-out?); run the sweep with --workers 1")
        elif attempt.exit_status == EXIT_UNANSWERED and attempt.status != "1":
            message = f"{self.program.name} ended without finishing (status '{attempt.status}', finished is 1)"
        else:
            message = attempt.messages[-1] if attempt.messages else \
                f"{self.program.name} ended with exit status {attempt.exit_status}"
        raise TavrinError(message, attempt.exit_status or 1)

    def _stop_doomed(self) -> None:
        """Stop the runs that started from another ramp rate than their point's real state (they always read it),
        and the speculative runs that started from another ramp rate than the last state known.

        A point's starting ramp rate is the APRRstandard of the point before (or that point's own start when
        it ends without an answer in stage 0); once a known state differs from a guess in it, a later point
        lands on the guessed ramp rate again only by coincidence, so its run is made anew from the known state.
        """
        known = self.real[max(self.real)]
        moving = self._moving_point()
        for k, runs in self.attempts.items():
            start = self.real[k][0] if k in self.real else known[0]
            for a in runs:
                beyond = moving is not None and k > moving and k not in self.real
                if a.running and not a.stopped and (a.carry_in[0] != start or beyond):
                    a.stopped = True
                    self._terminate(a)

    def _moving_point(self) -> int | None:
        """The first open point whose run from its (real or guessed) starting ramp rate has made a second fill run
        in the APRRstandard search: the point leaves its starting ramp rate, so the points after it start from a
        ramp rate known only when it has finished, and speculating beyond it would waste the cores. (Only a point
        that ends without an answer at the floor in that search keeps its start; its successors then wait.)"""
        known = self.real[max(self.real)]
        for k in range(1, self.points + 1):
            if k in self.accepted:
                continue
            start = self.real[k][0] if k in self.real else known[0]
            if any(a.running and not a.stopped and a.carry_in[0] == start and a.moves_start for a in self.attempts[k]):
                return k
        return None

    def _running(self) -> list[Attempt]:
        return [a for runs in self.attempts.values() for a in runs if a.running]

    def _launch(self) -> None:
        while len(self._running()) < self.workers:
            choice = self._next_run()
            if choice is None:
                return
            self._start(*choice)

    def _next_run(self) -> tuple[int, Carry] | None:
        """The next run to start: a point's run from its real state where nothing running can stand for it,
        else a speculative run, from the last state known, of the first point that has no run going and none
        made from that state. A run that started from the right ramp rate but another search memory is left
        to finish: most points never read that memory."""
        open_points = [k for k in range(1, self.points + 1) if k not in self.accepted]
        for k in open_points:
            if k in self.real and not any(a.running and not a.stopped and a.carry_in[0] == self.real[k][0]
                                          for a in self.attempts[k]):
                return k, self.real[k]
        guess = self.real[max(self.real)]
        moving = self._moving_point()
        for k in open_points:
            if moving is not None and k > moving:
                break
            if k not in self.real and not any((a.running and not a.stopped) or a.carry_in == guess
                                              for a in self.attempts[k]):
                return k, guess
        return None

    def _start(self, point: int, carry_in: Carry) -> None:
        self.count += 1
        folder = self.work / f"point{point}-{self.count}"
        folder.mkdir()
        attempt = Attempt(point, carry_in, folder)
        self.attempts[point].append(attempt)
        self._write_config(folder)
        args = [str(self.program), str(folder / CONFIG_NAME), "--point", str(point),
                "--carry-out", str(folder / "carry-out.txt")]
        if point > 1 or carry_in != self.real[1]:
            write_carry(folder / "carry-in.txt", carry_in)
            args += ["--carry-in", str(folder / "carry-in.txt")]
        try:
            proc = subprocess.Popen(args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL)
        except OSError as error:
            attempt.exit_status = -1
            raise TavrinError(f"{self.program}: the engine cannot be started ({error.strerror})") from error
        attempt.proc = proc
        if self.on_started:
            self.on_started(point)
        # Both streams are pipes, so Popen always opened them.
        assert proc.stdout is not None and proc.stderr is not None
        threading.Thread(target=self._watch, args=(attempt, proc, proc.stdout, proc.stderr), daemon=True).start()

    def _watch(self, attempt: Attempt, proc: subprocess.Popen[bytes], stdout: IO[bytes], stderr: IO[bytes]) -> None:
        """Reader thread of one engine: console lines to the event queue, then the end of the run."""
        errors: list[bytes] = []
        reader = threading.Thread(target=lambda: errors.append(stderr.read()), daemon=True)
        reader.start()
        pending = ""
        while True:
            chunk = os.read(stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk.decode("utf-8", errors="replace")
            parts = re.split(r"[\r\n]", pending)
            pending = parts.pop()
            for part in parts:
                if part.strip():
                    self.events.put(("line", attempt, part))
        if pending.strip():
            self.events.put(("line", attempt, pending))
        status = proc.wait()
        reader.join()
        stdout.close()
        stderr.close()
        text = b"".join(errors).decode("utf-8", errors="replace")
        self.events.put(("end", attempt, (status, [line for line in text.splitlines() if line.strip()])))

    def _wait(self) -> None:
        """Handle engine events until a run ends (lines of stopped runs are dropped)."""
        while True:
            try:
                kind, attempt, data = self.events.get(timeout=0.5)
            except queue.Empty:
                continue
            if kind == "line":
                if attempt.stopped:
                    continue
                if self.on_line:
                    self.on_line(attempt.point, data)
                if attempt.watch(data):
                    return  # speculative runs beyond its point may have to stop
                continue
            status, messages = data
            self._ended(attempt, status if status >= 0 else 128 - status, messages)
            return

    def _ended(self, attempt: Attempt, status: int, messages: list[str]) -> None:
        attempt.messages = messages
        attempt.status = read_status(attempt.folder)
        carry = attempt.folder / "carry-out.txt"
        finished = attempt.status == "1" and carry.is_file()
        if not attempt.stopped and finished and status in (0, EXIT_UNANSWERED):
            if status == 0 or any(UNANSWERED_LINE.match(line) for line in messages):
                attempt.carry_out, attempt.read = read_carry(carry)
        attempt.exit_status = status

    def _terminate(self, attempt: Attempt) -> None:
        if attempt.proc is not None and attempt.proc.poll() is None:
            attempt.proc.terminate()

    def _stop_all(self) -> None:
        running = [(a, a.proc) for a in self._running() if a.proc is not None]
        for a, _ in running:
            a.stopped = True
            self._terminate(a)
        for _, proc in running:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    # ---- the results ---------------------------------------------------------------------------------

    def _collect(self) -> EngineRun:
        """Stop what still runs, move the accepted points' result files into the folder, write the status file
        (and the unanswered points' lines) as the serial engine run leaves them."""
        self._stop_all()
        unanswered: list[tuple[float, str]] = []
        for k in range(1, self.points + 1):
            attempt = self.accepted[k]
            unanswered += [(float(m.group("tcool")), line) for line in attempt.messages
                           if (m := UNANSWERED_LINE.match(line))]
        try:
            for k in range(1, self.points + 1):
                for path in result_files(self.accepted[k].folder, "fill"):
                    os.replace(path, self.folder / path.name)
            if unanswered:
                unanswered.sort()
                write_atomic(self.folder / UNANSWERED_NAME, "".join(line + "\n" for _, line in unanswered))
        except OSError as error:
            clear_results(self.folder, "fill")
            raise TavrinError(f"{self.folder}: the sweep's result files cannot be moved in ({error.strerror})") \
                from error
        self._status("1")
        status = EXIT_UNANSWERED if unanswered else 0
        return EngineRun(self.folder, status, "", [line for _, line in unanswered], unanswered)
