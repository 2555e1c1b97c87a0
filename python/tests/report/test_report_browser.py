"""The reports of the quick fill and the fast defueling as a person sees them: in a real headless chromium.

The page must load without a console error and without fetching anything but itself, show every figure
with something drawn in it (a screenshot of each, its pixels checked), and its summary table must carry
the summary file's numbers.
"""
import os
import re
from pathlib import Path

import numpy as np
import pytest

from headless_browser import Browser, find_chromium, png_pixels
from tavrin import report, results
from test_report import OFFSETS, TANK3_P, TANK7_T, measured_log

pytestmark = pytest.mark.browser

# Tank colours as matplotlib draws them (tab:blue, tab:orange), in 0..1.
TANK_RGB = {3: (0x1F / 255, 0x77 / 255, 0xB4 / 255), 7: (0xFF / 255, 0x7F / 255, 0x0E / 255)}
FILL_FIGURES = ["pressures", "temperatures", "soc", "massflow", "ramprate"]
DEFUEL_FIGURES = ["massflow", "pressures", "temperatures", "soc"]
TANK_FIGURES = {"pressures", "temperatures", "soc"}

FIGURE_BOXES = """[...document.querySelectorAll('figure.plot')].map(f => {
  const r = f.querySelector('svg').getBoundingClientRect();
  return {key: f.id, x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
})"""
SUMMARY_CELLS = """[...document.querySelectorAll('table.summary td[data-key]')].map(td => [
  td.dataset.tcool, td.dataset.key, td.textContent])"""


@pytest.fixture(scope="module")
def browser():
    program = find_chromium()
    if program is None:
        if os.environ.get("TAVRIN_REQUIRE_BROWSER"):
            pytest.fail("chromium is not installed")
        pytest.skip("chromium is not installed")
    session = Browser(program)
    try:
        session.open_page()
        yield session
    finally:
        session.close()


@pytest.fixture(scope="module")
def shots(tmp_path_factory):
    """Where the screenshots go: TAVRIN_SCREENSHOTS=DIR keeps them there for a person to look at."""
    keep = os.environ.get("TAVRIN_SCREENSHOTS")
    if keep:
        os.makedirs(keep, exist_ok=True)
        return Path(keep)
    return tmp_path_factory.mktemp("screenshots")


def load(browser, page):
    browser.navigate(page.as_uri())
    assert browser.evaluate("document.readyState") == "complete"
    assert browser.console_errors() == []
    assert browser.requested_urls() == [page.as_uri()], "the page fetched something besides itself"


def check_figures(browser, shots, expected_keys, tanks_of):
    boxes = browser.evaluate(FIGURE_BOXES)
    assert [b["key"] for b in boxes] == expected_keys
    for box in boxes:
        assert box["width"] > 300 and box["height"] > 150, box
        png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
        (shots / f"{box['key']}.png").write_bytes(png)
        pixels = png_pixels(png)[..., :3]
        assert pixels.shape[:2] == (round(box["height"]), round(box["width"])), box
        inked = np.mean(pixels.min(axis=2) < 0.9)
        assert 0.02 < inked < 0.6, f"{box['key']}: {inked:.3f} of the pixels drawn"
        colours = len(np.unique((pixels * 255).astype(np.uint8).reshape(-1, 3), axis=0))
        assert colours > 30, f"{box['key']}: {colours} colours"
        for n in tanks_of(box["key"]):
            near = np.all(np.abs(pixels - np.array(TANK_RGB[n])) < 0.04, axis=2)
            assert near.sum() > 20, f"{box['key']}: tank #{n}'s colour is missing"


def test_fill_report_in_browser(browser, shots, fill_folder, tmp_path):
    fill = results.read(fill_folder)
    log = measured_log(tmp_path / "log.csv", fill.points[1], OFFSETS)
    measured = report.Measured(file=log, columns={"p3": TANK3_P, "T7": TANK7_T}, tcool=-30.0)
    page = report.write_report(fill_folder, measured=measured, output=tmp_path / "fill.html")
    load(browser, page)
    keys = ["overview"] + [f"tcool{p.tcool:.1f}-{name}" for p in fill.points for name in FILL_FIGURES]
    tanks = {"measured-1": [3], "measured-2": [7]}
    check_figures(browser, shots, keys + list(tanks),
                  lambda key: tanks.get(key, [3, 7] if key.split("-")[-1] in TANK_FIGURES else []))

    # Every number of the summary table as the summary file writes it.
    cells = browser.evaluate(SUMMARY_CELLS)
    seen = set()
    for point in fill.points:
        text = point.files["summary"].read_text()
        for tcool, key, shown in cells:
            if float(tcool) != point.tcool:
                continue
            seen.add(key)
            if key == "bound by":
                assert shown == point.bound_by
            elif key.endswith(" tank"):
                line = re.search(rf"^{re.escape(key[:-5])}, [^,]+, Tank #(\d+)$", text, re.M)
                assert shown == f"tank #{line.group(1)}"
            else:
                line = re.search(rf"^{re.escape(key)}, (\S+?)(?:, Tank #\d+)?$", text, re.M)
                assert shown == line.group(1), key
    for key in ("APRRstandard [MPa/min]", "APRRmfr [MPa/min]", "APRRhosepress [MPa/min]", "APRRoptimal [MPa/min]",
                "t-final [s]", "MAT [degC]", "Peak mass flow rate [g/s]", "Ending hose press [MPa]",
                "Upper limit of hose pressure [MPa]", "Maximum gas temp [degC]", "Maximum gas temp [degC] tank"):
        assert key in seen


def test_defueling_report_in_browser(browser, shots, defuel_folder, tmp_path):
    page = report.write_report(defuel_folder, output=tmp_path / "defuel.html")
    load(browser, page)
    check_figures(browser, shots, DEFUEL_FIGURES, lambda key: [3, 7] if key in TANK_FIGURES else [])
    cells = dict(browser.evaluate("""[...document.querySelectorAll('table.summary tr')].map(tr =>
        [...tr.children].map(c => c.textContent))""")[1:])
    assert cells["End value [%]"] == "92.100"
    last = results.read(defuel_folder).series.iloc[-1]
    stop_at_end = max(last["Vehicle tank #3 SOC [-]"], last["Vehicle tank #7 SOC [-]"])
    assert cells["Stop quantity at the last row [%]"] == f"{stop_at_end:.3f}"
