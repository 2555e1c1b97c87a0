"""Progress over the cells of a table: a bar with the time left on a terminal, one line per cell otherwise."""

from __future__ import annotations

import sys
import time

from tavrin.engine.progress import duration
from tavrin.table.cells import Cell


class CellProgress:
    """A bar over the cells with the time left on a terminal; one line per finished cell otherwise."""

    def __init__(self, total: int, to_run: int, stream=None, tty: bool | None = None):
        self.stream = stream or sys.stderr
        self.tty = self.stream.isatty() if tty is None else tty
        self.total, self.to_run = total, to_run
        self.ran = 0
        self.failed = 0
        self.started = time.monotonic()
        self.width = 0

    def left(self) -> str:
        if not self.ran:
            return "estimating time left"
        remaining = self.to_run - self.ran
        if remaining <= 0:
            return "done"
        elapsed = time.monotonic() - self.started
        return f"about {duration(elapsed / self.ran * remaining)} left"

    def start(self, reused: int) -> None:
        if reused:
            print(f"{reused} of {self.total} cells done earlier with the same inputs: not run again",
                  file=self.stream, flush=True)
        self.draw()

    def cell_done(self, cell: Cell, result: dict) -> None:
        self.ran += 1
        if not result["ok"]:
            self.failed += 1
        if self.tty:
            self.draw()
        else:
            if result["ok"]:
                state = f"done in {duration(result.get('seconds', 0.0))}"
            else:
                state = f"FAILED: {result['message']}"
            if result["ok"] and result.get("unanswered"):
                n = result["unanswered"]
                state += f", {n} precooling temperature{'s' if n != 1 else ''} without an answer"
            print(f"cell {self.ran} of {self.to_run} {cell.name}: {state}; {self.left()}", file=self.stream, flush=True)

    def draw(self) -> None:
        if not self.tty or not self.to_run:
            return
        width = 24
        filled = int(width * self.ran / self.to_run)
        failed = f", {self.failed} failed" if self.failed else ""
        text = f"[{'#' * filled}{'-' * (width - filled)}] cells {self.ran}/{self.to_run}{failed}, {self.left()}"
        self.stream.write("\r" + text.ljust(self.width))
        self.width = len(text)
        self.stream.flush()

    def close(self) -> None:
        if self.tty and self.to_run:
            self.stream.write("\n")
            self.stream.flush()
