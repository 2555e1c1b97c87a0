"""Reading result folders: real engine output of the examples, and cut-off or malformed files."""
import re
import shutil

import pytest

from tavrin import report, results
from tavrin.errors import TavrinError
from tavrin.results.model import bound_by

FILL_NAME = "CHSS7.0L_Tamb=30.0C_Tcool={:.1f}C_Pini=20.0MPa"


def summary_lines(path):
    """The summary as name -> the text after the first comma (independent of the reader)."""
    lines = {}
    for line in path.read_text().splitlines():
        if ", " in line:
            name, rest = line.split(", ", 1)
            lines[name] = rest
    return lines


def test_fill_points_series_and_summary(fill_folder):
    fill = results.read(fill_folder)
    assert isinstance(fill, results.FillResults) and fill.kind == "fill"
    assert [p.tcool for p in fill.points] == [-40.0, -30.0]
    assert fill.tanks == [3, 7] and fill.sheet == fill_folder / "sheet.csv"
    for point in fill.points:
        name = FILL_NAME.format(point.tcool)
        assert point.files == {
            "series": fill_folder / f"{name}.csv",
            "summary": fill_folder / f"t-final_{name}.csv",
            "record": fill_folder / f"__t-final_{name}.dat",
        }
        lines = point.files["series"].read_text().splitlines()
        assert list(point.series.columns) == lines[0].split(",")
        assert len(point.series) == len(lines) - 1
        assert point.series.iloc[-1].tolist() == [float(x) for x in lines[-1].split(",")]
        units = point.series.attrs["units"]
        assert units["Vehicle tank #7 SOC [-]"] == "%" and units["Mass flow [g/s]"] == "g/s"
        assert units["APRR[MPa/min]"] == "MPa/min"
        expected = summary_lines(point.files["summary"])
        for key, text in expected.items():
            value, _, tank = text.partition(", Tank #")
            assert point.summary[key] == float(value)
            if tank:
                assert point.summary[f"{key} tank"] == int(tank)
        assert point.user_input["Allowable peak mass flow rate [g/s]"] == 2.0
        record = point.files["record"].read_text().split("\t")
        assert point.record == {
            "CHSS [L]": float(record[0]),
            "Ambient temp [degC]": float(record[1]),
            "t-final [s]": float(record[2]),
            "MAT [degC]": float(record[3]),
            "Initial gas press [MPa]": float(record[4]),
            "Initial temp rule": int(record[5]),
        }
        # The first run at 40 MPa/min stays below the target but exceeds the allowable peak flow.
        assert point.bound_by == "peak flow" and point.note == ""

    table = fill.summary_table()
    assert table["Tcool [degC]"].tolist() == [-40.0, -30.0]
    assert table["bound by"].tolist() == ["peak flow", "peak flow"]
    for column in ("APRRoptimal [MPa/min]", "APRRstandard [MPa/min]", "APRRmfr [MPa/min]",
                   "APRRhosepress [MPa/min]", "t-final [s]", "MAT [degC]"):
        assert table[column].tolist() == [p.summary[column] for p in fill.points]
    assert table["Maximum gas temp [degC] tank"].tolist() == [7, 7]


def test_defuel_series_and_stop_rule(defuel_folder):
    defuel = results.read(defuel_folder)
    assert isinstance(defuel, results.DefuelResults) and defuel.kind == "defuel"
    assert defuel.file == defuel_folder / "defueling_result.csv"
    assert defuel.tanks == [3, 7]
    lines = defuel.file.read_text().splitlines()
    assert list(defuel.series.columns) == lines[0].split(",")
    assert len(defuel.series) == len(lines) - 1
    assert defuel.series["Mass flow [g/s]"].iloc[1] == float(lines[2].split(",")[1])
    assert (defuel.stop_criterion, defuel.end_value) == (2, 92.1)
    assert defuel.stop_quantity == ("SOC (70 MPa reference)", "%")


@pytest.mark.parametrize(
    "hosepress, mfr, expected",
    [(0.0, 0.0, "target temperature"), (0.0, 12.5, "peak flow"), (9.0, 0.0, "hose pressure"),
     (9.0, 12.5, "hose pressure")],
)
def test_bound_by_is_the_stage_accepted_last(hosepress, mfr, expected):
    assert bound_by({"APRRhosepress [MPa/min]": hosepress, "APRRmfr [MPa/min]": mfr}) == expected


@pytest.fixture
def fill_copy(fill_folder, tmp_path):
    folder = tmp_path / "fill"
    shutil.copytree(fill_folder, folder)
    return folder


def edit(path, change):
    path.write_text(change(path.read_text()))


SERIES = FILL_NAME.format(-30.0) + ".csv"
SUMMARY = "t-final_" + FILL_NAME.format(-30.0) + ".csv"
RECORD = "__t-final_" + FILL_NAME.format(-30.0) + ".dat"


def cut_after_line(n):
    return lambda text: "".join(text.splitlines(keepends=True)[:n])


def replace_field(line_no, column, value):
    def change(text):
        lines = text.splitlines(keepends=True)
        fields = lines[line_no - 1].rstrip("\n").split(",")
        fields[column] = value
        lines[line_no - 1] = ",".join(fields) + "\n"
        return "".join(lines)

    return change


@pytest.mark.parametrize(
    "name, change, message",
    [
        (SERIES, lambda t: t[:-20], "{folder}/" + SERIES + ":22: the last line has no line end: the file is cut short"),
        (SERIES, cut_after_line(12),
         "{folder}/" + SERIES + ":12: the time series stops at t = 10 s without the final row of the fill: "
         "the file is cut short"),
        (SERIES, cut_after_line(1), "{folder}/" + SERIES + ": no data rows after the header: the file is cut short"),
        (SERIES, replace_field(5, 1, "1.6x"), "{folder}/" + SERIES + ":5: Mass flow [g/s]: '1.6x' is not a number"),
        (SERIES, replace_field(5, 4, "nan"), "{folder}/" + SERIES + ":5: MAT [degC]: 'nan' is not a finite number"),
        (SERIES, replace_field(6, 2, "1,2"), "{folder}/" + SERIES + ":6: expected 27 values, found 28"),
        (SERIES, lambda t: t.replace("Vehicle tank #7 SOC", "Vehicle tank #7 SOX", 1),
         "{folder}/" + SERIES + ":1: not the header of a fill time series (column 24: 'Vehicle tank #7 SOX [-]')"),
        (SERIES, lambda t: "", "{folder}/" + SERIES + ": the file is empty"),
        (SUMMARY, cut_after_line(24),
         "{folder}/" + SUMMARY + ": the line 'Ambient temp [degC], ...' is missing: the file is cut short or not a "
         "summary"),
        (SUMMARY, lambda t: t.replace("MAT [degC], 8.366", "MAT [degC], -"),
         "{folder}/" + SUMMARY + ":18: MAT [degC]: '-' is not a number"),
        (SUMMARY, lambda t: t.replace(", Tank #7\nMaximum SOC", "\nMaximum SOC"),
         "{folder}/" + SUMMARY + ":16: Maximum gas temp [degC]: expected ', Tank #n' after the value"),
        (RECORD, lambda t: t.replace("\t0\n", "\n"),
         "{folder}/" + RECORD + ":1: expected 6 tab-separated values, found 5"),
        ("status.txt", lambda t: "-1", "{folder}/status.txt: the run did not finish (status -1, finished is 1)"),
    ],
)
def test_damaged_fill_files_are_named(fill_copy, name, change, message):
    edit(fill_copy / name, change)
    with pytest.raises(TavrinError) as error:
        results.read(fill_copy)
    assert str(error.value) == message.format(folder=fill_copy)


@pytest.mark.parametrize(
    "missing, message",
    [
        (SUMMARY, "{folder}/" + SERIES + ": no summary file of this sweep point beside it: the run did not finish"),
        (RECORD, "{folder}/" + SUMMARY + ": no record file of this sweep point beside it: the run did not finish"),
        (SERIES, "{folder}/" + SUMMARY + ": no series file of this sweep point beside it: the run did not finish"),
    ],
)
def test_sweep_point_with_a_missing_file(fill_copy, missing, message):
    (fill_copy / missing).unlink()
    with pytest.raises(TavrinError) as error:
        results.read(fill_copy)
    assert str(error.value) == message.format(folder=fill_copy)


def test_folder_with_two_cases_is_refused(fill_copy):
    for name in (SERIES, SUMMARY, RECORD):
        shutil.copyfile(fill_copy / name, fill_copy / name.replace("Pini=20.0", "Pini=10.0"))
    with pytest.raises(TavrinError) as error:
        results.read(fill_copy)
    assert str(error.value) == (
        f"{fill_copy}: holds the results of more than one case (CHSS 7.0 L, Tamb 30.0 degC, Pini 10.0 MPa and "
        "CHSS 7.0 L, Tamb 30.0 degC, Pini 20.0 MPa); keep one case per folder"
    )


DEFUEL_HEADER = (
    "Time [s],Mass flow [g/s],Regulator outlet press [MPa],Regulator outlet temp [degC],"
    "Regulator inlet press for tank 1 [MPa],Regulator inlet temp for tank 1 [degC],Vehicle tank #1 gas press [MPa],"
    "Vehicle tank #1 gas temp [degC],Vehicle tank #1 liner surface temp [degC],"
    "Vehicle tank #1 boundary temp between liner and CFRP [degC],Vehicle tank #1 CFRP outer surface temp [degC],"
    "Vehicle tank #1 SOC [-],Ambient temp [degC]\n"
)
ROW0 = "0,0.000,70.000,20.000,70.000,20.000,70.000,25.000,25.000,25.000,25.000,97.620,20.000\n"
ROW1 = "1,1.20131e+01,69.250,20.000,69.250,14.822,69.250,24.105,24.909,25.000,24.964,97.109,20.000\n"


@pytest.mark.parametrize(
    "text, message",
    [
        (DEFUEL_HEADER + ROW0 + ROW1[:30], "{file}:3: the last line has no line end: the file is cut short"),
        (DEFUEL_HEADER + ROW0 + ROW1.replace(",97.109", ""), "{file}:3: expected 13 values, found 12"),
        (DEFUEL_HEADER.replace("Vehicle tank #1 CFRP", "Vehicle tank #2 CFRP") + ROW0,
         "{file}:1: not the header of a defueling time series (column 11: 'Vehicle tank #2 CFRP outer surface temp "
         "[degC]')"),
        (DEFUEL_HEADER, "{file}: no data rows after the header: the file is cut short"),
    ],
)
def test_damaged_defueling_series(tmp_path, text, message):
    path = tmp_path / "out.csv"
    path.write_text(text)
    with pytest.raises(TavrinError) as error:
        results.read(tmp_path)
    assert str(error.value) == message.format(file=path)


def test_hand_made_defueling_series_without_sheet(tmp_path):
    (tmp_path / "out.csv").write_text(DEFUEL_HEADER + ROW0 + ROW1)
    defuel = results.read(tmp_path)
    assert defuel.tanks == [1] and defuel.sheet is None and defuel.stop_quantity is None
    assert defuel.series["Mass flow [g/s]"].tolist() == [0.0, 12.0131]


@pytest.mark.parametrize("make", ["missing", "empty", "other files"])
def test_folder_without_results(tmp_path, make):
    folder = tmp_path / "out"
    if make != "missing":
        folder.mkdir()
    if make == "other files":
        (folder / "notes.csv").write_text("a,b\n1,2\n")
    with pytest.raises(TavrinError) as error:
        results.read(folder)
    expected = (
        f"{folder}: no such results folder"
        if make == "missing"
        else f"{folder}: no results here (neither a fill's CHSS...MPa.csv files nor a defueling time series)"
    )
    assert str(error.value) == expected


def test_a_point_the_temperature_search_did_not_bind_is_noted(fill_copy):
    # As if the peak flow had stayed below its limit: APRRstandard, the starting ramp rate, is kept although
    # the hottest gas stays 1.459 degC below the target.
    edit(fill_copy / SUMMARY, lambda t: t.replace("APRRmfr [MPa/min], 26.685", "APRRmfr [MPa/min], 0.000"))
    point = results.read(fill_copy).points[1]
    assert point.bound_by == "target temperature"
    assert point.note == (
        "target temperature not reached (1.459 degC below): the search's starting ramp rate was accepted"
    )


def one_tank(folder):
    """The fill folder cut down to its first tank, as the engine writes a one-tank fill."""
    for name in (SERIES, SERIES.replace("-30.0", "-40.0")):
        lines = (folder / name).read_text().splitlines()
        rows = [line.split(",") for line in lines]
        (folder / name).write_text("".join(",".join(r[:16] + r[25:]) + "\n" for r in rows))
    for name in (SUMMARY, SUMMARY.replace("-30.0", "-40.0")):
        edit(folder / name, lambda t: re.sub(r", Tank #\d+\n", "\n", t))


def test_one_tank_fill(fill_copy, tmp_path):
    one_tank(fill_copy)
    fill = results.read(fill_copy)
    assert fill.tanks == [3]
    assert "Maximum gas temp [degC] tank" not in fill.points[0].summary
    assert "Maximum gas temp [degC] tank" not in fill.summary_table().columns
    page = report.write_report(fill_copy, output=tmp_path / "r.html").read_text()
    assert "tank #7" not in page and "tank #3: blue" in page


UNANSWERED = ("Tprecool -30.0 C, fill run #7: the APRRhosepress search ends without an answer: at the floor of 5 "
              "MPa/min the ending hose pressure is 28.1653 MPa, above the hose pressure limit of 28.16 MPa less its "
              "0.01 MPa margin; no ramp rate the search may use meets it, so this sweep point has no result files")


@pytest.mark.parametrize("answered", [[-40.0], []])
def test_sweep_points_without_an_answer_are_read_from_unanswered_txt(fill_copy, tmp_path, answered):
    for tcool in {-40.0, -30.0} - set(answered):
        for path in fill_copy.glob(f"*Tcool={tcool:.1f}C*"):
            path.unlink()
    (fill_copy / "unanswered.txt").write_text(UNANSWERED + "\n")
    fill = results.read(fill_copy)
    assert [p.tcool for p in fill.points] == answered
    assert fill.unanswered == [(-30.0, UNANSWERED)]
    table = fill.summary_table()
    assert table["Tcool [degC]"].tolist() == answered + [-30.0]
    assert table["bound by"].tolist() == ["peak flow"] * len(answered) + ["no answer"]
    assert table["note"].iloc[-1] == ("APRRhosepress search: at the floor of 5 MPa/min the ending hose pressure is "
                                      "28.1653 MPa, above the hose pressure limit of 28.16 MPa less its 0.01 MPa "
                                      "margin")
    page = report.write_report(fill_copy, output=tmp_path / "r.html").read_text()
    lead = "Sweep points without an answer" if answered else "No sweep point has an answer"
    assert lead in page and "Tcool -30.0 °C: no answer: APRRhosepress search" in page
    assert "<code>unanswered.txt</code>" in page


@pytest.mark.parametrize("text, message", [
    ("no answer at -30\n", "{file}:1: not the engine's line of a sweep point without an answer "
                           "(it starts 'Tprecool <degC> C, '): 'no answer at -30'"),
    (UNANSWERED + "\n" + UNANSWERED + "\n", "{file}:2: Tcool -30.0 degC is listed twice"),
    (UNANSWERED.replace("-30.0", "-40.0") + "\n",
     "{file}: Tcool -40.0 degC is recorded without an answer, but t-final_" + FILL_NAME.format(-40.0) + ".csv holds "
     "its results: the files are of different runs"),
    (UNANSWERED, "{file}:1: the last line has no line end: the file is cut short"),
])
def test_damaged_unanswered_txt_is_named(fill_copy, text, message):
    for name in (SERIES, SUMMARY, RECORD):
        (fill_copy / name).unlink()
    (fill_copy / "unanswered.txt").write_text(text)
    with pytest.raises(TavrinError) as error:
        results.read(fill_copy)
    assert str(error.value) == message.format(file=fill_copy / "unanswered.txt")
