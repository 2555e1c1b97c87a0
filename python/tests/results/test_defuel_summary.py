"""A defueling's terminal summary and its lowest allowed gas temperature, in the terminal and on the page."""

import re

import pandas as pd
import pytest

from conftest import EXAMPLES
from tavrin import cli
from tavrin.results.defuel_summary import summarize
from tavrin.results.model import DefuelResults


def two_tank_discharge(gas3, gas7):
    """A made-up discharge of tanks 3 and 7, one row every 10 s, with the given gas temperatures."""
    n = len(gas3)
    series = pd.DataFrame({
        "Time [s]": [10.0 * i for i in range(n)],
        "Vehicle tank #3 gas press [MPa]": [70.0 - 10.0 * i for i in range(n)],
        "Vehicle tank #3 gas temp [degC]": gas3,
        "Vehicle tank #3 SOC [-]": [100.0 - 12.0 * i for i in range(n)],
        "Vehicle tank #7 gas press [MPa]": [70.0 - 9.0 * i for i in range(n)],
        "Vehicle tank #7 gas temp [degC]": gas7,
        "Vehicle tank #7 SOC [-]": [100.0 - 11.0 * i for i in range(n)],
    })
    return DefuelResults(folder=None, series=series, file=None, tanks=[3, 7])


@pytest.mark.parametrize("lowest_allowed, crossed_at", [(None, 20.0), (-40.0, 20.0), (-30.0, 10.0), (-45.0, None)])
def test_summary_finds_the_first_row_below_the_lowest_allowed_gas_temperature(lowest_allowed, crossed_at):
    # Tank 7 goes below -40 degC first (20 s), tank 3 is the coldest at the end (-44 degC at 30 s).
    summary = summarize(two_tank_discharge([20.0, -10.0, -35.0, -44.0], [20.0, -31.0, -41.0, -43.0]), lowest_allowed)
    assert (summary.duration, summary.end_pressure, summary.end_pressure_tank) == (30.0, 43.0, 7)
    assert (summary.lowest_gas, summary.lowest_gas_tank, summary.lowest_gas_at) == (-44.0, 3, 30.0)
    assert summary.end_soc == [(3, 64.0), (7, 67.0)]
    assert summary.crossed_at == crossed_at
    assert summary.lowest_allowed == (-40.0 if lowest_allowed is None else lowest_allowed)
    warnings = [line for line in summary.lines() if "WARNING" in line]
    assert len(warnings) == (crossed_at is not None)


def test_the_bundled_discharge_is_flagged_below_minus_40_degC(engines, tmp_path, capsys):
    """The 70 MPa one-tank example cools its gas to about -72 degC: said in the terminal and on the page."""
    case = EXAMPLES / "defueling_70mpa_1tank" / "case.yaml"
    out = tmp_path / "out"
    assert cli.main(["defuel", str(case), "-o", str(out), "--report"]) == 0
    printed = capsys.readouterr().out.splitlines()
    assert printed[0] == "  duration 489 s"
    assert re.fullmatch(r"  end pressure 5\.\d\d MPa \(tank #1\)", printed[1])
    lowest = re.fullmatch(r"  lowest gas temperature (-7\d\.\d) degC \(tank #1, t = \d+ s\); lowest allowed -40 degC",
                          printed[2])
    assert lowest, printed[2]
    assert re.fullmatch(r"  end SOC tank #1 \d+\.\d %", printed[3])
    assert printed[4].startswith("  WARNING: the gas went below the lowest allowed temperature of -40 degC from t = ")
    assert printed[4].endswith(f"down to {lowest.group(1)} degC")
    page = (out / "report.html").read_text()
    assert 'id="below-lowest"' in page and "lowest allowed gas temperature -40 °C" in page  # the line's legend
    assert "Below the lowest allowed gas temperature" in page

    # With a lower limit in the case nothing is flagged.
    lower = tmp_path / "case.yaml"
    lower.write_text(case.read_text() + "\nlimits:\n  lowest_gas_temperature: -80 degC\n")
    assert cli.main(["defuel", str(lower), "-o", str(tmp_path / "lower"), "--report"]) == 0
    printed = capsys.readouterr().out
    assert "WARNING" not in printed and "lowest allowed -80 degC" in printed
    assert 'id="below-lowest"' not in (tmp_path / "lower" / "report.html").read_text()


def test_a_lowest_allowed_temperature_far_below_the_curves_is_named_not_drawn(defuel_folder, tmp_path):
    from tavrin import report

    # The fast discharge stays above 0 degC: a -40 degC line would squash its curves.
    page = report.write_report(defuel_folder, output=tmp_path / "r.html").read_text()
    figure = re.search(r'<figure class="plot" id="temperatures"[^>]*>(.*?)</figure>', page, re.S).group(1)
    assert "The lowest allowed gas temperature -40 °C lies below the plotted range." in figure
    assert "<!-- lowest allowed gas temperature -40 °C -->" not in figure
