"""Progress of an engine run, from the engine's console lines: a bar on a terminal, plain lines otherwise."""

from __future__ import annotations

import re
import sys
import time

_TPRECOOL = re.compile(r"Tprecool: (-?[\d.]+) C")
_ITERATION = re.compile(r"Iteration #(\d+):\s*([\d.]+) % \(fueling time:\s*([\d.]+) s\)")
_EXPORT = re.compile(r"Exporting data:\s*([\d.]+) %")
# After the exporting run: nominal end pressure, initial pressure and t-final ("%.3f  %.3f  %.3f"),
# printed right behind the last "Exporting data" line.
_POINT_END = re.compile(r"(?:^|\*)\s*-?\d+\.\d{3}  -?\d+\.\d{3}  -?\d+\.\d{3}\s*$")
_DEFUEL = re.compile(r"Time=(\d+) \[s\]\s+Veh tank #1 press=(-?[\d.]+) MPa\s+Veh tank #1 temp=(-?[\d.]+) C")


def duration(seconds: float) -> str:
    """A time span for people: "42 s", "3 min 07 s", "1 h 05 min"."""
    seconds = max(0, int(round(seconds)))
    if seconds < 60:
        return f"{seconds} s"
    if seconds < 3600:
        return f"{seconds // 60} min {seconds % 60:02d} s"
    return f"{seconds // 3600} h {seconds % 3600 // 60:02d} min"


def _fit(text: str, stream) -> str:
    """A bar line cut to a terminal line and padded to wipe out a longer line drawn before it; a stream with
    ``columns = None`` (one that reads the lines rather than shows them) gets it whole."""
    columns = getattr(stream, "columns", 110)
    return text if columns is None else text[:columns].ljust(columns)


def _bar(fraction: float, width: int = 24) -> str:
    filled = min(width, int(width * fraction))
    return "[" + "#" * filled + "-" * (width - filled) + "]"


class _ProgressLine:
    """One line redrawn in place on a terminal, at most ten times a second; elsewhere the subclasses write
    plain lines at their milestones instead."""

    def __init__(self, stream=None, tty: bool | None = None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty() if tty is None else tty
        self.started = time.monotonic()
        self.last_draw = 0.0

    def _due(self, force: bool = False) -> bool:
        """Whether to redraw now (on a terminal, forced or a tenth of a second after the last drawing)."""
        if not self.tty:
            return False
        now = time.monotonic()
        if not force and now - self.last_draw < 0.1:
            return False
        self.last_draw = now
        return True

    def _show(self, text: str) -> None:
        self.stream.write("\r" + _fit(text, self.stream))
        self.stream.flush()

    def close(self) -> None:
        if self.tty:
            self.stream.write("\n")
            self.stream.flush()


class FillProgress(_ProgressLine):
    """Sweep point, fill run and an estimate of the time left, from tavrin_optimal's console."""

    def __init__(self, sweep: list[float], stream=None, tty: bool | None = None):
        super().__init__(stream, tty)
        self.sweep = sweep
        self.point = 0  # 1-based index of the current sweep point
        self.point_started = self.started
        self.done_times: list[float] = []
        self.tcool: float | None = None
        self.run = 0
        self.percent = 0.0
        self.exporting = False
        self.shown = 0.0  # fraction of the sweep shown last: what is shown never goes back

    def feed(self, line: str) -> None:
        if _POINT_END.search(line):
            self._end_point()
        elif m := _TPRECOOL.search(line):
            if self.tcool is None or float(m.group(1)) != self.tcool:
                self._start_point(float(m.group(1)))
        elif m := _ITERATION.search(line):
            self.run, self.percent, self.exporting = int(m.group(1)), float(m.group(2)), False
            self._draw()
        elif m := _EXPORT.search(line):
            self.exporting, self.percent = True, float(m.group(1))
            self._draw()

    def _start_point(self, tcool: float) -> None:
        if self.point > len(self.done_times):
            # The point before ended without an answer (no exporting run): it is over all the same.
            self.done_times.append(time.monotonic() - self.point_started)
        self.point += 1
        self.tcool = tcool
        self.point_started = time.monotonic()
        self.run, self.percent, self.exporting = 0, 0.0, False
        self._draw(force=True)

    def _end_point(self) -> None:
        took = time.monotonic() - self.point_started
        self.done_times.append(took)
        self.exporting = False
        if self.tty:
            self._draw(force=True)
        else:
            print(f"sweep point {len(self.done_times)} of {len(self.sweep)} (Tcool {self.tcool:.1f} degC) done in "
                  f"{duration(took)}{self._left_text()}", file=self.stream, flush=True)

    def _left_text(self) -> str:
        if not self.done_times:
            return ""
        mean = sum(self.done_times) / len(self.done_times)
        remaining = len(self.sweep) - len(self.done_times)
        in_point = 0.0 if len(self.done_times) >= self.point else time.monotonic() - self.point_started
        left = max(0.0, mean * remaining - in_point)
        return f", about {duration(left)} left" if remaining > 0 else ""

    def fraction(self) -> float:
        """The part of the sweep done, from the points finished and the stage of the current one.

        The number of search runs of a point is not known beforehand, and each run's own percentage starts
        again from its first step, so neither can be shown as progress. Runs done so far, x (the current
        one in part), count as 0.75 x / (x + 2) of the point: it grows with every step and run and stays
        below 0.75; the exporting run, always the last one, fills the rest with its percentage.
        """
        n = max(1, len(self.sweep))
        if len(self.done_times) >= self.point:
            return len(self.done_times) / n
        if self.exporting:
            part = 0.75 + 0.25 * self.percent / 100.0
        else:
            x = max(0.0, self.run - 1 + self.percent / 100.0)
            part = 0.75 * x / (x + 2.0)
        return (len(self.done_times) + min(part, 1.0)) / n

    def _draw(self, force: bool = False) -> None:
        if not self._due(force):
            return
        now = self.last_draw
        n = max(1, len(self.sweep))
        self.shown = max(self.shown, min(1.0, self.fraction()))
        what = "exporting" if self.exporting else (f"search run {self.run}" if self.run else "starting")
        tcool = f"{self.tcool:.1f}" if self.tcool is not None else "--"
        left = self._left_text() or (", estimating time left" if len(self.done_times) < n else "")
        self._show(f"{_bar(self.shown)} {100.0 * self.shown:3.0f} % point {min(self.point, n)}/{n} Tcool {tcool} degC, "
                   f"{what}, {duration(now - self.started)}{left}")


class SweepProgress(_ProgressLine):
    """One display for sweep points run side by side (``tavrin fill --workers N``): the points done, the fill
    run and progress of each point running, the time so far and an estimate of the time left.

    Points are reported done in sweep order, when their result is known to be the serial sweep's. A point
    whose speculative run had to be made again starts over, but the bar never moves backwards.
    """

    def __init__(self, sweep: list[float], stream=None, tty: bool | None = None):
        super().__init__(stream, tty)
        self.sweep = sweep
        self.running: dict[int, tuple[int, float, bool]] = {}  # point (1-based) -> run, percent, exporting
        self.done: list[int] = []
        self.fraction = 0.0

    def _tcool(self, point: int) -> str:
        return f"{self.sweep[point - 1]:.1f}" if 0 < point <= len(self.sweep) else "--"

    def point_started(self, point: int) -> None:
        if point not in self.done:
            self.running[point] = (0, 0.0, False)
            self._draw(force=True)

    def feed(self, point: int, line: str) -> None:
        if point in self.done:
            return
        if m := _ITERATION.search(line):
            self.running[point] = (int(m.group(1)), float(m.group(2)), False)
        elif m := _EXPORT.search(line):
            self.running[point] = (self.running.get(point, (0, 0.0, False))[0], float(m.group(1)), True)
        else:
            return
        self._draw()

    def point_done(self, point: int) -> None:
        self.done.append(point)
        self.running.pop(point, None)
        if self.tty:
            self._draw(force=True)
        else:
            print(f"sweep point {point} of {len(self.sweep)} (Tcool {self._tcool(point)} degC) done after "
                  f"{duration(time.monotonic() - self.started)}{self._left_text()}", file=self.stream, flush=True)

    def _left_text(self) -> str:
        n, done = len(self.sweep), len(self.done)
        if not done or done >= n:
            return ""
        elapsed = time.monotonic() - self.started
        return f", about {duration(elapsed / done * (n - done))} left"

    def _draw(self, force: bool = False) -> None:
        n = max(1, len(self.sweep))
        # Half of a point's share for its search runs, the other half for its exporting run.
        share = sum((0.5 + 0.5 * pct / 100.0) if exporting else 0.5 * pct / 100.0
                    for _, pct, exporting in self.running.values())
        self.fraction = min(1.0, max(self.fraction, (len(self.done) + share) / n))
        if not self._due(force):
            return
        what = "; ".join(
            f"{self._tcool(k)} degC " + (f"exporting {pct:.0f} %" if exporting else f"run {run} {pct:.0f} %")
            for k, (run, pct, exporting) in sorted(self.running.items()))
        self._show(f"{_bar(self.fraction)} {len(self.done)}/{n} points done, "
                   f"{duration(self.last_draw - self.started)}{self._left_text()}" + (f" | {what}" if what else ""))


class DefuelProgress(_ProgressLine):
    """Simulated time and tank #1 state from tavrin_defueling's console; a fraction for a pressure stop."""

    def __init__(self, start_pressure: float, end_pressure: float | None, stream=None, tty: bool | None = None):
        super().__init__(stream, tty)
        self.start_pressure = start_pressure
        self.end_pressure = end_pressure

    def feed(self, line: str) -> None:
        m = _DEFUEL.search(line)
        if not m or not self._due():
            return
        now = self.last_draw
        t, p, temp = int(m.group(1)), float(m.group(2)), float(m.group(3))
        text = f"t = {t} s, tank #1 {p:.2f} MPa {temp:.2f} degC"
        if self.end_pressure is not None and self.start_pressure > self.end_pressure:
            frac = min(1.0, max(0.0, (self.start_pressure - p) / (self.start_pressure - self.end_pressure)))
            elapsed = now - self.started
            left = elapsed * (1 - frac) / frac if frac > 0.01 else None
            text = f"{_bar(frac)} {text}"
            if left is not None:
                text += f", about {duration(left)} left"
        self._show(text)

    def close(self) -> None:
        # Nothing drawn (no progress line seen yet): no line to end.
        if self.last_draw:
            super().close()


class ReplayProgress:
    """The engine's progress line as a short line of its own: time replayed and fill progress."""

    _LINE = re.compile(r"Replaying:\s*([\d.]+) of\s*([\d.]+) s, fill\s*([\d.]+) %")

    def __init__(self, stream=None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty()
        self.last = -1

    def feed(self, line: str) -> None:
        match = self._LINE.search(line)
        if match:
            t, end, fill = (float(g) for g in match.groups())
            if self.tty:
                self.stream.write(f"\rreplay: {t:7.1f} of {end:.1f} s, fill {fill:6.2f} % of the target")
                self.stream.flush()
            elif int(t) // 30 != self.last:  # plain output: a line every 30 s of replayed time
                self.last = int(t) // 30
                self.stream.write(f"replay: {t:.1f} of {end:.1f} s, fill {fill:.2f} % of the target\n")
        elif line.startswith("Replay ended"):
            if self.tty:
                self.stream.write("\n")
            self.stream.write(line.strip() + "\n")
            self.stream.flush()
