"""Every kind of bad case file stops with one message naming file, line, key, value and what is allowed."""

import re

import pytest

from conftest import EXAMPLES
from tavrin.case import loads_case, with_overrides
from tavrin.errors import TavrinError

FILL = (EXAMPLES / "fueling_quick_2tank" / "case.yaml").read_text()
DEFUEL = (EXAMPLES / "defueling_fast" / "case.yaml").read_text()
TANK7 = re.findall(r"  Tank 7:\n(?:    .*\n)+", FILL)[0]
SPARE = TANK7.replace("Tank 7", "Spare").replace("number: 7", "number: 9")
PIPE1_END = "outer_heat_transfer: 5 W/(m^2*K)}\n  fitting"

# (base text, text replaced, replacement, message after "case.yaml:")
BAD_CASES = [
    (FILL, "  valve_model: 4", "  valve_modle: 4",
     "22: station.valve_modle: unknown key; did you mean 'valve_model'? allowed keys: precooling, ramp_rate, limits, "
     "valve_model"),
    (FILL, "  valve_model: 4\n", "",
     "10: station: missing key 'valve_model' (flow formula of the fittings: 1, 2, 3 or 4)"),
    (FILL, "peak_flow: 2 g/s", "peak_flow: 2 g",
     "20: station.limits.peak_flow: '2 g' is not a mass flow (unit 'g'); write it like '60 g/s'"),
    (FILL, "peak_flow: 2 g/s", "peak_flow: 2",
     "20: station.limits.peak_flow: '2' has no unit; write a mass flow with its unit, e.g. '60 g/s'"),
    (FILL, "peak_flow: 2 g/s", "peak_flow: 2 furlongs/s",
     "20: station.limits.peak_flow: '2 furlongs/s' is not a mass flow (unit 'furlongs/s'); write it like '60 g/s'"),
    (FILL, "peak_flow: 2 g/s", "peak_flow: -2 g/s",
     "20: station.limits.peak_flow: '-2 g/s' is out of range; allowed: above 0 kg/s and at most 100 kg/s"),
    (FILL, "    step: 10 K", "    step: 10 degC",
     "13: station.precooling.step: '10 degC' is a temperature difference: write it in K or delta_degC, e.g. '10 K'"),
    (FILL, "    end: -30 degC", "    end: -50 degC",
     "12: station.precooling.end: -50 degC is below the start (-40 degC); the sweep runs upward from start to end"),
    (FILL, "    lower_bound: 1 MPa/min", "    lower_bound: 50 MPa/min",
     "17: station.ramp_rate.lower_bound: 50 MPa/min is above the initial ramp rate (40 MPa/min); the search runs "
     "downward from it"),
    (FILL, "outer_diameter: 8 mm, length: 0.5 m", "outer_diameter: 5 mm, length: 0.5 m",
     "76: flow_path.next.branches[1].pipes[1].outer_diameter: 0.005 m is not above the bore (0.005 m); the outer "
     "diameter must be larger"),
    (FILL, "{kind: receptacle,", "{kind: manifold,",
     "64: flow_path: 0 fittings of kind 'receptacle'; a fill needs exactly one (its pressure and temperature are "
     "reported)"),
    (FILL, "{kind: receptacle,", "{kind: recepticle,",
     "72: flow_path.next.fitting.kind: 'recepticle' is not one of 'breakaway', 'nozzle', 'receptacle', 'manifold', "
     "'tank valve'; did you mean 'receptacle'?"),
    (FILL, "{kind: nozzle,", "{kind: manifold,",
     "67: flow_path.fitting.kind: 'manifold' feeds at least two lines: give them under 'branches'"),
    (FILL, "{kind: nozzle,", "{kind: tank valve,",
     "67: flow_path.fitting.kind: 'tank valve' must end a line that feeds a tank ('tank: NAME')"),
    (FILL, "      - name: Tank 7 line", "#",
     "74: flow_path.next.branches: has 1 entry; allowed: at least two lines fed in parallel"),
    (FILL, "  valve_model: 4", "  valve_model: 5",
     "22: station.valve_model: '5' is out of range; allowed: flow formula of the fittings: 1, 2, 3 or 4"),
    (FILL, "  valve_model: 4", "  valve_model: four",
     "22: station.valve_model: 'four' is not a whole number; flow formula of the fittings: 1, 2, 3 or 4"),
    (FILL, "  soc_reference: 70 MPa", "  soc_reference: 60 MPa",
     "26: stop.soc_reference: '60 MPa' is not a reference of the engines; allowed: 70, 50 or 35 MPa"),
    (FILL, "        tank: Tank 7", "        tank: Tank 9",
     "83: flow_path.next.branches[2].tank: 'Tank 9' is not a tank of the 'tanks' section; did you mean 'Tank 7'? "
     "(tanks: Tank 3, Tank 7)"),
    (FILL, "        tank: Tank 7", "        tank: Tank 3",
     "83: flow_path.next.branches[2].tank: 'Tank 3' is already fed by the line on line 78; each tank has one line"),
    (FILL, "tanks:\n", "tanks:\n" + SPARE,
     "45: tanks.Spare: this tank is fed by no line of the flow path; end a line with 'tank: Spare'"),
    (FILL, "material: stainless steel, " + PIPE1_END, "material: steel, " + PIPE1_END,
     "66: flow_path.pipes[1].material: 'steel' is not a material of the 'materials' section (materials: stainless "
     "steel, HDPE, CFRP)"),
    (FILL, "bends: 2, material: stainless steel, " + PIPE1_END, "bends: -1, material: stainless steel, " + PIPE1_END,
     "66: flow_path.pipes[1].bends: '-1' is out of range; allowed: number of 90-degree bends, 0 or more"),
    (FILL, "    number: 7", "    number: 3",
     "54: tanks.Tank 7.number: '3' is already the number of tank 'Tank 3'; each tank needs its own number"),
    (FILL, "  tank_temperature: hot soak", "  tank_temperature: hot",
     "7: initial_state.tank_temperature: 'hot' is not one of 'ambient', 'hot soak'"),
    (FILL, "  soc: 45 %", "  soc: 45 %\n  pressure: 70 MPa",
     "26: stop: give only one of 'soc', 'pressure', not both 'soc' and 'pressure'"),
    (FILL, "  soc: 45 %\n  soc_reference: 70 MPa\n", "",
     "25: stop: missing one of the keys 'soc', 'pressure'"),
    (FILL, "    ramp_from_ambient: true", "    ramp_from_ambient: yes please",
     "14: station.precooling.ramp_from_ambient: 'yes please' is not true or false; true: the delivered gas falls from "
     "ambient over the first 30 s"),
    (FILL, "kind: fill", "kind: fil", "2: kind: 'fil' is not one of 'fill', 'defuel'; did you mean 'fill'?"),
    (FILL, "  Tank 3:\n", "  Tank 3:\n    number: 3\n", "47: key 'number' appears twice (first on line 46); give each "
                                                        "key once"),
    (FILL, "  name: Station line", "  name: Station line, east",
     "64: flow_path.name: 'Station line, east' cannot be used: a name must be non-empty, without commas or line "
     "breaks"),
    (FILL, "kind: fill", "kind: [fill", "3: not valid YAML: expected ',' or ']', but got ':'"),
    (FILL, "inner_area: 0.16 m^2", "inner_area: 1e999 m^2", "48: tanks.Tank 3.inner_area: '1e999 m^2' is not a finite "
                                                            "number"),
    (FILL, "kind: fill\n", "kind: fill\nx: &a [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]\n" + "".join(
        f"{c}: &{c} [*{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}]\n" for p, c in zip("abcde", "bcdef")),
     "3: the document expands to more than 100000 values (through aliases); a case file is far smaller"),
    (DEFUEL, "  flow: 12 g/s", "  flow: 12 g/s\n  ramp_rate: 2 MPa/min",
     "11: control: give only one of 'flow', 'ramp_rate', not both 'flow' and 'ramp_rate'"),
    (DEFUEL, "  soc: 92.1 %\n", "  pressure: 5 MPa\n", "14: stop.soc_reference: only a stop on 'soc' takes a "
                                                       "reference pressure"),
    (DEFUEL, "length: 0.5 m, material", "length: 0.5 m, bends: 1, material",
     "57: flow_path.branches[1].pipes[1].bends: unknown key; allowed keys: inner_diameter, outer_diameter, length, "
     "material, outer_heat_transfer"),
    # The measured section is declared in the schema too, so a case file is checked as a whole.
    (FILL, "kind: fill\n", "kind: fill\nmeasured: {file: log.csv, tcool: cold, columns: {T3: tank 3 gas temp}}\n",
     "3: measured.tcool: 'cold' is not a number with a unit"),
    (FILL, "kind: fill\n", "kind: fill\nmeasured: {file: log.csv, columns: {}}\n",
     "3: measured.columns: has no entries; give at least 1 ('measured column: simulated column' lines)"),
]


@pytest.mark.parametrize("base, old, new, message", BAD_CASES, ids=[c[3].split(":")[1].strip() for c in BAD_CASES])
def test_bad_case_gives_one_clear_message(base, old, new, message):
    assert old in base
    text = base[: base.index(old)] if new == "#" else base.replace(old, new, 1)
    with pytest.raises(TavrinError) as error:
        loads_case(text, "case.yaml")
    assert str(error.value) == "case.yaml:" + message
    assert error.value.exit_status == 1


def test_rejected_case_writes_nothing(tmp_path, capsys):
    from tavrin import cli

    bad = tmp_path / "bad.yaml"
    bad.write_text(FILL.replace("  valve_model: 4", "  valve_model: 9"))
    out = tmp_path / "out"
    assert cli.main(["fill", str(bad), "-o", str(out)]) == 1
    assert capsys.readouterr().err == (f"tavrin: {bad}:22: station.valve_model: '9' is out of range; allowed: flow "
                                       "formula of the fittings: 1, 2, 3 or 4\n")
    assert not out.exists()


def test_missing_case_file(tmp_path):
    with pytest.raises(TavrinError, match=r"nope\.yaml: the case file does not exist"):
        from tavrin import load_case

        load_case(tmp_path / "nope.yaml")


def test_overrides_change_the_run_conditions_and_are_checked():
    case = loads_case(FILL, "case.yaml")
    changed = with_overrides(case, ambient_temperature="35 degC", initial_pressure=5.0,
                             precooling=("-33 degC", "-33 degC", "1 K"))
    assert (changed.ambient_temperature, changed.fill.initial_pressure) == (35.0, 5.0)
    assert changed.fill.sweep == [-33.0]
    assert all(t.initial_pressure is None for t in changed.tanks.values())
    assert case.ambient_temperature == 30.0 and case.tanks["Tank 7"].initial_pressure == 21.0
    with pytest.raises(TavrinError, match=r"^override: ambient_temperature: '90 degC' is out of range; allowed: "
                                          r"at least -60 degC and at most 60 degC$"):
        with_overrides(case, ambient_temperature="90 degC")


def test_sheet_is_written_in_the_engine_numbering():
    from tavrin.sheet.write import sheet_rows

    rows = sheet_rows(loads_case(FILL, "case.yaml"))
    fittings = [(r.value, r.param_id, r.component, r.element, r.values[7], r.values[8]) for r in rows[24:]
                if r.param_id in (23, 24, 27, 28)]
    assert fittings == [(1.0, 24, 1, 2, 1, 0), (1.0, 28, 2, 4, 2, 1), (0.5, 23, 3, 6, 1, 2), (0.5, 23, 5, 9, 1, 2)]
    tanks = [(r.value, r.component, r.element, r.values[8]) for r in rows[24:] if r.param_id == 100]
    assert tanks == [(3.0, 4, 7, 3), (7.0, 6, 10, 5)]
