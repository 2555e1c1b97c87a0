"""The app's runs: a queue of jobs, each in a worker process, at most one engine per core.

A defueling, replay or report takes one core; a fill takes a core for each sweep point it runs at once, and a
table one for each cell it runs at once.
A job waits in the queue until its cores are free (first come, first served). Stopping a running job sends
SIGTERM to its worker, which ends the engine and removes the partial results as Ctrl-C does on the command
line; a waiting job is just taken off the queue.
"""

from __future__ import annotations

import itertools
import json
import os
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import IO

KINDS = ("fill", "defuel", "replay", "table", "report")
KEEP_FINISHED = 50  # finished jobs listed
STDERR_TAIL = 20  # lines of a worker's standard error kept for a message


@dataclass
class Job:
    id: int
    kind: str
    params: dict
    cores: int
    title: str
    state: str = "waiting"  # waiting, running, done, failed, stopping, stopped
    progress: dict = field(default_factory=dict)
    log: list = field(default_factory=list)
    result: dict = field(default_factory=dict)
    message: str = ""
    queued: float = field(default_factory=time.time)
    started: float | None = None
    ended: float | None = None
    process: subprocess.Popen[bytes] | None = None

    def public(self) -> dict:
        return {"id": self.id, "kind": self.kind, "title": self.title, "state": self.state, "cores": self.cores,
                "progress": self.progress, "log": self.log[-20:], "result": self.result, "message": self.message,
                "queued": self.queued, "started": self.started, "ended": self.ended,
                "elapsed": (self.ended or time.time()) - self.started if self.started else 0.0}


class Jobs:
    def __init__(self, workspace, cores: int | None = None, env: dict | None = None):
        self.workspace = workspace
        self.cores = max(1, cores or os.cpu_count() or 1)
        self.env = env
        self.lock = threading.Lock()
        self.jobs: list[Job] = []
        self.ids = itertools.count(1)

    def busy(self) -> int:
        return sum(j.cores for j in self.jobs if j.state in ("running", "stopping"))

    def submit(self, kind: str, params: dict, title: str, cores: int = 1) -> Job:
        if kind not in KINDS:
            raise ValueError(kind)
        with self.lock:
            job = Job(next(self.ids), kind, {**params, "kind": kind}, min(max(1, cores), self.cores), title)
            self.jobs.append(job)
            self._start_waiting()
        return job

    def get(self, job_id: int) -> Job | None:
        return next((j for j in self.jobs if j.id == job_id), None)

    def listed(self) -> list[dict]:
        with self.lock:
            return [j.public() for j in self.jobs]

    def stop(self, job_id: int) -> Job | None:
        with self.lock:
            job = self.get(job_id)
            if job is None:
                return None
            if job.state == "waiting":
                job.state, job.message, job.ended = "stopped", "taken off the queue before it started", time.time()
            elif job.state == "running" and job.process is not None:
                job.state = "stopping"
                try:
                    job.process.send_signal(signal.SIGTERM)
                except ProcessLookupError:
                    pass
            return job

    def shutdown(self, timeout: float = 20.0) -> None:
        """Stop every job (the engines end, partial results are removed) and wait for the workers."""
        with self.lock:
            for job in self.jobs:
                if job.state == "waiting":
                    job.state = "stopped"
            running = [(j, j.process) for j in self.jobs if j.state in ("running", "stopping") and j.process]
        for job, _ in running:
            self.stop(job.id)
        for _, process in running:
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    # --- inside the lock ---------------------------------------------------------------------------------

    def _start_waiting(self) -> None:
        for job in self.jobs:
            if job.state != "waiting":
                continue
            if self.busy() + job.cores > self.cores:
                break  # first come, first served: a later small job does not overtake a waiting table
            self._start(job)
        finished = [j for j in self.jobs if j.ended is not None]
        for old in finished[:-KEEP_FINISHED]:
            self.jobs.remove(old)

    def _start(self, job: Job) -> None:
        params = dict(job.params)
        if job.kind in ("table", "fill"):
            params["workers"] = job.cores
        job.state, job.started = "running", time.time()
        job.progress = {"text": "starting", "fraction": 0.0}
        try:
            process = subprocess.Popen(
                [sys.executable, "-m", "tavrin.app.worker", json.dumps(params)], cwd=self.workspace.root,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        except OSError as error:
            job.state, job.message, job.ended = "failed", f"the run cannot be started ({error.strerror})", time.time()
            return
        job.process = process
        threading.Thread(target=self._watch, args=(job, process), daemon=True).start()

    # --- the watcher thread of one job ---------------------------------------------------------------------

    def _watch(self, job: Job, proc: subprocess.Popen[bytes]) -> None:
        stdout, stderr = proc.stdout, proc.stderr
        assert stdout is not None and stderr is not None  # both are pipes (_start)
        errors: list[str] = []

        def read_errors(pipe: IO[bytes]) -> None:
            for line in pipe:
                errors.append(line.decode("utf-8", "replace").rstrip())
                del errors[:-STDERR_TAIL]

        reader = threading.Thread(target=read_errors, args=(stderr,), daemon=True)
        reader.start()
        end = None
        for raw in stdout:
            try:
                event = json.loads(raw)
            except ValueError:
                continue
            with self.lock:
                kind = event.pop("event", "")
                if kind == "progress":
                    job.progress = event
                elif kind == "log":
                    job.log.append(event.get("text", ""))
                else:
                    end = (kind, event)
        status = proc.wait()
        reader.join(timeout=5)
        stdout.close()
        stderr.close()
        with self.lock:
            job.ended = time.time()
            if end and end[0] == "done":
                job.state, job.result = "done", end[1]
                job.result["folder"] = self._rel(end[1].get("folder"))
                job.result["report"] = self._rel(end[1].get("report"))
                job.message = ("finished" if end[1].get("status", 0) == 0
                               else "finished, with sweep points without an answer")
            elif end and end[0] == "stopped" or job.state == "stopping":
                job.state, job.message = "stopped", (end[1].get("message") if end else "stopped")
            elif end and end[0] == "error":
                job.state, job.message = "failed", end[1].get("message", "")
            else:
                job.state = "failed"
                job.message = (errors[-1] if errors else "") or f"the run ended with exit status {status}"
            job.process = None
            self._start_waiting()

    def _rel(self, path: str | None) -> str | None:
        if not path:
            return None
        full = (self.workspace.root / path).resolve()
        try:
            return full.relative_to(self.workspace.root).as_posix()
        except ValueError:
            return None
