"""The engine contract: run configuration, status file, exit statuses, engine messages, Ctrl-C, units."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from conftest import EXAMPLES
from tavrin import units
from tavrin.engine.folder import result_files
from tavrin.engine.grids import GRID_FILES, ensure_grids
from tavrin.engine.process import run_engine
from tavrin.errors import TavrinError


@pytest.mark.parametrize(
    "text, dim, expected",
    [
        ("8 mm", units.LENGTH, 0.008), ("14.3 mm", units.LENGTH, 0.0143), ("0.0143 m", units.LENGTH, 0.0143),
        ("25 degC", units.TEMPERATURE, 25.0), ("298.15 K", units.TEMPERATURE, 25.0),
        ("10 K", units.TEMPERATURE_DIFFERENCE, 10.0), ("10 delta_degC", units.TEMPERATURE_DIFFERENCE, 10.0),
        ("60 g/s", units.MASS_FLOW_KG, 0.06), ("0.06 kg/s", units.MASS_FLOW_KG, 0.06),
        ("30 MPa/min", units.RAMP_RATE, 30.0), ("5 bar/s", units.RAMP_RATE, 30.0),
        ("61 L", units.VOLUME, 0.061), ("1 bar", units.PRESSURE, 0.1), ("100 %", units.SOC, 100.0),
        ("5 W/(m2 K)", units.HEAT_TRANSFER, 5.0), ("945 kg/m3", units.DENSITY, 945.0),
    ],
)
def test_units_convert_to_the_sheet_units(text, dim, expected):
    assert units.to_sheet(text, dim) == expected


def test_run_configuration_has_the_seven_lines(engines, tmp_path):
    from tavrin.case import load_case
    from tavrin.engine.run import prepare_run

    folder = prepare_run(load_case(EXAMPLES / "defueling_fast" / "case.yaml"), tmp_path / "run")
    lines = (folder / "Inf.txt").read_text().splitlines()
    assert len(lines) == 7 and lines[0].endswith(os.sep)
    assert lines[1:] == [str(folder.resolve() / "sheet.csv"), "unused", str(folder.resolve() / "defueling_result.csv"),
                         str(folder.resolve() / "status.txt"), "unused", "unused"]
    assert all((Path(lines[0]) / name).is_file() for name in GRID_FILES)


def test_status_file_says_finished_after_a_run(engines, tmp_path):
    from tavrin.engine import run

    folder = run.run_folder(EXAMPLES / "defueling_fast" / "case.yaml", tmp_path / "out", progress=False)
    assert (folder / "status.txt").read_text() == "1"


def test_engine_input_error_reaches_the_user_with_its_exit_status(engines, tmp_path):
    from tavrin.case import load_case
    from tavrin.engine.run import prepare_run

    folder = prepare_run(load_case(EXAMPLES / "defueling_fast" / "case.yaml"), tmp_path / "run")
    sheet = folder / "sheet.csv"
    sheet.write_text(sheet.read_text().replace("Ambient temperature,degC,20,0,0,0,0,0,0,0,0,0", "Ambient,degC,20,0,0"))
    with pytest.raises(TavrinError) as error:
        run_engine("defuel", folder)
    assert str(error.value) == (f"{folder.resolve() / 'sheet.csv'}:21: expected 10 numbers after the two text fields, "
                                "found 3")
    assert error.value.exit_status == 1
    assert (folder / "status.txt").read_text() == "0"


def test_guard_stop_reaches_the_user_and_leaves_no_result(engines, tmp_path, capsys):
    from tavrin import cli

    case = tmp_path / "case.yaml"
    text = (EXAMPLES / "defueling_fast" / "case.yaml").read_text()
    case.write_text(text.replace("  flow: 12 g/s", "  ramp_rate: 200 MPa/min").replace(
        "  soc: 92.1 %\n  soc_reference: 70 MPa", "  pressure: 0 MPa"))
    out = tmp_path / "out"
    assert cli.main(["defuel", str(case), "-o", str(out)]) == 2
    err = capsys.readouterr().err
    assert err.startswith("tavrin: tavrin_defueling stopped: ")
    assert err.count("\n") == 1
    assert not (out / "defueling_result.csv").exists()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_stopping_the_front_end_stops_the_engine(engines, tmp_path, sig):
    """Ctrl-C (SIGINT) or a plain kill (SIGTERM) of the front end ends the engine and removes its partial results."""
    out = tmp_path / "out"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    case = EXAMPLES / "fueling_70mpa_2tank" / "case.yaml"
    proc = subprocess.Popen([sys.executable, "-m", "tavrin", "fill", str(case), "-o", str(out)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    status = out / "status.txt"
    while time.monotonic() < deadline and not (status.is_file() and status.read_text() == "-1"):
        time.sleep(0.05)
    time.sleep(0.5)
    proc.send_signal(sig)
    stdout, stderr = proc.communicate(timeout=30)
    assert proc.returncode == 130
    assert "interrupted; the engine was stopped" in stderr
    assert not [p for p in out.iterdir() if p.name.startswith(("CHSS", "t-final", "__t-final"))]
    assert (out / "status.txt").read_text() != "1"
    config = str(out.resolve() / "Inf.txt").encode()
    still_running = []
    for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
        try:
            if config in cmdline.read_bytes():
                still_running.append(cmdline.parent.name)
        except OSError:
            pass
    assert still_running == []


def test_grids_are_made_once_per_engine_version_even_by_concurrent_runs(engines, tmp_path, monkeypatch):
    import threading

    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    found = []
    threads = [threading.Thread(target=lambda: found.append(ensure_grids())) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(set(found)) == 1 and len(found) == 3
    folder = found[0]
    assert folder.parent == tmp_path / "cache" / "tavrin" / "grids"
    assert sorted(p.name for p in folder.parent.iterdir()) == [folder.name]  # no half-made folder left
    assert sorted(p.name for p in folder.iterdir()) == sorted(GRID_FILES)
    assert len((folder / "Darray.csv").read_text().splitlines()) == 1001


def test_grids_command_writes_into_a_folder(engines, tmp_path, capsys):
    from tavrin import cli

    assert cli.main(["grids", str(tmp_path / "g")]) == 0
    assert capsys.readouterr().out.strip() == str(tmp_path / "g")
    assert sorted(p.name for p in (tmp_path / "g").iterdir()) == sorted(GRID_FILES)


def test_a_case_of_the_other_kind_is_refused(engines, tmp_path, capsys):
    from tavrin import cli

    case = EXAMPLES / "defueling_fast" / "case.yaml"
    assert cli.main(["fill", str(case), "-o", str(tmp_path / "out")]) == 1
    assert capsys.readouterr().err == f"tavrin: {case}: a defuel case; run it with tavrin defuel\n"
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("relative, expected", [
    ("fueling_quick_2tank/case.yaml", "results/fueling_quick_2tank"),
    ("defueling_fast/case.yaml", "results/defueling_fast"),
])
def test_default_results_folder_is_named_after_the_case(relative, expected):
    from tavrin.case import load_case
    from tavrin.engine.run import default_out_dir

    assert default_out_dir(load_case(EXAMPLES / relative)) == Path(expected)


def test_a_case_file_with_its_own_name_names_its_results_folder(tmp_path):
    from tavrin.case import load_case
    from tavrin.engine.run import default_out_dir

    own = tmp_path / "my_vehicle.yaml"
    own.write_text((EXAMPLES / "fueling_quick_2tank" / "case.yaml").read_text())
    assert default_out_dir(load_case(own)) == Path("results/my_vehicle")


# The quick case with a third tank (#5) on the receptacle, the ramp-rate floor at 5 MPa/min and a hose-pressure
# limit a little above what the tanks reach: after APRRstandard and APRRmfr the hose-pressure search steps to the
# floor, where the ending hose pressure (28.1439 MPa at -40 degC, 28.1655 MPa at -30 degC) still exceeds the limit
# less its 0.01 MPa margin. With a limit of 28.16 MPa the -40 degC point is answered and the -30 degC one is not.
TANK_5 = """\
  Tank 5:
    number: 5
    volume: 2.5 L
    inner_area: 0.13 m^2
    inner_diameter: 90 mm
    liner: {material: HDPE, thickness: 6 mm}
    shell: {material: CFRP, thickness: 20 mm}
    outer_heat_transfer: 6 W/(m^2*K)
    initial_pressure: 21 MPa
"""
BRANCH_5 = """\
      - name: Tank 5 line
        pipes:
          - {inner_diameter: 5 mm, outer_diameter: 8 mm, length: 1 m, bends: 2, material: stainless steel,
             outer_heat_transfer: 5 W/(m^2*K)}
        fitting: {kind: tank valve, flow_coefficient: 0.5, name: Tank 5 valve}
        tank: Tank 5
"""
NO_ANSWER = ("Tprecool {t:.1f} C, fill run #6: the APRRhosepress search ends without an answer: at the floor of 5 "
             "MPa/min the ending hose pressure is {p} MPa, above the hose pressure limit of {limit} MPa less its 0.01 "
             "MPa margin; no ramp rate the search may use meets it, so this sweep point has no result files")


def three_tank_case(folder: Path, hose_limit: str, sweep_end: str) -> Path:
    text = (EXAMPLES / "fueling_quick_2tank" / "case.yaml").read_text()
    text = text.replace("    initial_pressure: 21 MPa\n", "    initial_pressure: 21 MPa\n" + TANK_5)
    text = text.replace("lower_bound: 1 MPa/min", "lower_bound: 5 MPa/min")
    text = text.replace("hose_pressure: 87.5 MPa", f"hose_pressure: {hose_limit} MPa")
    path = folder / "three_tanks.yaml"
    path.write_text(text.replace("end: -30 degC", f"end: {sweep_end} degC") + BRANCH_5)
    return path


@pytest.mark.parametrize("hose_limit, sweep_end, answered, unanswered, closing, api", [
    ("28.16", "-30", [-40.0], {-30.0: "28.1655"}, "1 of 2 sweep points without an answer", False),
    ("28.1", "-40", [], {-40.0: "28.1439"}, "no sweep point has an answer, so there are no result files", True),
])
def test_sweep_points_without_an_answer_keep_the_answered_ones(engines, tmp_path, capsys, hose_limit, sweep_end,
                                                               answered, unanswered, closing, api):
    """Exit status 4: the answered points' files stay, the others are recorded in unanswered.txt and listed."""
    import io

    import tavrin
    from tavrin import cli, results
    from tavrin.cli.fill import summary_lines

    case, out = three_tank_case(tmp_path, hose_limit, sweep_end), tmp_path / "out"
    lines = [NO_ANSWER.format(t=t, p=p, limit=hose_limit) for t, p in unanswered.items()]
    if api:
        stream = io.StringIO()
        found = tavrin.fill(case, out, stream=stream)
        assert stream.getvalue().splitlines()[-len(lines):] == lines
    else:
        assert cli.main(["fill", str(case), "-o", str(out), "--report"]) == 4
        printed = capsys.readouterr()
        assert printed.err.splitlines()[-len(lines):] == lines
        assert closing in printed.out and "report: " in printed.out
        page = (out / "report.html").read_text()
        assert "Sweep points without an answer" in page and "28.1655 MPa" in page
        found = results.read(out)
    assert (out / "unanswered.txt").read_text() == "".join(line + "\n" for line in lines)
    assert len(result_files(out, "fill")) == 3 * len(answered) + 1
    assert [p.tcool for p in found.points] == answered
    assert found.unanswered == list(zip(unanswered, lines))
    table = found.summary_table()
    assert dict(zip(table["Tcool [degC]"], table["bound by"])) == {
        **{t: "hose pressure" for t in answered}, **{t: "no answer" for t in unanswered}}
    printed = "\n".join(summary_lines(out))
    assert closing in printed
    assert printed.count("no answer: APRRhosepress search: at the floor of 5 MPa/min") == len(lines)
