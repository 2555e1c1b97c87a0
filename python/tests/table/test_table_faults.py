"""Faults in a table run: a worker killed in the middle of a cell, the scheduler lost, Ctrl-C on a cluster.

The engine is the quick two-tank example's; chosen starts are held (an engine in the middle of a long
cell) so that the fault always strikes a running cell. Every wait is bounded.
"""

import os
import signal
import subprocess
import sys
import threading

import pandas as pd
import pytest

from table_cluster import Cluster, HeldEngine, alive, wait_for, write_matrix
from tavrin.table.cells import ERROR_NAME, HASH_NAME, TABLE_NAME
from tavrin.table.run import run_table

pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def real_engines():
    from tavrin.engine.programs import find_program
    from tavrin.errors import TavrinError

    try:
        return find_program("tavrin_optimal"), find_program("tavrin_grids")
    except TavrinError as error:
        pytest.skip(str(error))


@pytest.fixture(scope="module")
def clean_table(tmp_path_factory, real_engines):
    """The 2 x 2 table of the quick example from an undisturbed run."""
    folder = tmp_path_factory.mktemp("clean")
    done = run_table(write_matrix(folder), folder / "out", workers=2, report=False, stream=open(os.devnull, "w"))
    assert not done.failed and len(done.table) == 4
    return done.table


@pytest.fixture
def held(tmp_path, monkeypatch, real_engines):
    engine = HeldEngine(tmp_path, *real_engines)
    monkeypatch.setenv("TAVRIN_BIN_DIR", str(engine.bin))
    from tavrin.table import worker

    monkeypatch.setattr(worker, "_VERSION", {})
    return engine


def table_env() -> dict:
    """The environment of a worker or a `tavrin` process: this test's engines and package."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(sys.path)
    return env


def tavrin(*args: str) -> subprocess.Popen:
    return subprocess.Popen([sys.executable, "-m", "tavrin", *args], env=table_env(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finished(out, total: int = 4) -> dict:
    """Cell name -> 'done' (hash written) or 'failed' (error file) for the cells stored so far."""
    states = {}
    for folder in out.iterdir() if out.exists() else []:
        if (folder / HASH_NAME).exists():
            states[folder.name] = "done"
        elif (folder / ERROR_NAME).exists():
            states[folder.name] = "failed"
    return states


@pytest.mark.parametrize("where", ["local pool", "dask cluster"])
def test_a_worker_killed_in_the_middle_of_a_cell(tmp_path, held, clean_table, where):
    """The cell of the killed worker runs again on another: the table is complete and equals a clean run."""
    held.hold(1, 1)  # the first engine start waits for its worker's death
    matrix = write_matrix(tmp_path)
    killed = []

    def kill_the_first_cells_worker():
        _, worker = held.wait_start(1)
        os.kill(worker, signal.SIGKILL)
        killed.append(worker)

    killer = threading.Thread(target=kill_the_first_cells_worker, daemon=True)
    killer.start()
    if where == "local pool":
        done = run_table(matrix, tmp_path / "out", workers=2, report=False, stream=open(os.devnull, "w"))
    else:
        with Cluster(tmp_path, table_env()) as cluster:
            done = run_table(matrix, tmp_path / "out", scheduler=cluster.address, report=False,
                             stream=open(os.devnull, "w"))
    killer.join(timeout=5)
    assert killed, "the worker of the first cell was not killed"
    assert done.failed == {}
    pd.testing.assert_frame_equal(done.table, clean_table)
    assert finished(tmp_path / "out") == {name: "done" for name in clean_table["cell"]}
    starts = held.starts()
    assert starts[0][1] == killed[0] and len(starts) >= 5  # the killed cell started again


def test_a_cell_that_keeps_losing_its_pool_process(tmp_path, held, clean_table):
    """A cell whose pool process is killed three times fails alone with that message; the cells queued
    behind it never started and are not counted as lost: they run and equal a clean run."""
    held.hold(1, 3)  # one process: starts 1 to 3 are the same first cell, each one killed
    matrix = write_matrix(tmp_path)
    killed = []

    def kill_three_times():
        for number in (1, 2, 3):
            _, worker = held.wait_start(number)
            os.kill(worker, signal.SIGKILL)
            killed.append(worker)

    killer = threading.Thread(target=kill_three_times, daemon=True)
    killer.start()
    done = run_table(matrix, tmp_path / "out", workers=1, report=False, stream=open(os.devnull, "w"))
    killer.join(timeout=5)
    assert len(killed) == 3
    first = clean_table["cell"][0]
    assert done.failed == {first: "the pool process running this cell was lost 3 times (killed, or out of memory)"}
    assert (done.table["cell"] == clean_table["cell"]).all()
    others = done.table["cell"] != first
    pd.testing.assert_frame_equal(done.table[others], clean_table[others])
    assert finished(tmp_path / "out") == {name: "failed" if name == first else "done" for name in clean_table["cell"]}
    assert len(held.starts()) == 6


def test_the_scheduler_lost(tmp_path, held, clean_table):
    """One clear message and a non-zero exit; the finished cell kept, no table passed off as complete; a rerun
    on a new cluster runs the other three cells only and gives the clean table."""
    held.hold(2, 99)  # every start but the first is in the middle of its cell when the scheduler goes
    matrix, out = write_matrix(tmp_path), tmp_path / "out"
    with Cluster(tmp_path, table_env()) as cluster:
        run = tavrin("table", str(matrix), "-o", str(out), "--scheduler", cluster.address)
        try:
            wait_for("the first cell", lambda: finished(out))
            cluster.kill_scheduler()
            stdout, stderr = run.communicate(timeout=60)
        finally:
            run.kill()
    assert run.returncode == 1
    first = next(iter(finished(out)))
    assert stdout == ""
    assert stderr.splitlines()[-1] == (
        f"tavrin: the Dask scheduler at {cluster.address} was lost in the middle of the table: 1 of 4 cells had "
        "finished and are kept; the same command runs the rest when the scheduler is back")
    assert sum(line.startswith("tavrin:") or "Error" in line for line in stderr.splitlines()) == 1, stderr
    assert finished(out) == {first: "done"}  # the cells lost with the scheduler are not stored as failed
    assert not (out / TABLE_NAME).exists()

    held.hold()
    with Cluster(tmp_path, table_env()) as cluster:
        again = run_table(matrix, out, scheduler=cluster.address, report=False, stream=open(os.devnull, "w"))
    assert (again.ran, again.reused, again.failed) == (3, 1, {})
    pd.testing.assert_frame_equal(again.table, clean_table)


def test_ctrl_c_during_a_cluster_run(tmp_path, held, clean_table):
    """SIGINT: exit 130 with its one message, the finished cell kept, the engines of the cancelled cells
    stopped on their workers (not left to run on), and the same command finishes the table."""
    held.hold(2, 99)
    matrix, out = write_matrix(tmp_path), tmp_path / "out"
    with Cluster(tmp_path, table_env()) as cluster:
        run = tavrin("table", str(matrix), "-o", str(out), "--scheduler", cluster.address)
        try:
            wait_for("the first cell", lambda: finished(out))
            wait_for("a held cell", lambda: len(held.starts()) >= 2)
            run.send_signal(signal.SIGINT)
            stdout, stderr = run.communicate(timeout=60)
        finally:
            run.kill()
        assert run.returncode == 130
        assert stderr.splitlines()[-1] == ("tavrin: interrupted; the finished cells are kept, and the same command "
                                           "runs the rest")
        assert len(finished(out)) == 1 and set(finished(out).values()) == {"done"}
        assert not (out / TABLE_NAME).exists()
        cancelled = [pid for pid, _ in held.starts()[1:]]
        wait_for("the cancelled cells' engines to stop", lambda: not any(map(alive, cancelled)), seconds=15)

        held.hold()
        again = run_table(matrix, out, scheduler=cluster.address, report=False, stream=open(os.devnull, "w"))
    assert (again.ran, again.reused, again.failed) == (3, 1, {})
    pd.testing.assert_frame_equal(again.table, clean_table)
