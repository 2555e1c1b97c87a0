"""The cluster runner of a table: an existing Dask distributed cluster, each worker running its own engine
and returning the result files; who may connect, and what a lost scheduler or Ctrl-C leaves.

A Dask scheduler runs whatever function any client that reaches it sends, so a cluster reachable over a
network must check who connects: a ``tls://`` scheduler with certificates of one certificate authority
(CA) accepts only clients and workers whose certificate that CA signed, and encrypts the sheets and
results on the way. The certificates come from ``--tls-ca-file``, ``--tls-cert`` and ``--tls-key`` or
from Dask's own configuration (``distributed.comm.tls.ca-file``, ``distributed.comm.tls.client.cert``,
``distributed.comm.tls.client.key``). A plain ``tcp://`` scheduler on another machine is accepted with a
warning.

Faults: a worker lost in the middle of a cell is Dask's to handle (the scheduler runs the cell again on
another worker, until it has lost more than ``distributed.scheduler.allowed-failures`` workers). A lost
scheduler ends the run with one message; the finished cells are stored and a rerun finishes the rest.
Cells cancelled by Ctrl-C (or by the client's end) stop their engine on the worker within a fraction of a
second.
"""

from __future__ import annotations

import ipaddress
import logging
import os
import re
import socket
import threading
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.table.worker import engine_version, run_cell

# Seconds the client waits for the scheduler at the start (Dask retries the connection until then).
CONNECT_SECONDS = 30.0
# Seconds between two looks of a worker at whether its cell was cancelled.
WATCH_SECONDS = 0.2

_ADDRESS = re.compile(r"^(tcp|tls|inproc|ucx)://\S+$")


# ---------------------------------------------------------------------------------------------------------
# Who may connect


def local_addresses() -> set[str]:
    """The IP addresses of this machine's network interfaces (loopback included)."""
    import psutil

    found = set()
    for entries in psutil.net_if_addrs().values():
        for entry in entries:
            if entry.family in (socket.AF_INET, socket.AF_INET6):
                found.add(entry.address.split("%")[0])
    return found


def is_this_machine(host: str) -> bool:
    """Whether every address ``host`` names is a loopback address or one of this machine's own."""
    try:
        infos = socket.getaddrinfo(host, None, proto=socket.IPPROTO_TCP)
    except (OSError, UnicodeError):
        return False  # not resolvable here: nothing shows it is this machine
    own = local_addresses()
    for info in infos:
        text = info[4][0].split("%")[0]
        address = ipaddress.ip_address(text)
        if not (address.is_loopback or address.is_unspecified or text in own):
            return False
    return bool(infos)


def plain_address_warning(address: str) -> str | None:
    """The warning for a ``tcp://`` scheduler on another machine, or None."""
    from distributed.comm.addressing import parse_address, parse_host_port

    scheme, location = parse_address(address)
    if scheme != "tcp":
        return None
    try:
        host, _ = parse_host_port(location)
    except ValueError:
        return None  # Client() reports a malformed address itself
    if is_this_machine(host):
        return None
    return (f"warning: the Dask scheduler {address} is not on this machine and its connection is neither "
            "encrypted nor checked: any program that reaches it can run code on its workers, and the sheets "
            "and results cross the network in the clear; use a tls:// scheduler with certificates")


def client_security(address: str, ca_file=None, cert=None, key=None):
    """Dask's security settings for a client of ``address``: the given files, else Dask's configuration.

    Returns None for a plain scheduler without certificate options (Dask's defaults then apply).
    """
    import dask
    from distributed.security import Security

    given = {name: value for name, value in (("--tls-ca-file", ca_file), ("--tls-cert", cert), ("--tls-key", key))
             if value}
    scheme = address.split("://", 1)[0]
    if given and scheme != "tls":
        raise TavrinError(f"{', '.join(given)}: certificates are for a tls:// scheduler; '{address}' is {scheme}://")
    if scheme != "tls":
        return None
    if given:
        if not ca_file or not cert:
            missing = " and ".join(n for n, v in (("--tls-ca-file", ca_file), ("--tls-cert", cert)) if not v)
            raise TavrinError(f"--scheduler {address}: {missing} missing; a tls:// scheduler needs the CA "
                              "certificate and this client's certificate (and key, unless in the certificate file)")
        files = {"--tls-ca-file": ca_file, "--tls-cert": cert, "--tls-key": key}
        source = "the options"
    else:
        conf = "distributed.comm.tls."
        files = {conf + "ca-file": dask.config.get(conf + "ca-file", None),
                 conf + "client.cert": dask.config.get(conf + "client.cert", None),
                 conf + "client.key": dask.config.get(conf + "client.key", None)}
        if not files[conf + "ca-file"] or not files[conf + "client.cert"]:
            raise TavrinError(f"--scheduler {address}: no certificates for a tls:// scheduler; give --tls-ca-file, "
                              "--tls-cert and --tls-key, or set distributed.comm.tls.ca-file, "
                              "distributed.comm.tls.client.cert and distributed.comm.tls.client.key in Dask's "
                              "configuration")
        source = "Dask's configuration"
    for name, value in files.items():
        if value and not os.access(value, os.R_OK):
            why = "does not exist" if not os.path.exists(value) else "cannot be read"
            raise TavrinError(f"{name}: {value} {why}")
    names = list(files)
    security = Security(tls_ca_file=str(files[names[0]]), tls_client_cert=str(files[names[1]]),
                        tls_client_key=str(files[names[2]]) if files[names[2]] else None, require_encryption=True)
    try:
        security.get_connection_args("client")  # reads the files: a wrong one is named here, not on connection
    except (OSError, ValueError) as error:
        listed = ", ".join(f"{n} {v}" for n, v in files.items() if v)
        raise TavrinError(f"the certificates from {source} cannot be used ({listed}): {error}") from error
    return security


# ---------------------------------------------------------------------------------------------------------
# The runner


class SchedulerLost(TavrinError):
    """The connection to the scheduler closed in the middle of a run."""


class DaskRunner:
    """An existing Dask distributed cluster: each worker runs its own engine and returns the files."""

    def __init__(self, address: str, workers: int | None, *, tls_ca_file=None, tls_cert=None, tls_key=None,
                 stream=None):
        try:
            from distributed import Client
        except ImportError as error:
            raise TavrinError(f"--scheduler needs Dask distributed (Debian package python3-distributed): "
                              f"{error}") from error
        if not _ADDRESS.match(address):
            raise TavrinError(f"--scheduler: '{address}' is not a scheduler address; write it like tcp://HOST:8786 "
                              "or tls://HOST:8786")
        self.address = address
        self.limit = workers
        self.finished = 0
        security = client_security(address, tls_ca_file, tls_cert, tls_key)
        warning = plain_address_warning(address)
        if warning:
            import sys

            print(f"tavrin: {warning}", file=stream or sys.stderr, flush=True)
        # Once the scheduler is gone, Dask's client logs each failed reconnection and the cancelled one
        # with tracebacks; the run ends with one message of its own instead.
        self._handlers = logging.getLogger("distributed").handlers + logging.getLogger().handlers
        self._quiet = _QuietWhenLost(self)
        for handler in self._handlers:
            handler.addFilter(self._quiet)
        try:
            self.client = Client(address, timeout=CONNECT_SECONDS, set_as_default=False,
                                 **({"security": security} if security else {}))
        except BaseException as error:
            for handler in self._handlers:
                handler.removeFilter(self._quiet)
            if not isinstance(error, (OSError, TimeoutError)):
                raise
            hint = ("; check that the certificates are signed by the scheduler's CA" if address.startswith("tls://")
                    else "")
            raise TavrinError(f"the Dask scheduler at {address} cannot be reached ({error}){hint}") from error

    def close(self) -> None:
        if self.client.status == "running":
            self.client.close()
            for handler in self._handlers:
                handler.removeFilter(self._quiet)
            return
        # Closing cancels the client's reconnection, and Dask logs that cancellation with a traceback
        # under the name of whatever module was running: all logging is off for that moment.
        saved = logging.root.manager.disable
        logging.disable(logging.CRITICAL)
        try:
            self.client.close(timeout=5)
        except Exception:  # noqa: BLE001 - closing a client whose scheduler is gone
            pass
        finally:
            logging.disable(saved)
            for handler in self._handlers:
                handler.removeFilter(self._quiet)

    def version(self) -> str:
        try:
            versions = self.client.run(worker_version)
        except Exception as error:  # a worker without Tavrin or without engines
            if self.client.status != "running":
                raise SchedulerLost(f"the Dask scheduler at {self.address} was lost before the table started; "
                                    "no cell ran") from error
            raise TavrinError(f"a worker of {self.address} cannot run the engine: {error}") from error
        if not versions:
            raise TavrinError(f"the Dask cluster at {self.address} has no workers")
        found = set(versions.values())
        if len(found) > 1:
            listed = ", ".join(f"{w}: {v}" for w, v in sorted(versions.items()))
            raise TavrinError(f"the workers of {self.address} run different engine versions ({listed}); "
                              "install the same Tavrin on every worker")
        return found.pop()

    def where(self) -> str:
        n = len(self.client.scheduler_info().get("workers", {}))
        return f"{n} Dask worker{'s' if n != 1 else ''} at {self.address}"

    def run(self, jobs: list, done) -> None:
        """Run ``jobs`` (cell, sheet) and call ``done(cell, result)`` as each ends; raise SchedulerLost
        when the scheduler goes away (the cells done so far are stored by then)."""
        from distributed import as_completed

        queue = list(jobs)
        total = len(queue)
        limit = self.limit or len(queue)
        futures: dict = {}

        def submit():
            cell, sheet = queue.pop(0)
            key = f"tavrin-cell-{cell.name}-{os.urandom(4).hex()}"
            future = self.client.submit(run_cell_on_worker, sheet, pure=False, key=key)
            futures[future.key] = cell
            return future

        pool = as_completed([submit() for _ in range(min(limit, len(queue)))], loop=self.client.loop)
        try:
            for future in pool:
                cell = futures.pop(future.key)
                if future.cancelled():
                    # Only the client's own end cancels our cells, or the loss of the scheduler, which
                    # takes every task with it.
                    raise SchedulerLost(
                        f"the Dask scheduler at {self.address} was lost in the middle of the table: "
                        f"{self.finished} of {total} cells had finished and are kept; the same command runs the "
                        "rest when the scheduler is back")
                try:
                    result = future.result()
                except Exception as error:  # a cell that lost its worker too often (KilledWorker), or no engine
                    name = type(error).__name__
                    text = str(error) or name
                    result = {"ok": False, "files": {}, "version": "", "seconds": 0.0,
                              "message": f"the cell did not finish on the cluster ({name}: {text})"}
                done(cell, result)
                self.finished += 1
                if queue:
                    pool.add(submit())
        except BaseException:
            live = [f for f in list(pool.futures) if f.key in futures]
            if live and self.client.status == "running":
                try:
                    self.client.cancel(live)
                except Exception:  # noqa: BLE001 - the scheduler may be gone already
                    pass
            raise


class _QuietWhenLost(logging.Filter):
    """Drops Dask's records while the runner's client has lost its scheduler (reconnecting, closing)."""

    def __init__(self, runner: DaskRunner):
        super().__init__()
        self.runner = runner

    def filter(self, record: logging.LogRecord) -> bool:
        client = getattr(self.runner, "client", None)
        lost = client is not None and client.status not in ("running", "newly-created")
        return not (lost and record.name.startswith("distributed"))


def worker_version() -> str:
    return engine_version()


# ---------------------------------------------------------------------------------------------------------
# On the worker


def run_cell_on_worker(sheet_text: str) -> dict:
    """``run_cell`` on a Dask worker, with its engine stopped as soon as the cell is cancelled.

    Dask cannot stop a running task: a cancelled cell's engine would run on to its end (minutes, for a
    long sweep) and hold the worker's core while a rerun waits. A watcher thread looks at the task's
    state on this worker every WATCH_SECONDS and terminates the engine (SIGTERM; it is a child process of
    this worker whose working folder is this cell's scratch folder) once the task is cancelled or gone.
    """
    import tempfile

    try:
        from distributed.worker import get_worker, thread_state

        worker, key = get_worker(), thread_state.key
    except (ImportError, ValueError, AttributeError):
        return run_cell(sheet_text)
    with tempfile.TemporaryDirectory(prefix="tavrin-task-") as scratch:
        ended = threading.Event()
        watcher = threading.Thread(target=_watch, args=(worker, key, Path(scratch).resolve(), ended), daemon=True)
        watcher.start()
        try:
            return run_cell(sheet_text, scratch_dir=scratch)
        finally:
            ended.set()
            watcher.join()


def _task_wanted(worker, key) -> bool:
    state = getattr(worker, "state", None)
    tasks = getattr(state, "tasks", None)
    if tasks is None:
        return True  # a Dask without the worker state machine: the engine runs to its end
    task = tasks.get(key)
    return task is not None and task.state not in ("cancelled", "released", "forgotten")


def _watch(worker, key, scratch: Path, ended: threading.Event) -> None:
    import psutil

    while not ended.wait(WATCH_SECONDS):
        if _task_wanted(worker, key):
            continue
        for child in psutil.Process().children():
            try:
                if Path(child.cwd()).resolve().is_relative_to(scratch):
                    child.terminate()
            except (psutil.Error, OSError):
                pass  # ended meanwhile
        return
