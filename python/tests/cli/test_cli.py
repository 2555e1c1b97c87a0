import pytest

from tavrin import cli


def test_no_command_prints_help_and_fails(capsys):
    assert cli.main([]) == 2
    assert "usage: tavrin" in capsys.readouterr().out


def test_unknown_command_is_refused(capsys):
    with pytest.raises(SystemExit) as stop:
        cli.main(["no-such-command"])
    assert stop.value.code == 2


def test_version(capsys):
    from tavrin import __version__

    with pytest.raises(SystemExit) as stop:
        cli.main(["--version"])
    assert stop.value.code == 0
    assert capsys.readouterr().out == f"tavrin {__version__}\n"


def test_check_reports_every_fault_of_a_file_in_one_run(tmp_path, capsys):
    from conftest import EXAMPLES

    good = EXAMPLES / "fueling_quick_2tank" / "case.yaml"
    text = good.read_text()
    for old, new in (("  pressure: 20 MPa", "  pressure: twenty MPa"), ("peak_flow: 2 g/s", "peak_flow: 2 g"),
                     ("  valve_model: 4", "  valve_modle: 4"), ("volume: 4 L", "volume: 4 furlongs")):
        assert old in text
        text = text.replace(old, new, 1)
    bad = tmp_path / "bad.yaml"
    bad.write_text(text)
    assert cli.main(["check", str(good), str(bad)]) == 1
    assert capsys.readouterr().out.splitlines() == [
        f"{good}: ok",
        f"{bad}:6: initial_state.pressure: 'twenty MPa' is not a number with a unit; write a pressure like '70 MPa'",
        f"{bad}:10: station: missing key 'valve_model' (flow formula of the fittings: 1, 2, 3 or 4)",
        f"{bad}:20: station.limits.peak_flow: '2 g' is not a mass flow (unit 'g'); write it like '60 g/s'",
        f"{bad}:22: station.valve_modle: unknown key; did you mean 'valve_model'? allowed keys: precooling, "
        "ramp_rate, limits, valve_model",
        f"{bad}:47: tanks.Tank 3.volume: '4 furlongs' is not a volume (unit 'furlongs'); write it like '61 L'",
        "1 of 2 case files with faults",
    ]
    # A fault across keys is found once the keys and values are right.
    bad.write_text(good.read_text().replace("inner_diameter: 100 mm", "inner_diameter: 3.5 m"))
    assert cli.main(["check", str(bad)]) == 1
    assert capsys.readouterr().out.splitlines()[0].startswith(f"{bad}:49: tanks.Tank 3.inner_diameter: 3.5 m does not")


@pytest.mark.parametrize("kind", ["fill", "defuel"])
def test_init_writes_a_commented_case_that_checks(kind, tmp_path, capsys, monkeypatch):
    from tavrin.case import load_case

    monkeypatch.chdir(tmp_path)
    assert cli.main(["init", kind]) == 0
    path = tmp_path / f"{kind}.yaml"
    assert capsys.readouterr().out.startswith(f"wrote {kind}.yaml: a {kind} case")
    text = path.read_text()
    assert text.startswith("# A ") and text.count("#") > 12  # commented
    assert load_case(path).kind == kind
    assert cli.main(["check", str(path)]) == 0
    # An existing file is kept unless --force.
    assert cli.main(["init", kind, str(path)]) == 1
    assert f"tavrin: {path}: exists already" in capsys.readouterr().err
    assert cli.main(["init", "--force", kind, str(path)]) == 0


def test_init_defuel_case_runs(engines, tmp_path, capsys):
    path = tmp_path / "d.yaml"
    assert cli.main(["init", "defuel", str(path)]) == 0
    assert cli.main(["defuel", str(path), "-o", str(tmp_path / "out")]) == 0
    assert "lowest allowed -40 degC" in capsys.readouterr().out
