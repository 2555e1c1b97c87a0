"""One run of the app in a process of its own: ``python -m tavrin.app.worker JOB_JSON``.

The job runs through the same library functions as the command line (tavrin.run.execute, tavrin.replay,
tavrin.tables.run_table, the report writers), in the workspace as the working folder. Its progress, the
command line's progress line, and its end are written to standard output as JSON lines:

    {"event": "progress", "text": "...", "fraction": 0.4, "point": 1, "points": 2, "left": "12 s"}
    {"event": "log", "text": "..."}                       a line of the run's own (a point without answer)
    {"event": "done", "folder": "results/x", "report": "results/x/report.html", "summary": [...], "status": 0}
    {"event": "error", "message": "..."}                 the command line's message, exit status 1
    {"event": "stopped", "message": "..."}               SIGTERM: the engine stopped, partial results removed

SIGTERM stops the job the way Ctrl-C stops the command: the engine runner turns it into KeyboardInterrupt,
ends the engine and removes its partial results.
"""

from __future__ import annotations

import json
import os
import re
import signal
import sys
from pathlib import Path

from tavrin.errors import TavrinError

_BAR = re.compile(r"^\[(?P<bar>[#-]+)\]\s*(?P<rest>.*)$")
_POINT = re.compile(r"point (\d+)/(\d+)")
_LEFT = re.compile(r"about (.+?) left")
_REPLAY = re.compile(r"replay:\s*([\d.]+) of\s*([\d.]+) s")
_CELL = re.compile(r"^cell (\d+) of (\d+) ")
# The serial fill's bar: "  40 % point 1/3 Tcool -40.0 degC, search run 2, 12 s, about 1 min 10 s left".
_SWEEP_PERCENT = re.compile(r"^\d+ % (?=point \d+/\d+ )")
# The parallel fill's bar: "1/3 points done, 40 s, about 1 min left | -30.0 degC run 2 45 %; -20.0 degC exporting 10 %".
_POINTS_DONE = re.compile(r"^(?P<done>\d+)/(?P<n>\d+) points done, (?P<time>[^|]*?)(?: \| (?P<running>.*))?$")
_RUNNING = re.compile(r"^(?P<tcool>-?[\d.]+|--) degC (?:(?P<exporting>exporting)|run (?P<run>\d+)) [\d.]+ %$")


class Protocol:
    """The JSON lines on the worker's own standard output (library prints go to standard error)."""

    def __init__(self):
        self.phase = "run"  # "report" once the engine's results are complete
        self.out = os.fdopen(os.dup(1), "w", buffering=1, encoding="utf-8")
        os.dup2(2, 1)  # anything printed by a library goes to stderr, never into the protocol
        sys.stdout = sys.stderr

    def send(self, event: str, **fields) -> None:
        self.out.write(json.dumps({"event": event, **fields}) + "\n")
        self.out.flush()


class ProgressStream:
    """A terminal for the progress classes of the front end (isatty: they draw their one-line bar), whose
    lines become progress events: the text, the bar's fraction, the sweep point and the time left."""

    def __init__(self, protocol: Protocol, sweep: list[float] | None = None):
        self.protocol = protocol
        self.sweep = sweep or []  # the fill's precooling temperatures, degC: names the points of a parallel sweep
        self.pending = ""

    columns = None  # the bar lines whole: a parallel sweep's list of running points is longer than a terminal

    def isatty(self) -> bool:
        return True

    def write(self, text: str) -> int:
        self.pending += text
        *parts, self.pending = re.split(r"[\r\n]", self.pending)
        for part in parts:
            self._line(part)
        if self.pending.strip() and self.pending.strip().startswith("["):
            self._line(self.pending)  # a bar is drawn with \r before it, not after it
            self.pending = ""
        return len(text)

    def flush(self) -> None:
        pass

    def _sweep_text(self, text: str) -> str:
        """A fill's bar as one text for serial and parallel sweeps: each point running, by its number and
        precooling temperature, with its fill run, then the time so far and the time left.

        The serial bar's percentage is left out (the bar shows it); so is the percentage of a run of the
        parallel bar: a run's own percentage starts again with every search run and would read as going back.
        """
        text = _SWEEP_PERCENT.sub("", text)
        m = _POINTS_DONE.match(text)
        if not m:
            return text
        n, done, running = int(m.group("n")), int(m.group("done")), []
        taken: set[int] = set()
        for part in (m.group("running") or "").split("; "):
            r = _RUNNING.match(part)
            if not r:
                continue
            point = next((k for k, t in enumerate(self.sweep, 1) if k not in taken and f"{t:.1f}" == r.group("tcool")),
                         0)
            taken.add(point)
            what = ("exporting" if r.group("exporting") else
                    f"search run {r.group('run')}" if int(r.group("run")) else "starting")
            running.append(f"point {point}/{n} Tcool {r.group('tcool')} degC, {what}" if point
                           else f"Tcool {r.group('tcool')} degC, {what}")
        left = m.group("time") if done else m.group("time") + ", estimating time left"
        return "; ".join(running + [f"{done}/{n} points done, {left}"])

    def _line(self, line: str) -> None:
        line = line.strip()
        if not line:
            return
        event: dict[str, str | float | int] = {"text": line}
        if m := _BAR.match(line):
            event["fraction"] = m.group("bar").count("#") / len(m.group("bar"))
            event["text"] = self._sweep_text(m.group("rest"))
        elif m := _REPLAY.search(line):
            t, end = float(m.group(1)), float(m.group(2))
            event["fraction"] = t / end if end > 0 else 0.0
        elif m := _CELL.match(line):
            event["fraction"] = int(m.group(1)) / max(1, int(m.group(2)))
        elif not line.startswith(("sweep point", "t = ")):
            self.protocol.send("log", text=line)
            return
        if m := _POINT.search(str(event["text"])):
            event["point"], event["points"] = int(m.group(1)), int(m.group(2))
        if m := _LEFT.search(line):
            event["left"] = m.group(1)
        self.protocol.send("progress", **event)


def _interrupt(signum, frame):
    raise KeyboardInterrupt(signal.Signals(signum).name)


def run_job(job: dict, protocol: Protocol) -> dict:
    kind = job["kind"]
    stream = ProgressStream(protocol)
    if kind in ("fill", "defuel"):
        from tavrin.case import load_case
        from tavrin.cli.fill import summary_lines as fill_summary
        from tavrin.engine import run as runner

        case = load_case(job["case"])
        if kind == "fill":
            stream.sweep = list(case.fill_settings.sweep)
        # As many engines as the cores the job was given: the app's other jobs keep theirs.
        done = runner.execute(case, job["out"], kind, progress=True, stream=stream,
                              workers=int(job.get("workers", 1)) if kind == "fill" else None)
        summary = fill_summary(Path(job["out"]))
        report = _report(job, protocol)
        return {"folder": job["out"], "report": report, "summary": summary, "status": done.exit_status}
    if kind == "replay":
        from tavrin.cli.replay import summary_lines as replay_summary
        from tavrin.engine.replay import replay
        from tavrin.report.replay import write_replay_report

        res = replay(job["case"], job["log"], columns=[job["columns"]] if job.get("columns") else None,
                     out_dir=job["out"], progress=True, stream=stream)
        page = write_replay_report(res, case_file=Path(job["case"]))
        return {"folder": job["out"], "report": str(page), "summary": replay_summary(res), "status": 0}
    if kind == "table":
        from tavrin.table import run_table

        table = run_table(job["matrix"], job["out"], workers=int(job.get("workers", 1)), stream=stream)
        summary = [f"{table.cells} cells: {table.ran} run, {table.reused} done earlier, {len(table.failed)} failed"]
        summary += [f"{name}: {message}" for name, message in table.failed.items()]
        return {"folder": job["out"], "report": str(Path(job["out"]) / "table.html"), "summary": summary,
                "status": 1 if table.failed else 0}
    if kind == "report":
        return {"folder": job["out"], "report": _report(job, protocol), "summary": [], "status": 0}
    raise TavrinError(f"unknown job kind '{kind}'")


def _report(job: dict, protocol: Protocol) -> str:
    from tavrin.report import write_report

    protocol.phase = "report"
    protocol.send("progress", text="writing the report", fraction=1.0)
    return str(write_report(job["out"], case_file=Path(job["case"]) if job.get("case") else None))


def main(argv: list[str]) -> int:
    protocol = Protocol()
    signal.signal(signal.SIGTERM, _interrupt)
    signal.signal(signal.SIGHUP, _interrupt)
    try:
        job = json.loads(argv[0])
        result = run_job(job, protocol)
    except KeyboardInterrupt:
        if protocol.phase == "report":
            protocol.send("stopped", message="stopped while the report was written: the results are complete, "
                                             "the report is not")
        else:
            protocol.send("stopped", message="stopped: the engine was ended and its partial results removed")
        return 130
    except TavrinError as error:
        protocol.send("error", message=str(error), status=error.exit_status)
        return error.exit_status
    except Exception as error:  # a fault of the front end: its message, not a silent end
        protocol.send("error", message=f"{type(error).__name__}: {error}", status=1)
        raise
    protocol.send("done", **result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
