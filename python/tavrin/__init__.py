"""Tavrin front end: readable case files, the engines run through their file contract, results as tables.

The C++ programs (``tavrin_optimal``, ``tavrin_defueling``, ``tavrin_grids``) stay the engines; this package
writes their inputs, starts them, watches their status file and reads their result files.
"""

__version__ = "0.1.0"
