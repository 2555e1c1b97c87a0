"""Shared fixtures of the front-end tests."""

import os
import shutil
from pathlib import Path

import pytest

# Engine runs shared by the results and report tests.
from engine_runs import defuel_folder, engine_grids, fill_folder  # noqa: F401
# The app's workspace and test client, shared by its test modules.
from app_fixtures import client, workspace  # noqa: F401
# The headless chromium and the screenshot folder of the browser tests.
from browser_fixtures import browser, shots  # noqa: F401

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


@pytest.fixture(scope="session", autouse=True)
def grid_cache(tmp_path_factory):
    """A per-session grid cache, so the tests never touch the user's own cache."""
    cache = tmp_path_factory.mktemp("cache")
    old = os.environ.get("XDG_CACHE_HOME")
    os.environ["XDG_CACHE_HOME"] = str(cache)
    yield cache
    if old is None:
        os.environ.pop("XDG_CACHE_HOME", None)
    else:
        os.environ["XDG_CACHE_HOME"] = old


@pytest.fixture(scope="session")
def engines():
    """Skip engine tests when no engine build is available."""
    from tavrin.engine.programs import PROGRAMS, find_program
    from tavrin.errors import TavrinError

    try:
        for name in PROGRAMS.values():
            find_program(name)
    except TavrinError as error:
        pytest.skip(str(error))


@pytest.fixture
def example(tmp_path):
    """A copy of an example folder in a temporary folder."""

    def copy(name: str) -> Path:
        target = tmp_path / name
        shutil.copytree(EXAMPLES / name, target)
        return target

    return copy


def pytest_configure(config):
    config.addinivalue_line("markers", "browser: opens reports in a headless chromium (CTest label browser)")
    config.addinivalue_line("markers", "validation: runs the validation suite (CTest validation_suite)")
