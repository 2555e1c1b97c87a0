"""The HTML report: what it holds, the measured overlay's differences, its inputs and their errors."""
import html
import math
import re

import pytest

from tavrin import cli, report, results
from tavrin.errors import TavrinError
from tavrin.report.measured import measured_differences

from engine_runs import EXAMPLES

TANK3_P = "Vehicle tank #3 gas press [MPa]"
TANK7_T = "Vehicle tank #7 gas temp [degC]"


def measured_log(path, point, offsets):
    """A log of the tank #3 pressure and tank #7 gas temperature of a sweep point, at the midpoints between
    its first rows (where the simulated curve is the mean of two rows), plus the known offsets, and one
    sample after the end of the fill."""
    s = point.series
    t = s["Time [s]"].to_numpy()
    lines = ["t,p3,T7"]
    for i, (dp, dT) in enumerate(offsets):
        mid = 0.5 * (t[i] + t[i + 1])
        p = 0.5 * (s[TANK3_P].iloc[i] + s[TANK3_P].iloc[i + 1]) + dp
        T = 0.5 * (s[TANK7_T].iloc[i] + s[TANK7_T].iloc[i + 1]) + dT
        lines.append(f"{mid!r},{p!r},{T!r}")
    lines.append(f"{t[-1] + 5.0!r},30.0,")
    path.write_text("\n".join(lines) + "\n")
    return path


OFFSETS = [(0.1, -2.0), (-0.3, 1.0), (0.2, 0.5), (0.0, -0.5)]


def test_measured_overlay_in_the_report(fill_folder, tmp_path):
    fill = results.read(fill_folder)
    point = fill.points[1]
    log = measured_log(tmp_path / "log.csv", point, OFFSETS)
    measured = report.Measured(file=log, columns={"p3": "tank #3 gas press", "T7": TANK7_T}, tcool=-30.0)
    page = report.write_report(fill_folder, measured=measured, output=tmp_path / "r.html").read_text()
    rows = re.findall(r"<tr><td>(p3|T7)</td><td>([^<]*)</td><td>([^<]*)</td>((?:<td[^>]*>[^<]*</td>)*)</tr>", page)
    cells = {m: (sim, unit, re.findall(r">([^<]*)</td>", rest)) for m, sim, unit, rest in rows}
    p_rms = math.sqrt(sum(dp * dp for dp, _ in OFFSETS) / 4)
    T_rms = math.sqrt(sum(dT * dT for _, dT in OFFSETS) / 4)
    t = point.series["Time [s]"]
    assert cells["p3"] == (TANK3_P, "MPa", ["0.300", f"{0.5 * (t[1] + t[2]):g}", f"{p_rms:.3f}", "4", "1", "0"])
    assert cells["T7"] == (TANK7_T, "degC", ["2.000", f"{0.5 * (t[0] + t[1]):g}", f"{T_rms:.3f}", "4", "0", "1"])
    assert "measured samples outside that span are drawn but not compared" in page
    assert page.count('<figure class="plot" id="measured-') == 2
    # The unrounded differences: the offsets put on the interpolated curve, to rounding of the sums.
    p3, T7 = measured_differences(fill_folder, measured)
    assert (p3.simulated, p3.used, p3.outside, p3.empty) == (TANK3_P, 4, 1, 0)
    assert (T7.simulated, T7.used, T7.outside, T7.empty) == (TANK7_T, 4, 0, 1)
    assert p3.max_abs == pytest.approx(0.3, abs=1e-12) and p3.rms == pytest.approx(p_rms, abs=1e-12)
    assert T7.max_abs == pytest.approx(2.0, abs=1e-12) and T7.rms == pytest.approx(T_rms, abs=1e-12)


def test_report_command_writes_a_self_contained_page_and_pngs(fill_folder, tmp_path, capsys):
    output = tmp_path / "out" / "fill.html"
    assert cli.main(["report", str(fill_folder), "--png", "-o", str(output)]) == 0
    assert capsys.readouterr().out == f"{output}\n"
    page = output.read_text()
    keys = re.findall(r'<figure class="plot" id="([^"]+)"', page)
    points = [f"tcool{t:.1f}-{name}" for t in (-40.0, -30.0)
              for name in ("pressures", "temperatures", "soc", "massflow", "ramprate")]
    assert keys == ["overview"] + points
    assert sorted(p.name for p in output.parent.glob("*.png")) == sorted(f"fill_{k}.png" for k in keys)
    # Nothing is fetched: no script, no style sheet or image by reference, no address but the SVG namespaces.
    assert "<script" not in page and "<link" not in page and "<img" not in page
    addresses = set(re.findall(r"https?://[^\"' )]+", page))
    assert addresses <= {"http://www.w3.org/2000/svg", "http://www.w3.org/1999/xlink"}
    # Every reference inside a figure points at an id of the same figure.
    for key in keys:
        figure = page.split(f'id="{key}"', 1)[1].split("</figure>", 1)[0]
        ids = set(re.findall(r'\bid="([^"]+)"', figure))
        assert set(re.findall(r'(?:href="#|url\(#)([^")]+)', figure)) <= ids
    # The same results give the same page.
    again = tmp_path / "again.html"
    report.write_report(fill_folder, output=again)
    assert again.read_text() == page


def test_defueling_report_echoes_the_sheet(defuel_folder, tmp_path):
    page = report.write_report(defuel_folder, output=tmp_path / "d.html").read_text()
    keys = re.findall(r'<figure class="plot" id="([^"]+)"', page)
    assert keys == ["massflow", "pressures", "temperatures", "soc"]
    assert re.search(r"<td>End value \[%\]</td><td class=num>92\.100</td>", page)
    assert re.search(r"<td>Stop quantity</td><td>largest tank SOC \(70 MPa reference\) \[%\]</td>", page)
    assert "<td>End value</td><td>MPa / degC / %</td><td>92.1</td>" in page  # the sheet's row 24


def test_case_file_is_echoed_and_its_measured_section_used(fill_folder, tmp_path):
    point = results.read(fill_folder).points[0]
    measured_log(tmp_path / "log.csv", point, OFFSETS)
    case = tmp_path / "case.yaml"
    case.write_text(
        "# quick fill <checked>\nname: quick\nmeasured:\n  file: log.csv\n  time: t\n  tcool: -40 degC\n"
        "  columns:\n    p3: 'Vehicle tank #3 gas press [MPa]'\n    T7: tank 7 gas temp\n"
    )
    page = report.write_report(fill_folder, case_file=case, output=tmp_path / "r.html").read_text()
    assert "<pre># quick fill &lt;checked&gt;\nname: quick\nmeasured:" in page
    assert "compared with the simulation at precooling -40.0 °C" in page
    assert page.count('<figure class="plot" id="measured-') == 2


@pytest.mark.parametrize(
    "case_text, message",
    [
        ("measured:\n  file: log.csv\n  colums: {p3: x}\n",
         "{case}:3: measured.colums: unknown key; did you mean 'columns'? allowed keys: file, time, tcool, columns"),
        ("measured:\n  file: log.csv\n", "{case}:2: measured: missing key 'columns'"),
        ("measured: log.csv\n", "{case}:1: measured: 'log.csv' must be a mapping of keys (file, time, tcool, columns)"),
        ("measured:\n  file: log.csv\n  tcool: cold\n  columns: {p3: x}\n",
         "{case}:3: measured.tcool: 'cold' is not a number with a unit"),
        ("measured:\n  file: log.csv\n  tcool: -35\n  columns: {p3: gas press}\n",
         "{case}:2: tcool -35 degC is not one of the precooling temperatures of the results (-40.0, -30.0 degC)"),
        ("measured:\n  file: log.csv\n  columns: {p3: gas press}\n",
         "{case}:2: the results hold 2 precooling temperatures (-40.0, -30.0 degC): say which one the measured "
         "log belongs to (tcool)"),
        ("measured:\n  file: log.csv\n  tcool: -40\n  columns: {p3: gas press}\n",
         "{case}:2: 'gas press' fits several simulated columns: Vehicle tank #3 gas press [MPa], "
         "Vehicle tank #7 gas press [MPa]; name one in full"),
        ("measured:\n  file: log.csv\n  tcool: -40\n  columns: {p3: 'tank #9 gas press'}\n",
         "{case}:2: no simulated column 'tank #9 gas press' (columns: Time [s], Mass flow [g/s], "),
        ("measured:\n  file: log.csv\n  tcool: -40\n  columns:\n    p3: Vehicle tank #3 gas press [MPa]\n",
         "{case}:2: 'Vehicle tank' fits several simulated columns: Vehicle tank #3 inlet press [MPa], "),
        ("measured:\n  file: log.csv\n  tcool: -40\n  columns: {p9: MAT}\n",
         "{log}:1: no column 'p9' in the measured log (columns: t, p3, T7)"),
        ("measured:\n  file: log.csv\n  time: time\n  tcool: -40\n  columns: {p3: MAT}\n",
         "{log}:1: no column 'time' in the measured log (columns: t, p3, T7)"),
        ("measured:\n  file: nolog.csv\n  tcool: -40\n  columns: {p3: MAT}\n",
         "{dir}/nolog.csv: the measured log cannot be read (No such file or directory)"),
        ("measured: [\n", "{case}:2: not valid YAML"),
    ],
)
def test_bad_measured_settings(fill_folder, tmp_path, case_text, message):
    (tmp_path / "log.csv").write_text("t,p3,T7\n0.5,20.2,30\n")
    case = tmp_path / "case.yaml"
    case.write_text(case_text)
    with pytest.raises(TavrinError) as error:
        report.write_report(fill_folder, case_file=case, output=tmp_path / "r.html")
    assert str(error.value).startswith(message.format(case=case, log=tmp_path / "log.csv", dir=tmp_path))
    if "simulated column" in message:
        assert str(error.value).endswith("quote a name that holds ' #', which otherwise starts a comment")
    assert not (tmp_path / "r.html").exists()


@pytest.mark.parametrize(
    "log_text, message",
    [
        ("t,p3\n0,20\n1,abc\n", "{log}:3: p3: 'abc' is not a number"),
        ("t,p3\n0,20\n1\n", "{log}:3: expected 2 values, found 1"),
        ("t,p3\n1,20\n0,21\n",
         "{log}:3: t: time 0 s is earlier than the row before (1 s); the log must be in time order"),
        ("t,p3\n0,20\n,21\n", "{log}:3: t: the time is missing"),
        ("t,p3\n", "{log}: the measured log has no data rows"),
        ("", "{log}: the measured log is empty"),
    ],
)
def test_bad_measured_logs(defuel_folder, tmp_path, log_text, message):
    log = tmp_path / "log.csv"
    log.write_text(log_text)
    measured = report.Measured(file=log, columns={"p3": "Vehicle tank #3 gas press [MPa]"})
    with pytest.raises(TavrinError) as error:
        report.write_report(defuel_folder, measured=measured, output=tmp_path / "r.html")
    assert str(error.value) == message.format(log=log)


@pytest.mark.parametrize(
    "argv, message",
    [
        (["--measured", "log.csv"], "tavrin: --measured needs --columns MEASURED=SIMULATED ...\n"),
        (["--columns", "a=b"], "tavrin: --columns needs --measured LOG.csv\n"),
        (["--measured", "log.csv", "--columns", "p3"], "tavrin: --columns: 'p3' is not MEASURED=SIMULATED\n"),
    ],
)
def test_report_command_measured_arguments(defuel_folder, tmp_path, capsys, argv, message):
    assert cli.main(["report", str(defuel_folder), "-o", str(tmp_path / "r.html"), *argv]) == 1
    assert capsys.readouterr().err == message


def test_report_of_a_folder_without_results(tmp_path, capsys):
    assert cli.main(["report", str(tmp_path)]) == 1
    assert capsys.readouterr().err == (
        f"tavrin: {tmp_path}: no results here (neither a fill's CHSS...MPa.csv files nor a defueling time series)\n"
    )


def test_report_output_places(defuel_folder, tmp_path, capsys):
    (tmp_path / "folder").mkdir()
    assert cli.main(["report", str(defuel_folder), "-o", str(tmp_path / "folder")]) == 0
    assert capsys.readouterr().out == f"{tmp_path / 'folder' / 'report.html'}\n"
    (tmp_path / "afile").write_text("")
    assert cli.main(["report", str(defuel_folder), "-o", str(tmp_path / "afile" / "r.html")]) == 1
    assert capsys.readouterr().err == (
        f"tavrin: {tmp_path / 'afile'}: not a folder, so the report {tmp_path / 'afile' / 'r.html'} cannot be "
        "written there\n"
    )
    assert sorted(p.name for p in (tmp_path / "folder").iterdir()) == ["report.html"]


def test_fill_with_report_ends_by_printing_its_path(engines, tmp_path, capsys):
    case = EXAMPLES / "fueling_quick_2tank" / "case.yaml"
    log = tmp_path / "log.csv"
    log.write_text("t,T7\n0,36.0\n10,51.0\n20,58.0\n")
    out = tmp_path / "out"
    argv = ["fill", str(case), "-o", str(out), "--report", "--png", "--measured", str(log), "--tcool", "-40",
            "--columns", "T7=tank 7 gas temp"]
    assert cli.main(argv) == 0
    assert capsys.readouterr().out.splitlines()[-1] == f"report: {out / 'report.html'}"
    page = (out / "report.html").read_text()
    assert html.escape(case.read_text()) in page
    assert "<td>T7</td><td>Vehicle tank #7 gas temp [degC]</td>" in page
    assert (out / "report_measured-1.png").is_file()


@pytest.mark.parametrize(
    "argv, message",
    [
        (["--measured", "{log}", "--columns", "T7=MAT"], "--measured needs --report"),
        (["--report", "--measured", "{log}", "--columns", "T9=MAT"],
         "{log}:1: no column 'T9' in the measured log (columns: t, T7)"),
    ],
)
def test_measured_log_of_a_run_is_checked_before_the_run(tmp_path, capsys, argv, message):
    log = tmp_path / "log.csv"
    log.write_text("t,T7\n0,36.0\n")
    out = tmp_path / "out"
    case = EXAMPLES / "defueling_fast" / "case.yaml"
    argv = [a.format(log=log) for a in argv]
    assert cli.main(["defuel", str(case), "-o", str(out), *argv]) == 1
    assert capsys.readouterr().err == f"tavrin: {message.format(log=log)}\n"
    assert not out.exists()
