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

    def __init__(self, protocol: Protocol):
        self.protocol = protocol
        self.pending = ""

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

    def _line(self, line: str) -> None:
        line = line.strip()
        if not line:
            return
        event: dict[str, str | float | int] = {"text": line}
        if m := _BAR.match(line):
            event["fraction"] = m.group("bar").count("#") / len(m.group("bar"))
            event["text"] = m.group("rest")
        elif m := _REPLAY.search(line):
            t, end = float(m.group(1)), float(m.group(2))
            event["fraction"] = t / end if end > 0 else 0.0
        elif m := _CELL.match(line):
            event["fraction"] = int(m.group(1)) / max(1, int(m.group(2)))
        elif not line.startswith(("sweep point", "t = ")):
            self.protocol.send("log", text=line)
            return
        if m := _POINT.search(line):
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
        done = runner.execute(case, job["out"], kind, progress=True, stream=stream)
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
