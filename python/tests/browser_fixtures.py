"""The headless chromium and the screenshot folder of the browser tests, offered to their modules through
conftest.py, and the checks every page of the front end must pass when it loads."""

import os
from pathlib import Path

import pytest

from headless_browser import Browser, find_chromium


def chromium_program() -> str:
    """The chromium to drive; the test is skipped without one, or fails where the build demands it
    (TAVRIN_REQUIRE_BROWSER, set by the browser CTests)."""
    program = find_chromium()
    if program is None:
        if os.environ.get("TAVRIN_REQUIRE_BROWSER"):
            pytest.fail("chromium is not installed")
        pytest.skip("chromium is not installed")
    return program


@pytest.fixture(scope="module")
def browser():
    # The app's pages wait on running engines: a generous timeout for each DevTools reply.
    chromium = Browser(chromium_program(), timeout=60)
    try:
        chromium.open_page()
        yield chromium
    finally:
        chromium.close()


@pytest.fixture(scope="module")
def shots(tmp_path_factory):
    """Where the screenshots go: TAVRIN_SCREENSHOTS=DIR keeps them there for a person to look at."""
    keep = os.environ.get("TAVRIN_SCREENSHOTS")
    if keep:
        os.makedirs(keep, exist_ok=True)
        return Path(keep)
    return tmp_path_factory.mktemp("screenshots")


def load_page(chromium: Browser, page: Path) -> None:
    """Open a written page: it must load completely, log no console error and fetch nothing but itself."""
    chromium.navigate(page.as_uri())
    assert chromium.evaluate("document.readyState") == "complete"
    assert chromium.console_errors() == []
    assert chromium.requested_urls() == [page.as_uri()], "the page fetched something besides itself"
