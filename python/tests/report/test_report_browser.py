"""The reports of the quick fill and the fast defueling as a person sees them: in a real headless chromium.

The page must load without a console error and without fetching anything but itself, show every figure
with something drawn in it (a screenshot of each, its pixels checked), and its summary table must carry
the summary file's numbers.
"""
import re

import numpy as np
import pytest

from engine_runs import EXAMPLES
from browser_fixtures import load_page as load
from headless_browser import png_pixels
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
                written = line.group(1)
                if key in ("APRRmfr [MPa/min]", "APRRhosepress [MPa/min]") and float(written) == 0:
                    written = "-"  # the limit did not bind: no search result to show
                assert shown == written, key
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


def test_three_tank_fill_report_in_browser(browser, shots, fill_folder, tmp_path):
    """One temperature panel per tank: each screenshot panel carries its tank's colour and the MAT colour."""
    from test_fill_page import three_tanks

    folder = three_tanks(fill_folder, tmp_path / "three")
    page = report.write_report(folder, case_file=None, output=tmp_path / "three.html")
    load(browser, page)
    fill = results.read(folder)
    keys = ["overview"] + [f"tcool{p.tcool:.1f}-{name}" for p in fill.points for name in FILL_FIGURES]
    colours = {**TANK_RGB, 9: (0x2C / 255, 0xA0 / 255, 0x2C / 255)}  # tab:green
    boxes = {b["key"]: b for b in browser.evaluate(FIGURE_BOXES)}
    assert list(boxes) == keys
    box = boxes["tcool-40.0-temperatures"]
    assert box["height"] > 1.5 * box["width"] * 5.2 / 9.0  # three panels stacked, taller than one
    png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
    (shots / "three-tanks-temperatures.png").write_bytes(png)
    pixels = png_pixels(png)[..., :3]
    thirds = np.array_split(pixels, 3, axis=0)
    magenta = np.array([1.0, 0.0, 1.0])
    for n, panel in zip((3, 7, 9), thirds):
        near = np.all(np.abs(panel - np.array(colours[n])) < 0.04, axis=2)
        assert near.sum() > 20, f"tank #{n}'s colour is missing from its panel"
        others = [m for m in (3, 7, 9) if m != n]
        for m in others:
            assert np.all(np.abs(panel - np.array(colours[m])) < 0.04, axis=2).sum() < near.sum() / 10
        assert np.all(np.abs(panel - magenta) < 0.04, axis=2).sum() > 20, "MAT is missing from a panel"


def test_replay_report_in_browser(browser, shots, engines, tmp_path):
    """The replay page: its figures drawn, with the limits; the exceeded peak flow flagged in red at the top."""
    from tavrin.engine.replay import replay
    from tavrin.report.replay import write_replay_report

    # A front-loaded top-up of the quick case in bar, K and minutes: 6.2 g/s against the 2 g/s allowed.
    log = tmp_path / "bar.csv"
    log.write_text("clock [min],P_station [bar],T_gas [K]\n0,200,303.15\n0.05,250,273.15\n"
                   "0.1333333333333333,250,263.15\n0.25,300,253.15\n1,320,243.15\n")
    case = EXAMPLES / "fueling_quick_2tank" / "case.yaml"
    res = replay(case, log, columns=["time=clock [min],T=T_gas [K]"], out_dir=tmp_path / "out", progress=False)
    page = write_replay_report(res, case_file=case)
    load(browser, page)
    boxes = browser.evaluate(FIGURE_BOXES.replace("figure.plot", "figure"))
    assert [b["key"] for b in boxes] == ["pressures", "temperatures", "flow"]
    for box in boxes:
        png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
        (shots / f"replay-{box['key']}.png").write_bytes(png)
        pixels = png_pixels(png)[..., :3]
        assert 0.02 < np.mean(pixels.min(axis=2) < 0.9) < 0.6, box["key"]
        red = np.all(np.abs(pixels - np.array([1.0, 0.0, 0.0])) < 0.05, axis=2)
        if box["key"] in ("temperatures", "flow"):
            assert red.sum() > 50, f"{box['key']}: the limit line is missing"
    flag = browser.evaluate("""(() => { const r = document.querySelector('p.flag').getBoundingClientRect();
        return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}; })()""")
    assert flag["y"] < boxes[0]["y"]  # above the figures, where it is read first
    png = browser.screenshot(flag["x"], flag["y"], flag["width"], flag["height"])
    (shots / "replay-flag.png").write_bytes(png)
    pixels = png_pixels(png)[..., :3]
    reddish = (pixels[..., 0] > 0.55) & (pixels[..., 1] < 0.3) & (pixels[..., 2] < 0.3)
    assert reddish.sum() > 100, "the flag is not drawn in red"


def test_table_page_in_browser(browser, shots, engines, tmp_path):
    """table.html: the page keeps the window's width (the wide table scrolls in its own box), the heat maps
    say what bound each cell, and each cell's value and name lead to its report."""
    from tavrin.table import run_table

    matrix = tmp_path / "matrix.yaml"
    matrix.write_text(f"base: {EXAMPLES / 'fueling_quick_2tank' / 'case.yaml'}\naxes:\n"
                      "  ambient_temperature: [25 degC, 30 degC]\n  initial_pressure: 20 MPa\n"
                      "  precooling: -40 degC\n")
    run = run_table(matrix, tmp_path / "out", workers=2)
    page = tmp_path / "out" / "table.html"
    browser.navigate(page.as_uri())
    assert browser.evaluate("document.readyState") == "complete" and browser.console_errors() == []
    # The heat maps' images are inline (data: URLs); nothing else is fetched.
    assert [u for u in browser.requested_urls() if not u.startswith("data:")] == [page.as_uri()]
    widths = browser.evaluate("""(() => { const box = document.querySelector('div.scroll');
        return {page: document.documentElement.scrollWidth, window: innerWidth, box: box.scrollWidth,
                shown: box.clientWidth}; })()""")
    assert widths["page"] <= widths["window"], widths  # no sideways scrolling of the page
    assert widths["box"] > widths["shown"], widths  # the table is wider than its box, which scrolls
    links = browser.evaluate("[...document.querySelectorAll('div.scroll a')].map(a => a.getAttribute('href'))")
    assert links == [f"{cell}/report.html" for cell in run.table["cell"]]
    svg_links = browser.evaluate("[...document.querySelectorAll('figure svg a')]"
                                 ".map(a => a.getAttribute('xlink:href') || a.getAttribute('href'))")
    assert set(svg_links) == set(links)  # the values of each cell in both maps
    for href in links:
        assert (tmp_path / "out" / href).is_file()
    boxes = browser.evaluate(FIGURE_BOXES)
    assert len(boxes) == 1
    box = boxes[0]
    png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
    (shots / "table-heat-maps.png").write_bytes(png)
    pixels = png_pixels(png)[..., :3]
    assert len(np.unique((pixels * 255).astype(np.uint8).reshape(-1, 3), axis=0)) > 30
    assert "Under each value, what bound APRRoptimal" in page.read_text()
    # A cell's report opens like any fill report.
    load(browser, tmp_path / "out" / links[0])
    assert browser.evaluate("document.querySelectorAll('figure.plot').length") == 6


def test_defueling_below_the_lowest_allowed_temperature_in_browser(browser, shots, engines, tmp_path):
    """The 70 MPa one-tank discharge cools its gas to about -72 degC: flagged in red above the summary, and
    the -40 degC line drawn in the temperature figure."""
    from tavrin import cli

    out = tmp_path / "out"
    assert cli.main(["defuel", str(EXAMPLES / "defueling_70mpa_1tank" / "case.yaml"), "-o", str(out), "--report"]) == 0
    load(browser, out / "report.html")
    flag = browser.evaluate("""(() => { const r = document.querySelector('p.flag').getBoundingClientRect();
        return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}; })()""")
    png = browser.screenshot(flag["x"], flag["y"], flag["width"], flag["height"])
    (shots / "defuel-flag.png").write_bytes(png)
    pixels = png_pixels(png)[..., :3]
    assert ((pixels[..., 0] > 0.55) & (pixels[..., 1] < 0.3) & (pixels[..., 2] < 0.3)).sum() > 100
    box = {b["key"]: b for b in browser.evaluate(FIGURE_BOXES)}["temperatures"]
    assert flag["y"] < box["y"]
    png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
    (shots / "defuel-below-lowest.png").write_bytes(png)
    pixels = png_pixels(png)[..., :3]
    red = np.all(np.abs(pixels - np.array([1.0, 0.0, 0.0])) < 0.05, axis=2)
    # The dash-dot limit: a row of the plot that is red over a good part of its width.
    assert (red.sum(axis=1) > 0.15 * red.shape[1]).any(), "no red line across the temperature figure"
