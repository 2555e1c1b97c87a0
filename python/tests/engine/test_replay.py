"""``tavrin replay``: replays of a case through the engine, the command and the replay report."""

import math
import re
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import EXAMPLES
from tavrin.engine.replay import replay
from tavrin.measured.columns import parse_columns
from tavrin.measured.station_log import StationLog

QUICK_CASE = EXAMPLES / "fueling_quick_2tank" / "case.yaml"


def write(path: Path, text: str) -> Path:
    path.write_text(text, encoding="utf-8")
    return path


# A front-loaded top-up of the quick case's two small tanks (20 MPa, 45 % SOC target) with a 5 s
# pause at 25 MPa, in bar, K and minutes; a measured tank temperature rides along in a fourth column.
BAR_LOG = ("clock [min],P_station [bar],T_gas [K],T_tank3\n"
           "0,200,303.15,36.7\n0.05,250,273.15,40.2\n0.1333333333333333,250,263.15,41.0\n"
           "0.25,300,253.15,44.5\n1,320,243.15,47.0\n")


def same_log_in_engine_units(log: StationLog) -> str:
    return "t,p,T\n" + "".join(f"{t!r},{p!r},{T!r}\n" for t, p, T in zip(log.time, log.pressure, log.temperature))


def test_replay_of_a_log_in_other_units_equals_the_replay_of_its_conversion(engines, tmp_path):
    bar_log = write(tmp_path / "bar.csv", BAR_LOG)
    columns = parse_columns(["time=clock [min],T=T_gas [K]"])
    first = replay(QUICK_CASE, bar_log, columns=columns, out_dir=tmp_path / "a", progress=False)
    assert first.ended_by in ("fill-end rule", "end of log")
    mpa_log = write(tmp_path / "mpa.csv", same_log_in_engine_units(first.log))
    second = replay(QUICK_CASE, mpa_log, out_dir=tmp_path / "b", progress=False)
    assert first.series_file.read_text() == second.series_file.read_text()
    assert first.series_file.name == "CHSS7.0L_Tamb=30.0C_Log=bar_Pini=20.0MPa.csv"
    series = first.series
    assert series["Hose (breakaway) press [MPa]"].iloc[0] == 20.0
    # 5 s pause at 25 MPa (3 to 8 s): the station pressure holds.
    assert all(series.loc[series["Time [s]"].between(4, 8), "Hose (breakaway) press [MPa]"] == 25.0)
    assert first.summary["Station log"].endswith("bar.csv")
    assert math.isfinite(first.summary["Maximum gas temp [degC]"])


def test_command_replays_and_says_which_rule_ended_it(engines, tmp_path):
    log = write(tmp_path / "bar.csv", BAR_LOG)
    done = subprocess.run(
        [sys.executable, "-m", "tavrin", "replay", str(QUICK_CASE), "--station-log", str(log),
         "--columns", "time=clock [min],T=T_gas[K]", "-o", str(tmp_path / "out")],
        capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "Replay ended " in done.stderr
    assert done.stdout.splitlines()[0].startswith(("  ended by the fill-end rule at ", "  ended at the end of the log"))
    assert done.stdout.splitlines()[-1] == f"results in {tmp_path / 'out'}"
    assert (tmp_path / "out" / "station_log" / "bar.csv").is_file()


def test_command_with_a_bad_mapping_stops_before_anything_is_written(engines, tmp_path):
    log = write(tmp_path / "bar.csv", BAR_LOG)
    done = subprocess.run(
        [sys.executable, "-m", "tavrin", "replay", str(QUICK_CASE), "--station-log", str(log),
         "--columns", "p=P[bar]", "-o", str(tmp_path / "out")],
        capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stderr == (f"tavrin: --columns: p=P[bar]: no column 'P' in {log} (columns: clock [min], "
                           "P_station [bar], T_gas [K], T_tank3)\n")
    assert not (tmp_path / "out").exists()


def test_report_lays_log_columns_over_the_simulation_with_their_differences(engines, tmp_path):
    pytest.importorskip("tavrin.report.replay")
    pytest.importorskip("matplotlib")
    from tavrin.measured.columns import Pair
    from tavrin.report.replay import write_replay_report

    log = write(tmp_path / "bar.csv", BAR_LOG)
    res = replay(QUICK_CASE, log, columns=["time=clock [min],T=T_gas [K]"], out_dir=tmp_path / "out",
                 progress=False)
    # The log's own pressure (bar, minutes) against the simulated hose pressure (MPa, s): the station follows
    # the log, so they differ only by the rounding of the printed series.
    page = write_replay_report(res, case_file=QUICK_CASE,
                               pairs=[Pair("P_station [bar]", "hose (breakaway) press", "bar"),
                                      Pair("T_tank3", "tank 3 gas temp")])
    text = page.read_text()
    assert "<h2>Measured and simulated</h2>" in text
    assert text.count('<figure class="plot" id="measured-') == 2
    rows = re.findall(r"<tr><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td>", text)
    largest = {m: float(v) for m, _, v in rows if m in ("P_station [bar]", "T_tank3")}
    assert largest["P_station [bar]"] <= 0.0005
    assert largest["T_tank3"] > 0.0


def test_report_compare_names_a_missing_column(engines, tmp_path):
    log = write(tmp_path / "bar.csv", BAR_LOG)
    done = subprocess.run(
        [sys.executable, "-m", "tavrin", "replay", str(QUICK_CASE), "--station-log", str(log), "--report",
         "--compare", "T_tank9=tank 3 gas temp", "-o", str(tmp_path / "out")],
        capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stderr == (f"tavrin: --compare: no column 'T_tank9' in {log} (columns: clock [min], "
                           "P_station [bar], T_gas [K], T_tank3)\n")
    assert not (tmp_path / "out").exists()


def test_leak_check_example_replays_from_its_script(engines, tmp_path):
    log = tmp_path / "leak_check.csv"
    subprocess.run([sys.executable, str(EXAMPLES / "replay_leak_check" / "make_log.py"), str(log)], check=True,
                   capture_output=True)
    res = replay(EXAMPLES / "fueling_70mpa_2tank" / "case.yaml", log, out_dir=tmp_path / "out",
                 progress=False)
    series = res.series
    pause = series["Time [s]"].between(16, 24)
    assert all(series.loc[pause, "Hose (breakaway) press [MPa]"] == 20.0)
    assert all(series.loc[pause, "APRR[MPa/min]"] == 0.0)
    flow = series.set_index("Time [s]")["Mass flow [g/s]"]
    assert flow[25] < 0.5 * flow[15]  # the flow falls during the leak check
    assert res.ended_by == "end of log"
    assert res.summary["Log end [s]"] == res.summary["End time [s]"]
