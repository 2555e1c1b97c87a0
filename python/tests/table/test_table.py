"""Fueling tables: the matrix file, the local pool and a Dask cluster on the loopback address, reruns."""

import os
import stat
from pathlib import Path

import pandas as pd
import pytest

from tavrin import cli
from tavrin.errors import TavrinError
from tavrin.table.cells import COLUMNS, HASH_NAME
from tavrin.table.matrix import load_matrix
from tavrin.table.run import run_table

ROOT = Path(__file__).resolve().parents[3]
QUICK = ROOT / "examples" / "fueling_quick_2tank" / "case.yaml"


def write_matrix(folder: Path, text: str) -> Path:
    path = folder / "matrix.yaml"
    path.write_text(text.replace("BASE", str(QUICK)), encoding="utf-8")
    return path


@pytest.fixture(scope="session")
def engines():
    """The program finder, skipping when the fill engine or the grid maker is not built."""
    from tavrin.engine import programs

    try:
        programs.find_program("tavrin_optimal")
        programs.find_program("tavrin_grids")
    except TavrinError as error:
        pytest.skip(str(error))
    return programs


@pytest.fixture
def counted_engine(tmp_path, monkeypatch, engines):
    """TAVRIN_BIN_DIR with a tavrin_optimal that logs each start, then runs the real engine."""
    real = engines.find_program("tavrin_optimal")
    grids = engines.find_program("tavrin_grids")
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    log = tmp_path / "starts.log"
    script = bin_dir / "tavrin_optimal"
    script.write_text(f'#!/bin/sh\necho started >> "{log}"\nexec "{real}" "$@"\n')
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    (bin_dir / "tavrin_grids").symlink_to(grids)
    monkeypatch.setenv("TAVRIN_BIN_DIR", str(bin_dir))
    from tavrin.table import worker

    monkeypatch.setattr(worker, "_VERSION", {})

    def starts() -> int:
        return len(log.read_text().splitlines()) if log.exists() else 0

    return starts


# --- the matrix file ---------------------------------------------------------------------------------------

GOOD = """\
title: a table
base: BASE
axes:
  ambient_temperature: [25 degC, {value: 30 degC, target_temperature: 55 degC}]
  initial_pressure: 20 MPa
  tank_systems:
    small:
    bigger:
      tanks:
        Tank 3: {volume: 5 L}
  precooling: {start: -40 degC, end: -30 degC, step: 10 K}
"""


def test_matrix_cells(tmp_path):
    matrix = load_matrix(write_matrix(tmp_path, GOOD))
    assert [c.name for c in matrix.cells] == [
        "Tamb=25C_Pini=20MPa_small", "Tamb=30C_Pini=20MPa_small",
        "Tamb=25C_Pini=20MPa_bigger", "Tamb=30C_Pini=20MPa_bigger",
    ]
    assert [c.chss for c in matrix.cells] == [7.0, 7.0, 8.0, 8.0]
    assert all(c.sweep == [-40.0, -30.0] and not c.error for c in matrix.cells)
    # The override of one axis value reaches its cells only (line 13 of the sheet).
    targets = [c.sheet.splitlines()[12].split(",")[:3] for c in matrix.cells]
    assert targets == [["Target temperature", "[degC]", t] for t in ("60", "55", "60", "55")]


def test_tank_systems_from_case_files(tmp_path):
    """A tank system given as a case file brings its tanks and flow path; the run conditions stay the base's."""
    other = ROOT / "examples" / "fueling_70mpa_2tank" / "case.yaml"
    matrix = load_matrix(write_matrix(tmp_path, f"base: BASE\naxes:\n  tank_systems: [BASE, {other}]\n"))
    assert [(c.name, c.chss) for c in matrix.cells] == [
        ("Tamb=30C_Pini=20MPa_fueling_quick_2tank", 7.0), ("Tamb=30C_Pini=20MPa_fueling_70mpa_2tank", 122.0)]
    quick, big = (c.sheet.splitlines() for c in matrix.cells)
    assert quick[1:25] == big[1:25]  # the scalar rows: ambient, sweep, limits, stop
    assert quick[25:] != big[25:]


def test_a_variant_that_changes_nothing_keeps_the_base_tanks(tmp_path):
    text = "base: BASE\naxes:\n  tank_systems:\n    same: {tanks: {}}\n    also: {tanks: {Tank 3: {}}}\n"
    matrix = load_matrix(write_matrix(tmp_path, text))
    assert [(c.name, c.chss) for c in matrix.cells] == [
        ("Tamb=30C_Pini=20MPa_same", 7.0), ("Tamb=30C_Pini=20MPa_also", 7.0)]


@pytest.mark.parametrize("text, message", [
    ("base: BASE\naxis: {}\n", "matrix.yaml:2: axis: unknown key; did you mean 'axes'?"),
    ("axes: {}\n", "matrix.yaml:1: matrix: missing key 'base'"),
    ("base: nowhere.yaml\n", "matrix.yaml:1: base: 'nowhere.yaml' does not exist"),
    ("base: BASE\naxes:\n  ambient_temperature: [25, 30 degC]\n",
     "matrix.yaml:3: axes.ambient_temperature[1]: '25' has no unit; write a temperature with its unit"),
    ("base: BASE\naxes:\n  initial_pressure:\n    - 20 MPa\n    - 2e7 Pa\n",
     "matrix.yaml:5: axes.initial_pressure[2]: 20 MPa is already on line 4; give each value once"),
    ("base: BASE\naxes:\n  initial_pressure: [200 MPa]\n",
     "matrix.yaml:3: axes.initial_pressure[1]: '200 MPa' is out of range; allowed: above 0 MPa and at most 100 MPa"),
    ("base: BASE\naxes:\n  tank_systems:\n    big:\n      tanks:\n        Tank 9: {volume: 5 L}\n",
     "matrix.yaml:6: axes.tank_systems.big.tanks.Tank 9: not a tank of the base case (tanks: Tank 3, Tank 7)"),
    ("base: BASE\naxes:\n  tank_systems:\n    big:\n      tanks:\n        Tank 3: {volume: 5 m}\n",
     "matrix.yaml:6: tanks.Tank 3.volume: '5 m' is not a volume"),
    ("base: BASE\naxes:\n  precooling: {start: -30 degC, end: -40 degC, step: 10 K}\n",
     "matrix.yaml:3: axes.precooling.end: -40 degC is below the start (-30 degC)"),
    ("base: BASE\naxes:\n  ambient_temperature: [{value: 25 degC, precooling: -40 degC}]\n"
     "  initial_pressure: [{value: 20 MPa, precooling: -30 degC}]\n",
     "matrix.yaml:4: axes.initial_pressure: 'precooling' is already set per value of axes.ambient_temperature"),
    ("base: BASE\naxes:\n  tank_systems: 3\n",
     "matrix.yaml:3: axes.tank_systems: '3' must be a list of case files or a mapping of names to variants"),
    ("base: BASE\naxes:\n  tank_systems:\n    big: {case: BASE, tanks: {Tank 3: {volume: 5 L}}}\n",
     "matrix.yaml:4: axes.tank_systems.big: give either 'case' (a case file) or 'tanks'/'materials'"),
    ("base: BASE\naxes:\n  ambient_temperature: [{value: 25 degC, precooling: [-40 degC]}]\n",
     "matrix.yaml:3: axes.ambient_temperature[1].precooling: a list must be one temperature ('-40 degC') or a "
     "mapping of start, end and step"),
    ("base: BASE\naxes:\n  tank_systems:\n    a b:\n    a_b:\n",
     "matrix.yaml:5: axes.tank_systems: 'a_b' and 'a b' give the same folder name 'a_b'"),
])
def test_matrix_errors(tmp_path, text, message):
    path = write_matrix(tmp_path, text)
    with pytest.raises(TavrinError) as error:
        run_table(path, tmp_path / "out")
    assert str(error.value).startswith(f"{path.parent}/{message}"), str(error.value)
    assert not (tmp_path / "out").exists()  # nothing runs for a rejected matrix


def test_failed_engine_run_is_a_message(tmp_path, monkeypatch, engines):
    """A worker's run that the engine stops comes back as the engine's message, not an exception."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    script = bin_dir / "tavrin_optimal"
    script.write_text("#!/bin/sh\necho 'Tprecool -40.0 C, fill run #3: the fill did not end' >&2\nexit 2\n")
    script.chmod(0o755)
    (bin_dir / "tavrin_grids").symlink_to(engines.find_program("tavrin_grids"))
    monkeypatch.setenv("TAVRIN_BIN_DIR", str(bin_dir))
    from tavrin.table import worker

    monkeypatch.setattr(worker, "_VERSION", {})
    cell = load_matrix(write_matrix(tmp_path, "base: BASE\n")).cells[0]
    result = worker.run_cell(cell.sheet)
    assert (result["ok"], result["message"], result["files"]) == (
        False, "Tprecool -40.0 C, fill run #3: the fill did not end", {})


# --- runs --------------------------------------------------------------------------------------------------

TWO_BY_TWO = """\
base: BASE
axes:
  ambient_temperature: [25 degC, 30 degC]
  initial_pressure: [20 MPa, 22 MPa]
  precooling: -40 degC
"""


def test_local_pool_and_dask_cluster_give_the_same_table(tmp_path, counted_engine):
    distributed = pytest.importorskip("distributed")
    matrix = write_matrix(tmp_path, TWO_BY_TWO)
    local = run_table(matrix, tmp_path / "local", workers=2)
    assert counted_engine() == 4
    assert list(local.table.columns) == COLUMNS
    assert (local.table["status"] == "ok").all() and len(local.table) == 4
    assert local.table["Tcool [degC]"].tolist() == [-40.0] * 4
    assert (tmp_path / "local" / "table.csv").is_file() and (tmp_path / "local" / "table.html").is_file()
    pd.testing.assert_frame_equal(pd.read_csv(tmp_path / "local" / "table.csv", keep_default_na=False,
                                              na_values=[""]).drop(columns="message"),
                                  local.table.drop(columns="message"), check_dtype=False)

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster:
        remote = run_table(matrix, tmp_path / "remote", scheduler=cluster.scheduler_address)
    assert counted_engine() == 8
    pd.testing.assert_frame_equal(local.table.drop(columns="cell"), remote.table.drop(columns="cell"))
    assert local.table["cell"].tolist() == remote.table["cell"].tolist()
    for cell in local.table["cell"]:
        names = sorted(p.name for p in (tmp_path / "remote" / cell).iterdir())
        assert names == sorted(p.name for p in (tmp_path / "local" / cell).iterdir())
        assert HASH_NAME in names

    # A rerun after one cell's results are removed runs that cell only, and gives the same table.
    gone = local.table["cell"][2]
    for path in (tmp_path / "local" / gone).iterdir():
        if path.name != "sheet.csv":
            path.unlink()
    again = run_table(matrix, tmp_path / "local", workers=2)
    assert counted_engine() == 9
    assert (again.ran, again.reused) == (1, 3)
    pd.testing.assert_frame_equal(again.table, local.table)


def test_one_bad_cell_fails_alone(tmp_path, counted_engine, capsys):
    # 36 MPa is above the case's nominal end pressure of 35 MPa: that cell cannot be a fill.
    matrix = write_matrix(tmp_path, TWO_BY_TWO.replace("[20 MPa, 22 MPa]", "[20 MPa, 36 MPa]")
                          .replace("[25 degC, 30 degC]", "30 degC"))
    status = cli.main(["table", str(matrix), "-o", str(tmp_path / "out"), "--workers", "2"])
    out = capsys.readouterr().out
    assert status == 1
    assert counted_engine() == 1
    message = "initial pressure 36 MPa is not below the nominal end pressure 35 MPa"
    assert f"failed cells (1):\n  Tamb=30C_Pini=36MPa_fueling_quick_2tank: {message}\n" in out
    table = pd.read_csv(tmp_path / "out" / "table.csv")
    assert table["status"].tolist() == ["ok", "failed"]
    assert table["message"].fillna("").tolist() == ["", message]
    assert table["APRRoptimal [MPa/min]"].notna().tolist() == [True, False]
    page = (tmp_path / "out" / "table.html").read_text()
    assert "Failed cells" in page and message in page
    # The finished cell is kept; the bad one is tried again (and fails again) without an engine start.
    assert cli.main(["table", str(matrix), "-o", str(tmp_path / "out")]) == 1
    assert counted_engine() == 1
    assert os.path.isfile(tmp_path / "out" / "Tamb=30C_Pini=20MPa_fueling_quick_2tank" / HASH_NAME)


def test_a_cell_with_a_precooling_temperature_without_an_answer(tmp_path, monkeypatch, engines, capsys):
    """Exit status 4 of a cell: rows for its answered precooling temperature, "no answer" for the other; the
    cell is finished (kept, not run again) and not failed; the table exits with 4."""
    message = ("Tprecool -30.0 C, fill run #7: the APRRhosepress search ends without an answer: at the floor of 5 "
               "MPa/min the ending hose pressure is 28.1653 MPa, above the hose pressure limit of 28.16 MPa less its "
               "0.01 MPa margin; no ramp rate the search may use meets it, so this sweep point has no result files")
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    log = tmp_path / "starts.log"
    script = bin_dir / "tavrin_optimal"
    # The real engine, then as if the -30 degC point had ended without an answer.
    script.write_text(f'#!/bin/sh\necho started >> "{log}"\n"{engines.find_program("tavrin_optimal")}" "$@" || exit\n'
                      'rm -f "$(sed -n 6p "$1")"*Tcool=-30.0C*\n'
                      f"echo '{message}' >&2\nexit 4\n")
    script.chmod(0o755)
    (bin_dir / "tavrin_grids").symlink_to(engines.find_program("tavrin_grids"))
    monkeypatch.setenv("TAVRIN_BIN_DIR", str(bin_dir))
    from tavrin.table import worker

    monkeypatch.setattr(worker, "_VERSION", {})
    matrix, out = write_matrix(tmp_path, "base: BASE\n"), tmp_path / "out"
    cell = "Tamb=30C_Pini=20MPa_fueling_quick_2tank"
    for run in range(2):  # the second run finds the cell done
        assert cli.main(["table", str(matrix), "-o", str(out)]) == 4
        printed = capsys.readouterr().out
        assert "0 failed, 1 precooling temperature without an answer" in printed and "failed cells" not in printed
        assert f"cells with precooling temperatures without an answer (1):\n  {cell}: {message}\n" in printed
        table = pd.read_csv(out / "table.csv", keep_default_na=False, na_values=[""])
        assert table["Tcool [degC]"].tolist() == [-40.0, -30.0]
        assert table["status"].tolist() == ["ok", "no answer"]
        assert table["message"].fillna("").tolist() == ["", message]
        assert table["APRRoptimal [MPa/min]"].notna().tolist() == [True, False]
        assert len(log.read_text().splitlines()) == 1
    page = (out / "table.html").read_text()
    assert "Precooling temperatures without an answer" in page and "Failed cells" not in page
    assert (out / cell / "unanswered.txt").read_text() == message + "\n"
