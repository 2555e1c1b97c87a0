"""The local runner of a table: a process pool on this machine, one engine per process."""

from __future__ import annotations

import os

from tavrin.table.worker import engine_version, run_cell

# Losses of its pool process after which a cell counts as failed (a cell that kills its process every time,
# out of memory say, must not hold the table forever; a Dask scheduler by default gives up at the fourth).
LOCAL_TRIES = 3


class LocalRunner:
    """A process pool on this machine, one engine per process."""

    def __init__(self, workers: int | None):
        self.workers = max(1, workers or os.cpu_count() or 1)

    def version(self) -> str:
        return engine_version()

    def where(self) -> str:
        return f"{self.workers} local process{'es' if self.workers != 1 else ''}"

    def run(self, jobs: list, done) -> None:
        """Run ``jobs`` (cell, sheet) and call ``done(cell, result)`` in this process as each ends."""
        import concurrent.futures as cf
        import multiprocessing

        pending = list(jobs)
        tries: dict[str, int] = {}
        while pending:
            pool = cf.ProcessPoolExecutor(self.workers, mp_context=multiprocessing.get_context("fork"),
                                          initializer=_ignore_interrupt)
            running: dict = {}
            try:
                queue = list(pending)
                pending = []
                while queue or running:
                    while queue and len(running) < self.workers:
                        cell, sheet = queue.pop(0)
                        running[pool.submit(run_cell, sheet)] = (cell, sheet)
                    finished, _ = cf.wait(running, return_when=cf.FIRST_COMPLETED)
                    for future in finished:
                        result = future.result()  # a lost pool process raises here, its cell still listed
                        cell, sheet = running.pop(future)
                        done(cell, result)
            except cf.process.BrokenProcessPool:
                # A pool process died (killed, out of memory) and the pool ended the others: the cells that
                # were running are tried again in a new pool, up to LOCAL_TRIES times; the queued ones had
                # not started.
                for future, (cell, sheet) in list(running.items()):
                    if future.done() and not future.cancelled() and future.exception() is None:
                        done(cell, future.result())
                        continue
                    tries[cell.name] = tries.get(cell.name, 0) + 1
                    if tries[cell.name] >= LOCAL_TRIES:
                        done(cell, {"ok": False, "files": {}, "version": "", "seconds": 0.0,
                                    "message": f"the pool process running this cell was lost {LOCAL_TRIES} times "
                                               "(killed, or out of memory)"})
                    else:
                        pending.append((cell, sheet))
                pending.extend(queue)
                pool.shutdown(wait=True, cancel_futures=True)
            except BaseException:
                _stop_pool(pool)
                raise
            else:
                pool.shutdown(wait=True)


def _ignore_interrupt() -> None:
    # Ctrl-C goes to the whole process group; the table run stops the pool itself (SIGTERM, which
    # the engine runner turns into a clean stop of the engine).
    import signal

    signal.signal(signal.SIGINT, signal.SIG_IGN)


def _stop_pool(pool) -> None:
    """End the pool at once: its processes are this process's only multiprocessing children, each ended by
    SIGTERM (which stops its engine cleanly) and waited for."""
    import multiprocessing

    processes = multiprocessing.active_children()
    pool.shutdown(wait=False, cancel_futures=True)
    for process in processes:
        if process.is_alive():
            process.terminate()
    for process in processes:
        process.join(timeout=10)
