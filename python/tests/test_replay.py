"""``tavrin replay``: the column mapping and units of a station log, its checks, and replays of a case."""

import math
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

from conftest import EXAMPLES
from tavrin import replay
from tavrin.errors import TavrinError

QUICK_CASE = EXAMPLES / "fueling_quick_2tank" / "case.yaml"


def write(path: Path, text: str) -> Path:
    path.write_text(text, encoding="utf-8")
    return path


@pytest.mark.parametrize(
    "entries, expected",
    [
        (None, {}),
        (["time=t,p=P,T=T_gas"], {"time": ("t", None), "p": ("P", None), "T": ("T_gas", None)}),
        (["p=P_station[bar]", "T = T_gas [K] , time=clock[min]"],
         {"p": ("P_station", "bar"), "T": ("T_gas", "K"), "time": ("clock", "min")}),
        (["p=P [psi]"], {"p": ("P", "psi")}),
    ],
)
def test_columns_name_log_columns_with_optional_units(entries, expected):
    chosen = replay.parse_columns(entries)
    assert {k: (c.column, c.unit) for k, c in chosen.items()} == expected


@pytest.mark.parametrize(
    "entries, message",
    [
        (["pressure=P"], "--columns: unknown key 'pressure' in 'pressure=P'; the keys are time, p and T"),
        (["p"], "--columns: 'p' is not KEY=COLUMN or KEY=COLUMN[UNIT] (keys: time, p, T)"),
        (["p=P,p=Q"], "--columns: the key 'p' is given twice"),
    ],
)
def test_bad_columns_entries(entries, message):
    with pytest.raises(TavrinError) as error:
        replay.parse_columns(entries)
    assert str(error.value) == message


def test_units_of_the_mapping_and_of_the_header_convert_to_the_engines_units(tmp_path):
    log = write(tmp_path / "log.csv", "clock,P [bar],T_gas,T_tank\n"
                                      "1.5,200,253.15,300\n2,210,250.15,301\n2.5,250.5,233.15,\n")
    got = replay.read_station_log(log, replay.parse_columns(["time=clock[min],T=T_gas[K]"]), 20.0)
    assert got.columns == {"time": "clock", "p": "P [bar]", "T": "T_gas"}
    assert got.units == {"time": "min", "p": "bar", "T": "K"}
    assert got.offset == 90.0  # times are counted from the first row
    assert list(got.time) == [0.0, 30.0, 60.0]
    assert list(got.pressure) == [20.0, 21.0, 25.05]  # bar -> MPa, no binary noise of the factor
    assert list(got.temperature) == [-20.0, -23.0, -40.0]
    assert got.lines == [2, 3, 4]


def test_values_in_the_engines_units_pass_unchanged(tmp_path):
    values = [0.1, 2.0000000000000004, 35.123456789012345]
    log = write(tmp_path / "log.csv", "t,p [MPa],T [degC]\n" + "".join(f"{i},{v!r},{-v!r}\n" for i, v in enumerate(values)))
    got = replay.read_station_log(log, {}, 0.1)
    assert list(got.pressure) == values and list(got.temperature) == [-v for v in values]
    out = replay.write_engine_log(got, tmp_path / "engine.csv")
    back = np.loadtxt(out, delimiter=",", skiprows=1)
    assert list(back[:, 1]) == values


@pytest.mark.parametrize(
    "text, columns, message",
    [
        ("t,p,T\n0,20,25\n1,21,25\n", ["p=P_station[bar]"],
         "--columns: p=P_station[bar]: no column 'P_station' in {log} (columns: t, p, T)"),
        ("t,p,T\n0,20,25\n1,21,25\n", ["p=p[degC]"],
         "--columns: p=p[degC]: 'degC' is not a pressure unit; write one like 'bar'"),
        ("t,p,T\n0,20,25\n1,21,25\n", ["T=T[blorp]"],
         "--columns: T=T[blorp]: unknown unit 'blorp'; write a temperature unit, e.g. 'degC'"),
        ("t,p [%],T\n0,20,25\n1,21,25\n", None,
         "{log}:1: column 'p [%]': '%' is not a pressure unit; write one like 'bar'"),
        ("t,p,T\n0,20,25\n1,21,25\n", ["p=t"], "--columns: the column 't' is given for both time and p"),
        ("t,p\n0,20\n1,21\n", None, "{log}:1: the log has 2 columns; name the temperature column with --columns T=COLUMN"),
    ],
)
def test_bad_mapping_names_the_entry_or_the_header(tmp_path, text, columns, message):
    log = write(tmp_path / "log.csv", text)
    with pytest.raises(TavrinError) as error:
        replay.read_station_log(log, replay.parse_columns(columns), 20.0)
    assert str(error.value) == message.format(log=log)


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "{log}: the station log is empty; expected a header line of column names, then rows of samples"),
        ("0,20,25\n1,21,25\n", "{log}:1: no header line: the first line holds numbers; a station log starts with "
                               "a line of column names"),
        ("t,p [MPa],T [degC]\n0,20,25\n", "{log}: the log has 1 row of samples; at least 2 are needed"),
        ("t,p [MPa],T [degC]\n0,20,25\n1,abc,25\n", "{log}:3: p [MPa]: 'abc' is not a number"),
        ("t,p [MPa],T [degC]\n0,20,25\n1,21,nan\n", "{log}:3: T [degC]: 'nan' is not a finite number"),
        ("t,p [MPa],T [degC]\n0,20,25\n1,21\n", "{log}:3: no value in column 'T [degC]' (the row has 2 values)"),
        ("t,p [MPa],T [degC]\n0,20,25\n\n1,21,25\n1,22,25\n", "{log}:5: t: time 1 is not after the time 1 of line 4"),
        ("t,p [MPa],T [degC]\n0,20,25\n1,-2,25\n", "{log}:3: p [MPa]: pressure -2 MPa is not above 0"),
        ("t,p [MPa],T [degC]\n0,19.5,25\n1,25,25\n",
         "{log}:2: p [MPa]: the station pressure 19.5 MPa at the start is below the tanks' initial pressure 20 MPa"),
        ("t,p [bar],T [degC]\n0,150,25\n1,250,25\n",
         "{log}:2: p [bar]: the station pressure 150 bar (15 MPa) at the start is below the tanks' initial "
         "pressure 20 MPa"),
        ("t [h],p [MPa],T [degC]\n0,20,25\n11,21,25\n", "{log}:3: the log lasts 39600 s, longer than the longest fill of 36000 s"),
        # A log in bar and K without units would be read as MPa and degC: refused, with both ways to name them.
        ("t,P,T\n0,210,303\n1,220,300\n",
         "{log}:1: the columns 'P', 'T' name no unit and --columns gives none; name the units in the header "
         "('t,P [bar],T [degC]') or on the command line (--columns 'p=P[bar],T=T[degC]')"),
        ("time [s],P [MPa],T\n0,21,30\n1,22,30\n",
         "{log}:1: the column 'T' names no unit and --columns gives none; name the units in the header "
         "('time [s],P [MPa],T [degC]') or on the command line (--columns 'T=T[degC]')"),
        # Values outside what the property grids hold, with column and row.
        ("t,P [bar],T [degC]\n0,210,25\n1,1200,25\n",
         "{log}:3: P [bar]: pressure 1200 bar (120 MPa) is above 100 MPa, the highest pressure of the property grids"),
        ("t,P [MPa],T [K]\n0,21,303\n1,22,150\n",
         "{log}:3: T [K]: temperature 150 K (-123.15 degC) is outside -73.15 to 226.85 degC, the range of the "
         "property grids (200 to 500 K)"),
        ("t,P [MPa],T [degC]\n0,21,303\n1,22,30\n",
         "{log}:2: T [degC]: temperature 303 degC is outside -73.15 to 226.85 degC, the range of the property "
         "grids (200 to 500 K)"),
    ],
)
def test_bad_logs_name_file_and_line(tmp_path, text, message):
    log = write(tmp_path / "log.csv", text)
    with pytest.raises(TavrinError) as error:
        replay.read_station_log(log, {}, 20.0)
    assert str(error.value) == message.format(log=log)


# --- replays through the engine -------------------------------------------------------------------------------

# A front-loaded top-up of the quick case's two small tanks (20 MPa, 45 % SOC target) with a 5 s
# pause at 25 MPa, in bar, K and minutes; a measured tank temperature rides along in a fourth column.
BAR_LOG = ("clock [min],P_station [bar],T_gas [K],T_tank3\n"
           "0,200,303.15,36.7\n0.05,250,273.15,40.2\n0.1333333333333333,250,263.15,41.0\n"
           "0.25,300,253.15,44.5\n1,320,243.15,47.0\n")


def same_log_in_engine_units(log: replay.StationLog) -> str:
    return "t,p [MPa],T [degC]\n" + "".join(f"{t!r},{p!r},{T!r}\n" for t, p, T in zip(log.time, log.pressure, log.temperature))


def test_replay_of_a_log_in_other_units_equals_the_replay_of_its_conversion(engines, tmp_path):
    bar_log = write(tmp_path / "bar.csv", BAR_LOG)
    columns = replay.parse_columns(["time=clock [min],T=T_gas [K]"])
    first = replay.replay(QUICK_CASE, bar_log, columns=columns, out_dir=tmp_path / "a", progress=False)
    assert first.ended_by in ("fill-end rule", "end of log")
    mpa_log = write(tmp_path / "mpa.csv", same_log_in_engine_units(first.log))
    second = replay.replay(QUICK_CASE, mpa_log, out_dir=tmp_path / "b", progress=False)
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
    pytest.importorskip("tavrin.report")
    pytest.importorskip("matplotlib")
    from tavrin.replay_report import Pair, write_replay_report

    log = write(tmp_path / "bar.csv", BAR_LOG)
    res = replay.replay(QUICK_CASE, log, columns=["time=clock [min],T=T_gas [K]"], out_dir=tmp_path / "out",
                        progress=False)
    # The log's own pressure (bar, minutes) against the simulated hose pressure (MPa, s): the station follows
    # the log, so they differ only by the rounding of the printed series.
    page = write_replay_report(res, case_file=QUICK_CASE,
                               pairs=[Pair("P_station [bar]", "hose (breakaway) press", "bar"),
                                      Pair("T_tank3", "tank 3 gas temp")])
    text = page.read_text()
    assert "<h2>Measured and simulated</h2>" in text
    assert text.count('<figure id="measured-') == 2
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
    res = replay.replay(EXAMPLES / "fueling_70mpa_2tank" / "case.yaml", log, out_dir=tmp_path / "out",
                        progress=False)
    series = res.series
    pause = series["Time [s]"].between(16, 24)
    assert all(series.loc[pause, "Hose (breakaway) press [MPa]"] == 20.0)
    assert all(series.loc[pause, "APRR[MPa/min]"] == 0.0)
    flow = series.set_index("Time [s]")["Mass flow [g/s]"]
    assert flow[25] < 0.5 * flow[15]  # the flow falls during the leak check
    assert res.ended_by == "end of log"
    assert res.summary["Log end [s]"] == res.summary["End time [s]"]
