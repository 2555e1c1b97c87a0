"""The heat_transfer key of the case files, the validation runner and the pinned validation suite.

The suite itself (every experiment with every model, about a minute of engine runs) carries the marker
``validation`` and runs as its own CTest entry: each deviation must stay within 0.2 K of the committed
``examples/validation/reference.csv``, so a change of the physics shows up as a deliberate update.
"""

import csv
import math

import numpy as np
import pandas as pd
import pytest

from conftest import EXAMPLES
from tavrin.engine.folder import write_run_config
from tavrin.case import loads_case
from tavrin.errors import TavrinError
from tavrin.heat_transfer import ACCURACY, named
from tavrin.validate import CSV_COLUMNS, model_names, suite, validate

FILL = (EXAMPLES / "fueling_quick_2tank" / "case.yaml").read_text()
DEFUEL = (EXAMPLES / "defueling_fast" / "case.yaml").read_text()
REFERENCE = EXAMPLES / "validation" / "reference.csv"
PIN = 0.2  # K
FIGURE_BOXES = """[...document.querySelectorAll('figure.plot')].map(f => {
  const r = f.querySelector('svg').getBoundingClientRect();
  return {key: f.id, x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
})"""


@pytest.mark.parametrize("text, line", [
    ("heat_transfer: accuracy",
     f"heat_transfer fill={ACCURACY['fill']} discharge={ACCURACY['discharge']}"),
    ("heat_transfer: design", None),
    ("heat_transfer: {fill: design, discharge: design}", None),
    ("heat_transfer: {fill: woodfield}", "heat_transfer fill=woodfield discharge=design"),
    ("heat_transfer: {discharge: churchill_chu, fill: woodfield_natural}",
     "heat_transfer fill=woodfield_natural discharge=churchill_chu"),
    ("heat_transfer: {fill: constant, constant: 0.25 kW/(m^2*K)}",
     "heat_transfer fill=constant discharge=design constant=250.0"),
    ("heat_transfer: {tank_update: every_step}", "heat_transfer fill=design discharge=design tank_update=every_step"),
    ("heat_transfer: {fill: woodfield, tank_update: interval}", "heat_transfer fill=woodfield discharge=design"),
])
def test_heat_transfer_key_gives_the_engine_line(text, line):
    case = loads_case(FILL + "\n" + text + "\n", "case.yaml")
    assert case.heat_transfer.config_line() == line


@pytest.mark.parametrize("text, message", [
    ("heat_transfer: best", "heat_transfer: 'best' is not 'design', 'accuracy' or a mapping {fill: MODEL, "
     "discharge: MODEL, constant: H}"),
    ("heat_transfer: {fill: woodfeld}", "heat_transfer.fill: 'woodfeld' is not a model; allowed: design, woodfield, "
     "woodfield_natural, turbulent_natural, churchill_chu, constant"),
    ("heat_transfer: {fil: woodfield}", "heat_transfer.fil: unknown key; did you mean 'fill'? allowed keys: fill, "
     "discharge, constant, tank_update"),
    ("heat_transfer: {tank_update: always}", "heat_transfer.tank_update: 'always' is not one of interval, every_step"),
    ("heat_transfer: {}", "heat_transfer: give 'fill' or 'discharge' (or both): the model of a filling or a "
     "discharging tank"),
    ("heat_transfer: {discharge: constant}", "heat_transfer: the model 'constant' needs 'constant', the "
     "coefficient, e.g. '250 W/(m^2*K)'"),
    ("heat_transfer: {fill: woodfield, constant: 3 W/(m^2*K)}", "heat_transfer.constant: a coefficient is given "
     "but no model is 'constant'"),
    ("heat_transfer: {fill: constant, constant: 250 W/m^2}", "heat_transfer.constant: '250 W/m^2' is not a "
     "heat-transfer coefficient (unit 'W/m^2'); write it like '5 W/(m^2*K)'"),
    ("heat_transfer: {fill: constant, constant: 0 W/(m^2*K)}", "heat_transfer.constant: '0 W/(m^2*K)' is out of "
     "range; allowed: above 0 W/(m^2*K) and at most 100000 W/(m^2*K)"),
])
def test_bad_heat_transfer_key_names_file_line_and_value(text, message):
    lines = FILL.count("\n") + 2
    with pytest.raises(TavrinError) as error:
        loads_case(FILL + "\n" + text + "\n", "case.yaml")
    assert str(error.value) == f"case.yaml:{lines}: {message}"


def test_run_configuration_carries_the_chosen_model_only(tmp_path):
    grids = tmp_path / "grids"
    path = write_run_config(tmp_path, "fill", grids)
    assert len(path.read_text().splitlines()) == 7
    path = write_run_config(tmp_path, "defuel", grids, named("accuracy").config_line())
    lines = path.read_text().splitlines()
    assert len(lines) == 8
    assert lines[7] == f"heat_transfer fill={ACCURACY['fill']} discharge={ACCURACY['discharge']}"


def test_model_names_put_design_first_and_refuse_unknown_names():
    assert model_names(["accuracy", "design", "accuracy"]) == ["design", "accuracy"]
    assert model_names(None)[0] == "design" and "accuracy" in model_names(None)
    with pytest.raises(TavrinError, match="--model constant: not a model"):
        model_names(["constant"])


def _experiment(kind, times, values, until=None):
    measured = pd.DataFrame({"t": times, "T": values})
    return suite.Experiment("x", EXAMPLES, "x", "", kind, EXAMPLES / "x.yaml", measured, "t", "T", [], {}, until)


def test_deviation_at_the_measured_peak_and_end_and_rms():
    sim = suite.Simulation(np.array([0.0, 10.0, 20.0]), np.array([0.0, 10.0, 0.0]), np.zeros(3))
    # Measured peak 12 at 10 s (simulated 10 there), end 1 at 20 s (simulated 0); 30 s lies beyond the run.
    exp = _experiment("fill", [0.0, 5.0, 10.0, 20.0, 30.0], [1.0, 5.0, 12.0, 1.0, 50.0])
    d = suite.deviation(exp, sim)
    assert (d.peak, d.end, d.peak_time, d.end_time) == (-2.0, -1.0, 10.0, 20.0)
    assert d.rms == pytest.approx(math.sqrt((1 + 0 + 4 + 1) / 4), rel=1e-15)
    # A discharge's peak is its lowest measured point; compare_until drops the later points.
    exp = _experiment("defuel", [0.0, 10.0, 15.0, 20.0], [2.0, -3.0, 9.0, -9.0], until=15.0)
    d = suite.deviation(exp, sim)
    assert (d.peak, d.end, d.peak_time, d.end_time) == (13.0, -4.0, 10.0, 15.0)


def test_deviation_needs_measured_points_in_the_simulated_span():
    sim = suite.Simulation(np.array([0.0, 10.0]), np.zeros(2), np.zeros(2))
    with pytest.raises(TavrinError, match="no measured point"):
        suite.deviation(_experiment("fill", [20.0, 30.0], [1.0, 2.0]), sim)


def test_unknown_experiment_is_named():
    with pytest.raises(TavrinError, match="no experiment nowhere; the suite has empa_type4_70MPa_fill"):
        suite.load_suite(EXAMPLES / "validation", ["nowhere"])


@pytest.mark.parametrize("drop, key", [
    ("  end: 240 s\n", "drive.end"),
    ("  gas: \"gas mean temperature [degC]\"\n", "measured.gas"),
])
def test_incomplete_validation_file_names_the_missing_key(tmp_path, drop, key):
    import shutil

    folder = tmp_path / "striednig_type1_30MPa_min"
    shutil.copytree(EXAMPLES / "validation" / folder.name, folder)
    text = (folder / "validation.yaml").read_text()
    assert drop in text
    (folder / "validation.yaml").write_text(text.replace(drop, ""))
    with pytest.raises(TavrinError, match=rf"validation.yaml: missing key '{key}'"):
        suite.load_experiment(folder)


def _read(path):
    with open(path, newline="") as f:
        return {(r["experiment"], r["model"]): r for r in csv.DictReader(f)}


@pytest.mark.validation
def test_suite_deviations_stay_at_their_committed_values(engines, tmp_path):
    page, table, outcomes = validate(out_dir=tmp_path)
    assert page.is_file()
    with open(table, newline="") as f:
        assert next(csv.reader(f)) == CSV_COLUMNS
    got, want = _read(table), _read(REFERENCE)
    assert sorted(got) == sorted(want)
    for key, row in want.items():
        for column in CSV_COLUMNS[2:]:
            assert float(got[key][column]) == pytest.approx(float(row[column]), abs=PIN), (key, column)
    # Every fill followed its tank pressure.
    for o in outcomes:
        if o.simulation.follow_error is not None:
            assert o.simulation.follow_error <= suite.FOLLOW_TOLERANCE, o.experiment.name


@pytest.mark.browser
def test_validation_page_in_browser(engines, browser, shots, tmp_path):
    """Two experiments and two models on the page as chromium shows it: no fetch, no console error, every
    figure drawn with each model's colour, and the summary cells carrying the CSV's numbers."""
    import matplotlib.colors
    from browser_fixtures import load_page
    from headless_browser import png_pixels

    names = ["striednig_type1_30MPa_min", "gastef_type4_discharge"]
    page, table, _ = validate(names, ["accuracy"], tmp_path / "out")
    rows = _read(table)
    assert sorted(rows) == sorted((n, m) for n in names for m in ("design", "accuracy"))
    load_page(browser, page)
    boxes = browser.evaluate(FIGURE_BOXES)
    assert [b["key"] for b in boxes] == ["striednig_type1_30MPa_min-gas", "striednig_type1_30MPa_min-pressure",
                                         "gastef_type4_discharge-gas"]
    for box in boxes:
        assert box["width"] > 300 and box["height"] > 150, box
        png = browser.screenshot(box["x"], box["y"], box["width"], box["height"])
        (shots / f"{box['key']}.png").write_bytes(png)
        pixels = png_pixels(png)[..., :3]
        inked = np.mean(pixels.min(axis=2) < 0.9)
        assert 0.02 < inked < 0.6, f"{box['key']}: {inked:.3f} of the pixels drawn"
        colours = ["tab:red"] if box["key"].endswith("pressure") else ["black", "tab:red"]
        for colour in colours:
            rgb = np.array(matplotlib.colors.to_rgb(colour))
            near = np.all(np.abs(pixels - rgb) < 0.04, axis=2)
            assert near.sum() > 40, f"{box['key']}: {colour} is missing"
    cells = browser.evaluate("""[...document.querySelectorAll('table.validation td[data-model]')].map(td =>
        [td.dataset.experiment, td.dataset.model, td.innerText.split('\\n')])""")
    assert len(cells) == 4
    for experiment, model, shown in cells:
        row = rows[(experiment, model)]
        want = [float(row[c]) for c in CSV_COLUMNS[2:]]
        # The page rounds to 0.01 K, the CSV to 0.001 K.
        assert [float(v) for v in shown] == pytest.approx(want, abs=0.0051), (experiment, model)
        assert shown[0][0] in "+-" and shown[1][0] in "+-"
