"""Station logs: the column mapping (``--columns``) and units of a log, and its checks."""

from pathlib import Path

import numpy as np
import pytest

from tavrin.errors import TavrinError
from tavrin.measured.columns import parse_columns
from tavrin.measured.station_log import read_station_log, write_engine_log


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
    chosen = parse_columns(entries)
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
        parse_columns(entries)
    assert str(error.value) == message


def test_units_of_the_mapping_and_of_the_header_convert_to_the_engines_units(tmp_path):
    log = write(tmp_path / "log.csv", "clock,P [bar],T_gas,T_tank\n"
                                      "1.5,200,253.15,300\n2,210,250.15,301\n2.5,250.5,233.15,\n")
    got = read_station_log(log, parse_columns(["time=clock[min],T=T_gas[K]"]), 20.0)
    assert got.columns == {"time": "clock", "p": "P [bar]", "T": "T_gas"}
    assert got.units == {"time": "min", "p": "bar", "T": "K"}
    assert got.offset == 90.0  # times are counted from the first row
    assert list(got.time) == [0.0, 30.0, 60.0]
    assert list(got.pressure) == [20.0, 21.0, 25.05]  # bar -> MPa, no binary noise of the factor
    assert list(got.temperature) == [-20.0, -23.0, -40.0]
    assert got.lines == [2, 3, 4]


def test_values_in_the_engines_units_pass_unchanged(tmp_path):
    values = [0.1, 2.0000000000000004, 35.123456789012345]
    log = write(tmp_path / "log.csv", "t,p,T\n" + "".join(f"{i},{v!r},{-v!r}\n" for i, v in enumerate(values)))
    got = read_station_log(log, {}, 0.1)
    assert list(got.pressure) == values and list(got.temperature) == [-v for v in values]
    out = write_engine_log(got, tmp_path / "engine.csv")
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
        ("t,p\n0,20\n1,21\n", None, "{log}:1: the log has 2 columns; name the temperature column with --columns "
                                    "T=COLUMN"),
    ],
)
def test_bad_mapping_names_the_entry_or_the_header(tmp_path, text, columns, message):
    log = write(tmp_path / "log.csv", text)
    with pytest.raises(TavrinError) as error:
        read_station_log(log, parse_columns(columns), 20.0)
    assert str(error.value) == message.format(log=log)


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "{log}: the station log is empty; expected a header line of column names, then rows of samples"),
        ("0,20,25\n1,21,25\n", "{log}:1: no header line: the first line holds numbers; a station log starts with "
                               "a line of column names"),
        ("t,p,T\n0,20,25\n", "{log}: the log has 1 row of samples; at least 2 are needed"),
        ("t,p,T\n0,20,25\n1,abc,25\n", "{log}:3: p: 'abc' is not a number"),
        ("t,p,T\n0,20,25\n1,21,nan\n", "{log}:3: T: 'nan' is not a finite number"),
        ("t,p,T\n0,20,25\n1,21\n", "{log}:3: no value in column 'T' (the row has 2 values)"),
        ("t,p,T\n0,20,25\n\n1,21,25\n1,22,25\n", "{log}:5: t: time 1 is not after the time 1 of line 4"),
        ("t,p,T\n0,20,25\n1,-2,25\n", "{log}:3: p: pressure -2 MPa is not above 0"),
        ("t,p,T\n0,19.5,25\n1,25,25\n",
         "{log}:2: p: the station pressure 19.5 MPa at the start is below the tanks' initial pressure 20 MPa"),
        ("t,p [bar],T\n0,150,25\n1,250,25\n",
         "{log}:2: p [bar]: the station pressure 150 bar (15 MPa) at the start is below the tanks' initial "
         "pressure 20 MPa"),
        ("t [h],p,T\n0,20,25\n11,21,25\n", "{log}:3: the log lasts 39600 s, longer than the longest fill of 36000 s"),
    ],
)
def test_bad_logs_name_file_and_line(tmp_path, text, message):
    log = write(tmp_path / "log.csv", text)
    with pytest.raises(TavrinError) as error:
        read_station_log(log, {}, 20.0)
    assert str(error.value) == message.format(log=log)
