"""Shared fixtures of the front-end tests."""


# Engine runs shared by the results and report tests.
from engine_runs import defuel_folder, engine_grids, fill_folder  # noqa: F401


def pytest_configure(config):
    config.addinivalue_line("markers", "browser: opens reports in a headless chromium (CTest label browser)")
