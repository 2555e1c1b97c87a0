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


class FillProgress:
    """Sweep point, fill run and an estimate of the time left, from tavrin_optimal's console."""

    def __init__(self, sweep: list[float], stream=None, tty: bool | None = None):
        self.sweep = sweep
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty() if tty is None else tty
        self.started = time.monotonic()
        self.point = 0  # 1-based index of the current sweep point
        self.point_started = self.started
        self.done_times: list[float] = []
        self.tcool: float | None = None
        self.run = 0
        self.percent = 0.0
        self.exporting = False
        self.last_draw = 0.0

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

    def _draw(self, force: bool = False) -> None:
        if not self.tty:
            return
        now = time.monotonic()
        if not force and now - self.last_draw < 0.1:
            return
        self.last_draw = now
        n = max(1, len(self.sweep))
        done = len(self.done_times) + (0.0 if len(self.done_times) >= self.point else 0.5 * self.percent / 100.0)
        width = 24
        filled = min(width, int(width * done / n))
        bar = "#" * filled + "-" * (width - filled)
        what = f"exporting {self.percent:5.1f} %" if self.exporting else f"run {self.run} at {self.percent:5.1f} %"
        tcool = f"{self.tcool:.1f}" if self.tcool is not None else "--"
        left = self._left_text() or (", estimating time left" if len(self.done_times) < n else "")
        text = (f"[{bar}] point {min(self.point, n)}/{n} Tcool {tcool} degC, {what}, "
                f"{duration(now - self.started)}{left}")
        self.stream.write("\r" + text[:110].ljust(110))
        self.stream.flush()

    def close(self) -> None:
        if self.tty:
            self.stream.write("\n")
            self.stream.flush()


class DefuelProgress:
    """Simulated time and tank #1 state from tavrin_defueling's console; a fraction for a pressure stop."""

    def __init__(self, start_pressure: float, end_pressure: float | None, stream=None, tty: bool | None = None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty() if tty is None else tty
        self.start_pressure = start_pressure
        self.end_pressure = end_pressure
        self.started = time.monotonic()
        self.last_draw = 0.0

    def feed(self, line: str) -> None:
        m = _DEFUEL.search(line)
        if not m or not self.tty:
            return
        now = time.monotonic()
        if now - self.last_draw < 0.1:
            return
        self.last_draw = now
        t, p, temp = int(m.group(1)), float(m.group(2)), float(m.group(3))
        text = f"t = {t} s, tank #1 {p:.2f} MPa {temp:.2f} degC"
        if self.end_pressure is not None and self.start_pressure > self.end_pressure:
            frac = min(1.0, max(0.0, (self.start_pressure - p) / (self.start_pressure - self.end_pressure)))
            elapsed = now - self.started
            left = elapsed * (1 - frac) / frac if frac > 0.01 else None
            text = f"[{'#' * int(24 * frac)}{'-' * (24 - int(24 * frac))}] {text}"
            if left is not None:
                text += f", about {duration(left)} left"
        self.stream.write("\r" + text[:110].ljust(110))
        self.stream.flush()

    def close(self) -> None:
        if self.tty and self.last_draw:
            self.stream.write("\n")
            self.stream.flush()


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
