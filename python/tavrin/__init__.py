"""Tavrin front end: readable case files, the engines run through their file contract, results as tables.

The C++ programs (``tavrin_optimal``, ``tavrin_defueling``, ``tavrin_grids``) stay the engines; this package
writes their inputs, starts them, watches their status file and reads their result files.
"""

from tavrin.version import __version__

__all__ = ["__version__", "defuel", "fill", "load_case", "table"]


def load_case(path):
    """Read and check a case file (YAML); see tavrin.case."""
    from tavrin.case.load import load_case as _load

    return _load(path)


def fill(case, out_dir=None, **options):
    """Run a fill case (path or loaded case) and return its results (tavrin.results.FillResults)."""
    from tavrin.engine.run import fill as _fill

    return _fill(case, out_dir, **options)


def defuel(case, out_dir=None, **options):
    """Run a defueling case and return its results (tavrin.results.DefuelResults)."""
    from tavrin.engine.run import defuel as _defuel

    return _defuel(case, out_dir, **options)


def table(matrix_path, out_dir=None, scheduler=None, workers=None):
    """Run a table matrix file (local pool, or a Dask cluster at ``scheduler``); returns the table (DataFrame)."""
    from tavrin.table.run import table as _table

    return _table(matrix_path, out_dir, scheduler=scheduler, workers=workers)
