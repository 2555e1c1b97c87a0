"""Shared fixtures of the front-end tests."""


# Engine runs shared by the results and report tests.
from engine_runs import defuel_folder, engine_grids, fill_folder  # noqa: F401
