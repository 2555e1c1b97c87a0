"""What the fill report shows a station engineer: fill duration and delivered mass, one temperature panel per
tank beyond two, MAT apart from every tank, names from the case, the nominal working pressure, no line on
the frame of an axis."""
import re
import shutil

import numpy as np
import pytest
from matplotlib.colors import to_rgb

from tavrin import report, results
from tavrin.report.figures import (
    HOSE_COLOUR,
    LIMIT_COLOUR,
    MAT_COLOUR,
    RECEPTACLE_COLOUR,
    TANK_COLOURS,
    keep_lines_inside,
    new_figure,
)
from tavrin.report.fill import delivered_mass, fill_duration

from engine_runs import EXAMPLES

QUICK_CASE = EXAMPLES / "fueling_quick_2tank" / "case.yaml"


def three_tanks(fill_folder, folder):
    """The quick fill's results with a third tank (#9, a copy of tank #7's columns), as the engine writes a
    three-tank fill."""
    shutil.copytree(fill_folder, folder)
    for series in folder.glob("CHSS*.csv"):
        rows = [line.split(",") for line in series.read_text().splitlines()]
        head = rows[0]
        first = head.index("Vehicle tank #7 inlet press [MPa]")
        last = head.index("Ambient temp [degC]")
        for r, row in enumerate(rows):
            group = row[first:last]
            if r == 0:
                group = [name.replace("#7", "#9") for name in group]
            row[last:last] = group
        series.write_text("".join(",".join(row) + "\n" for row in rows))
    return folder


def figure(page: str, key: str) -> str:
    match = re.search(rf'<figure class="plot" id="{re.escape(key)}"[^>]*>(.*?)</figure>', page, re.S)
    assert match, f"no figure {key}"
    return match.group(1)


def drawn_labels(svg: str) -> list[str]:
    """The legend and title texts matplotlib names in comments of its SVG (the text itself is outlined)."""
    return re.findall(r"<!-- (.*?) -->", svg)


def test_summary_has_the_fill_duration_and_the_delivered_mass(fill_folder, tmp_path):
    fill = results.read(fill_folder)
    page = report.write_report(fill_folder, output=tmp_path / "r.html").read_text()
    for point in fill.points:
        duration = re.search(rf'data-derived="duration" data-tcool="{point.tcool:.1f}">([^<]*)<', page).group(1)
        mass = re.search(rf'data-derived="mass" data-tcool="{point.tcool:.1f}">([^<]*)<', page).group(1)
        assert float(duration) == float(point.series["Time [s]"].iloc[-1]) == fill_duration(point)
        assert float(mass) == pytest.approx(delivered_mass(point), abs=0.0005)
        # The station's rows are one second apart: the mass is the sum of the one-second mean flows.
        t = point.series["Time [s]"].to_numpy()
        assert np.all(np.diff(t)[:-1] == 1.0)
        flow = point.series["Mass flow [g/s]"].to_numpy()
        assert delivered_mass(point) == pytest.approx((flow[1:-1].sum() + flow[-1] * (t[-1] - t[-2])) / 1000, rel=1e-12)


def test_delivered_mass_is_what_the_tanks_took_and_the_lines_held(fill_folder):
    h2 = pytest.importorskip("tavrin.h2")
    volumes = {3: 0.004, 7: 0.003}  # m3, the quick example's tanks
    for point in results.read(fill_folder).points:
        s = point.series
        gained = 0.0
        for n, volume in volumes.items():
            start, end = s.iloc[0], s.iloc[-1]
            rho = [h2.density(p=row[f"Vehicle tank #{n} gas press [MPa]"] * 1e6,
                              T=row[f"Vehicle tank #{n} gas temp [degC]"] + 273.15) for row in (start, end)]
            gained += volume * (rho[1] - rho[0])
        # The station also packs its own lines and the vehicle's from 20 MPa up: it delivers more than the
        # tanks take, the lines of this small car about an eighth more.
        assert gained < delivered_mass(point) < 1.2 * gained


def test_three_tanks_get_a_temperature_panel_each(fill_folder, tmp_path):
    folder = three_tanks(fill_folder, tmp_path / "three")
    fill = results.read(folder)
    assert fill.tanks == [3, 7, 9]
    page = report.write_report(folder, output=tmp_path / "r.html").read_text()
    svg = figure(page, "tcool-40.0-temperatures")
    assert len(set(re.findall(r'id="tcool-40\.0-temperatures-(axes_\d+)"', svg))) == 3
    labels = drawn_labels(svg)
    for n in (3, 7, 9):
        assert f"tank #{n}, precooling -40.0 °C" in labels
    assert labels.count("MAT") == 3 and sum(label.startswith("target temperature") for label in labels) == 3
    two = report.write_report(fill_folder, output=tmp_path / "two.html").read_text()
    panels = set(re.findall(r'id="tcool-40\.0-temperatures-(axes_\d+)"', figure(two, "tcool-40.0-temperatures")))
    assert len(panels) == 1


def test_mat_colour_is_far_from_every_tank_colour():
    mat = np.array(to_rgb(MAT_COLOUR))
    for colour in TANK_COLOURS + [HOSE_COLOUR, LIMIT_COLOUR, RECEPTACLE_COLOUR]:
        assert np.abs(mat - np.array(to_rgb(colour))).sum() > 0.6, colour


@pytest.mark.parametrize("case_file", [None, QUICK_CASE])
def test_names_from_the_case_and_the_nominal_working_pressure(fill_folder, tmp_path, case_file):
    page = report.write_report(fill_folder, case_file=case_file, output=tmp_path / "r.html").read_text()
    labels = drawn_labels(figure(page, "tcool-40.0-pressures"))
    assert not any("breakaway" in label.lower() for label in labels)  # the quick case has no breakaway
    station = "station outlet (Station line)" if case_file else "station outlet (hose)"
    assert station in labels and ("Receptacle" if case_file else "receptacle") in labels
    # This top-up ends near 29 MPa: the 70 MPa line would squash its curves, so the caption names it.
    assert "nominal working pressure 70 MPa" not in labels
    assert "The nominal working pressure 70 MPa lies above the plotted range." in figure(page, "tcool-40.0-pressures")
    assert any(label.startswith("target SOC") for label in drawn_labels(figure(page, "tcool-40.0-soc")))


def test_nominal_working_pressure_near_the_curves_is_drawn(fill_folder, tmp_path):
    folder = tmp_path / "35"
    shutil.copytree(fill_folder, folder)
    sheet = folder / "sheet.csv"
    lines = sheet.read_text().splitlines(keepends=True)
    assert lines[3].startswith("SOC mode,[-],2,")  # row 3: the SOC reference, mode 2 = 70 MPa
    lines[3] = lines[3].replace(",2,", ",4,", 1)  # mode 4: 35 MPa
    sheet.write_text("".join(lines))
    page = report.write_report(folder, output=tmp_path / "r.html").read_text()
    assert "nominal working pressure 35 MPa" in drawn_labels(figure(page, "tcool-40.0-pressures"))


def test_no_line_lies_on_the_frame():
    fig = new_figure()
    ax = fig.subplots()
    ax.plot([0.0, 10.0], [0.0, 1.0])
    ax.axhline(2.0)
    ax.set_ylim(0.0, 2.0)  # the curve starts on the bottom edge, the limit lies on the top one
    keep_lines_inside(ax)
    low, high = ax.get_ylim()
    assert low < 0.0 and high > 2.0
    assert low == pytest.approx(-0.06) and high == pytest.approx(2.06)
