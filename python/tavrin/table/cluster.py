"""The cluster runner of a table: an existing Dask distributed cluster, each worker running its own engine
and returning the result files.
"""

from __future__ import annotations

import os
import re

from tavrin.errors import TavrinError
from tavrin.table.worker import engine_version, run_cell


class DaskRunner:
    """An existing Dask distributed cluster: each worker runs its own engine and returns the files."""

    def __init__(self, address: str, workers: int | None):
        try:
            from distributed import Client
        except ImportError as error:
            raise TavrinError(f"--scheduler needs Dask distributed (Debian package python3-distributed): "
                              f"{error}") from error
        if not re.match(r"^(tcp|tls|inproc|ucx)://\S+$", address):
            raise TavrinError(f"--scheduler: '{address}' is not a scheduler address; write it like tcp://HOST:8786")
        self.address = address
        self.limit = workers
        try:
            self.client = Client(address, timeout=30, set_as_default=False)
        except (OSError, TimeoutError) as error:
            raise TavrinError(f"the Dask scheduler at {address} cannot be reached ({error})") from error

    def close(self) -> None:
        self.client.close()

    def version(self) -> str:
        try:
            versions = self.client.run(worker_version)
        except Exception as error:  # a worker without Tavrin or without engines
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
        from distributed import as_completed

        queue = list(jobs)
        limit = self.limit or len(queue)
        futures: dict = {}

        def submit():
            cell, sheet = queue.pop(0)
            key = f"tavrin-cell-{cell.name}-{os.urandom(4).hex()}"
            future = self.client.submit(run_cell, sheet, pure=False, key=key)
            futures[future.key] = cell
            return future

        pool = as_completed([submit() for _ in range(min(limit, len(queue)))], loop=self.client.loop)
        try:
            for future in pool:
                cell = futures.pop(future.key)
                try:
                    result = future.result()
                except Exception as error:  # a lost worker (KilledWorker) or a failure outside the engine
                    name = type(error).__name__
                    text = str(error) or name
                    result = {"ok": False, "files": {}, "version": "", "seconds": 0.0,
                              "message": f"the cell did not finish on the cluster ({name}: {text})"}
                done(cell, result)
                if queue:
                    pool.add(submit())
        except BaseException:
            live = [f for f in list(pool.futures) if f.key in futures]
            if live:
                self.client.cancel(live)
            raise


def worker_version() -> str:
    return engine_version()
