"""A table run: the matrix's cells that are not done yet run on a local pool or a Dask cluster, then
``table.csv`` and the report page written.
"""

from __future__ import annotations

import time
from dataclasses import dataclass, field
from pathlib import Path

import pandas as pd

from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.table.cells import (
    COLUMNS,
    NO_ANSWER,
    TABLE_NAME,
    Cell,
    failed_rows,
    reused_rows,
    store_cell,
    table_csv,
)
from tavrin.table.cluster import DaskRunner
from tavrin.table.matrix import load_matrix
from tavrin.table.pool import LocalRunner
from tavrin.table.progress import CellProgress


@dataclass
class TableRun:
    table: pd.DataFrame
    folder: Path
    cells: int
    ran: int
    reused: int
    failed: dict  # cell name -> message
    seconds: float
    where: str
    # Finished cells with precooling temperatures without an answer: cell name -> [(Tcool, message)].
    unanswered: dict = field(default_factory=dict)


def default_out_dir(matrix_path: Path) -> Path:
    matrix_path = Path(matrix_path)
    stem = matrix_path.parent.name if matrix_path.stem == "matrix" and matrix_path.parent.name else matrix_path.stem
    return Path("results") / stem


def run_table(matrix_path, out_dir=None, *, scheduler: str | None = None, workers: int | None = None,
              stream=None, report: bool = True, tls_ca_file=None, tls_cert=None, tls_key=None) -> TableRun:
    """Run the matrix's cells that are not done yet, then write table.csv and the report page."""
    started = time.monotonic()
    if workers is not None and workers < 1:
        raise TavrinError(f"--workers: {workers} is not a number of processes; give 1 or more")
    matrix = load_matrix(matrix_path)
    folder = Path(out_dir) if out_dir else default_out_dir(matrix.source)
    try:
        folder.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        raise TavrinError(f"{folder}: the table folder cannot be created ({error.strerror})") from error
    if scheduler:
        runner: DaskRunner | LocalRunner = DaskRunner(scheduler, workers, tls_ca_file=tls_ca_file, tls_cert=tls_cert,
                                                      tls_key=tls_key, stream=stream)
    else:
        runner = LocalRunner(workers)
    try:
        version = runner.version()
        rows: dict[str, list[dict]] = {}
        failed: dict[str, str] = {}
        jobs = []
        for cell in matrix.cells:
            if cell.error:
                rows[cell.name] = failed_rows(cell, cell.error)
                failed[cell.name] = cell.error
                continue
            done_rows = reused_rows(folder / cell.name, cell, version)
            if done_rows is not None:
                rows[cell.name] = done_rows
            else:
                jobs.append((cell, cell.sheet))
        reused = len(rows) - len(failed)
        progress = CellProgress(len(matrix.cells), len(jobs), stream)
        progress.start(reused)

        def done(cell: Cell, result: dict) -> None:
            try:
                rows[cell.name] = store_cell(folder / cell.name, cell, result)
            except OSError as error:
                raise TavrinError(f"{folder / cell.name}: the cell's results cannot be written ({error})") from error
            first = rows[cell.name][0]
            if first["status"] == "failed":
                failed[cell.name] = first["message"]
            elif cell.name in failed:
                del failed[cell.name]
            progress.cell_done(cell, {**result, "ok": first["status"] != "failed", "message": first["message"],
                                      "unanswered": sum(r["status"] == NO_ANSWER for r in rows[cell.name])})

        try:
            if jobs:
                runner.run(jobs, done)
        finally:
            progress.close()
        where = runner.where()
    finally:
        if isinstance(runner, DaskRunner):
            runner.close()
    failed = {cell.name: failed[cell.name] for cell in matrix.cells if cell.name in failed}
    unanswered = {cell.name: [(r["Tcool [degC]"], r["message"]) for r in rows[cell.name] if r["status"] == NO_ANSWER]
                  for cell in matrix.cells}
    unanswered = {name: points for name, points in unanswered.items() if points}
    table = pd.DataFrame([r for cell in matrix.cells for r in rows[cell.name]], columns=COLUMNS)
    write_atomic(folder / TABLE_NAME, table_csv(table))
    if report:
        from tavrin.report.table import write_table_report

        write_table_report(matrix, table, folder)
    return TableRun(table, folder, len(matrix.cells), len(jobs), reused, failed, time.monotonic() - started, where,
                    unanswered)


def table(matrix_path, out_dir=None, scheduler: str | None = None, workers: int | None = None, *,
          tls_ca_file=None, tls_cert=None, tls_key=None) -> pd.DataFrame:
    """Run a matrix file into ``out_dir`` (default results/<matrix name>) and return the table; the certificate
    files are for a tls:// scheduler (default: Dask's configuration)."""
    return run_table(matrix_path, out_dir, scheduler=scheduler, workers=workers, tls_ca_file=tls_ca_file,
                     tls_cert=tls_cert, tls_key=tls_key).table
