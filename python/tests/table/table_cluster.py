"""Helpers of the table fault and TLS tests: a Dask scheduler and workers as separate processes on
127.0.0.1 (started the way the README starts them), and a fill engine that can hold chosen starts."""

from __future__ import annotations

import json
import os
import signal
import stat
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
QUICK = ROOT / "examples" / "fueling_quick_2tank" / "case.yaml"

# Bounds of every wait (s): a cluster that does not come up, or a run that does not end, fails the test.
START_SECONDS = 90.0
RUN_SECONDS = 120.0

TWO_BY_TWO = """\
base: BASE
axes:
  ambient_temperature: [25 degC, 30 degC]
  initial_pressure: [20 MPa, 22 MPa]
  precooling: -40 degC
"""


def write_matrix(folder: Path, text: str = TWO_BY_TWO) -> Path:
    path = folder / "matrix.yaml"
    path.write_text(text.replace("BASE", str(QUICK)), encoding="utf-8")
    return path


def wait_for(what: str, check, seconds: float = RUN_SECONDS, step: float = 0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"gave up after {seconds:.0f} s waiting for {what}")


class HeldEngine:
    """TAVRIN_BIN_DIR with a tavrin_optimal that logs each start (its PID and its parent's) and holds the
    starts numbered in the control file ("FIRST LAST", 1-based; empty: none) while its parent lives,
    then runs the real engine. A held start stands for an engine in the middle of a long cell."""

    def __init__(self, folder: Path, real: Path, grids: Path):
        self.bin = folder / "bin"
        self.bin.mkdir()
        self.log = folder / "starts.log"
        self.control = folder / "hold"
        self.control.write_text("")
        script = self.bin / "tavrin_optimal"
        script.write_text(f"""#!{sys.executable}
import os, sys, time
with open({str(self.log)!r}, "a") as log:
    log.write(f"{{os.getpid()}} {{os.getppid()}}\\n")
with open({str(self.log)!r}) as log:
    number = len(log.read().splitlines())
hold = open({str(self.control)!r}).read().split()
if hold and int(hold[0]) <= number <= int(hold[1]):
    parent, deadline = os.getppid(), time.monotonic() + {RUN_SECONDS}
    while os.getppid() == parent and time.monotonic() < deadline:
        time.sleep(0.05)
    sys.exit(3)
os.execv({str(real)!r}, [{str(real)!r}] + sys.argv[1:])
""")
        script.chmod(script.stat().st_mode | stat.S_IXUSR)
        (self.bin / "tavrin_grids").symlink_to(grids)

    def hold(self, first: int = 0, last: int = 0) -> None:
        self.control.write_text(f"{first} {last}" if first else "")

    def starts(self) -> list[tuple[int, int]]:
        if not self.log.exists():
            return []
        pairs = [line.split() for line in self.log.read_text().splitlines() if line.strip()]
        return [(int(pid), int(parent)) for pid, parent in pairs]

    def wait_start(self, number: int) -> tuple[int, int]:
        return wait_for(f"engine start {number}",
                        lambda: self.starts()[number - 1] if len(self.starts()) >= number else None)


def alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Cluster:
    """`dask scheduler` and `dask worker` processes on 127.0.0.1, each in a process group of its own (so a
    Ctrl-C sent to the table run does not reach them); ``tls``: (CA, certificate, key) files."""

    def __init__(self, folder: Path, env: dict, workers: int = 2, tls: tuple | None = None):
        self.folder, self.env, self.tls = folder, env, tls
        self.processes: list[subprocess.Popen] = []
        self.file = folder / "scheduler.json"
        self.file.unlink(missing_ok=True)
        security = []
        if tls:
            security = ["--tls-ca-file", str(tls[0]), "--tls-cert", str(tls[1]), "--tls-key", str(tls[2])]
        self.scheduler = self._start(["scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                      "--scheduler-file", str(self.file)]
                                     + (["--protocol", "tls"] if tls else []) + security)
        wait_for("the scheduler file", self._address_ready, START_SECONDS)
        self.address = json.loads(self.file.read_text())["address"]
        for _ in range(workers):
            self._start(["worker", self.address, "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard",
                         "--death-timeout", "20"] + security)
        client = self.client(timeout=START_SECONDS)
        try:
            client.wait_for_workers(workers, timeout=START_SECONDS)
        finally:
            client.close()

    def _address_ready(self) -> bool:
        try:
            return bool(json.loads(self.file.read_text()).get("address"))
        except (OSError, ValueError):
            return False

    def _start(self, args: list[str]) -> subprocess.Popen:
        process = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_" + args[0]] + args[1:],
                                   env=self.env, cwd=self.folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(process)
        return process

    def client(self, timeout: float = 10.0):
        from distributed import Client
        from distributed.security import Security

        security = Security(tls_ca_file=str(self.tls[0]), tls_client_cert=str(self.tls[1]),
                            tls_client_key=str(self.tls[2]), require_encryption=True) if self.tls else None
        return Client(self.address, timeout=timeout, set_as_default=False,
                      **({"security": security} if security else {}))

    def kill_scheduler(self) -> None:
        os.killpg(self.scheduler.pid, signal.SIGKILL)
        self.scheduler.wait()

    def close(self) -> None:
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)  # the worker's nanny and its worker process
            except ProcessLookupError:
                pass
        for process in self.processes:
            process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
