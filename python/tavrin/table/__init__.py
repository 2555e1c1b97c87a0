"""Fueling protocol tables: a matrix of fill cases run cell by cell, on a local pool or a Dask cluster.

``run_table(matrix_path, out_dir)`` runs the cells not done yet and writes ``table.csv`` and ``table.html``;
``load_matrix(path)`` reads and checks a matrix file (see ``tavrin.table.matrix`` for its form).
"""

from tavrin.table.matrix import load_matrix
from tavrin.table.run import run_table, table

__all__ = ["load_matrix", "run_table", "table"]
