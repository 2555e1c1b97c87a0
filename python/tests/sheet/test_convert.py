"""Case files <-> parameter sheets: every example round trip gives the engine the same input."""

import pytest

from conftest import EXAMPLES, ROOT
from tavrin.case import load_case, loads_case
from tavrin.case.yaml_text import case_to_yaml
from tavrin.errors import TavrinError
from tavrin.sheet.convert import convert
from tavrin.sheet.read import case_from_sheet, read_rows
from tavrin.sheet.write import sheet_rows

EXAMPLE_NAMES = sorted(p.parent.name for p in EXAMPLES.glob("*/sheet.csv"))

# The engines read only the ten numbers of each line. defueling_fast's original sheet gives its
# regulator-side line a child count of 1 although two lines branch from it; the converter writes 2.
# The defueling engine does not read child counts: test_defueling_fast_results_are_identical runs it.
CHILD_COUNT_ONLY = {"defueling_fast": {33, 34, 35}}


def numeric_differences(original, produced, name):
    assert len(original) == len(produced)
    return {o.line for o, p in zip(original, produced) if o.values != p.values} - CHILD_COUNT_ONLY.get(name, set())


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_sheet_to_case_and_back_gives_the_same_numbers(name):
    original = read_rows(EXAMPLES / name / "sheet.csv")
    case = loads_case(case_to_yaml(case_from_sheet(EXAMPLES / name / "sheet.csv")), "converted.yaml")
    assert numeric_differences(original, sheet_rows(case), name) == set()


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_bundled_case_file_gives_the_example_sheet(name):
    original = read_rows(EXAMPLES / name / "sheet.csv")
    assert numeric_differences(original, sheet_rows(load_case(EXAMPLES / name / "case.yaml")), name) == set()


def test_convert_command_both_ways(tmp_path):
    yaml_path = convert(EXAMPLES / "fueling_70mpa_2tank" / "sheet.csv", tmp_path / "case.yml")
    sheet_path = convert(yaml_path, tmp_path / "sheet.csv")
    assert [r.values for r in read_rows(sheet_path)] == [
        r.values for r in read_rows(EXAMPLES / "fueling_70mpa_2tank" / "sheet.csv")
    ]


@pytest.mark.parametrize(
    "source, target, message",
    [
        ("case.yaml", "out.txt", "convert a case file (.yaml, .yml) to a sheet (.csv) or a sheet to a case file"),
        ("bad.yaml", "out.csv", "bad.yaml:1: case: missing key 'kind' ('fill' or 'defuel')"),
        ("bad.csv", "out.yaml", "bad.csv:3: expected 10 numbers after the two text fields, found 2"),
    ],
)
def test_rejected_conversion_writes_nothing(tmp_path, source, target, message):
    (tmp_path / "bad.yaml").write_text("title: no kind\n")
    (tmp_path / "bad.csv").write_text("header\n" + "a,b,1,0,0,0,0,0,0,0,0,0\n" + "a,b,1,2\n")
    (tmp_path / "case.yaml").write_text("kind: fill\n")
    with pytest.raises(TavrinError) as error:
        convert(tmp_path / source, tmp_path / target)
    assert str(error.value).endswith(message)
    assert not (tmp_path / target).exists()


def test_sheet_with_a_parameter_the_case_cannot_hold(tmp_path):
    text = (EXAMPLES / "fueling_quick_2tank" / "sheet.csv").read_text()
    text = text.replace("Station line,length [m],2.0,5,1,1,", "Station line,length [m],2.0,26,1,1,")
    (tmp_path / "s.csv").write_text(text)
    with pytest.raises(TavrinError,
                       match=r"s\.csv:28: parameter id 26 of element 1 \(a pipe\) has no place in a case file"):
        case_from_sheet(tmp_path / "s.csv")


def test_fill_result_of_a_round_tripped_sheet_equals_the_reference(engines, tmp_path, capsys):
    """The quick example run from its case file through `tavrin fill` gives the reference files byte for byte."""
    from tavrin import cli

    pytest.importorskip("tavrin.results")
    out = tmp_path / "out"
    assert cli.main(["fill", str(EXAMPLES / "fueling_quick_2tank" / "case.yaml"), "-o", str(out)]) == 0
    reference = ROOT / "tests" / "fueling" / "reference"
    for ref in reference.iterdir():
        assert (out / ref.name).read_bytes() == ref.read_bytes(), ref.name
    printed = capsys.readouterr().out.splitlines()
    assert printed[0].split() == ["Tcool", "[degC]", "APRRoptimal", "[MPa/min]", "bound", "by"]
    assert printed[1].split()[:2] == ["-40.0", "26.505"] and printed[1].endswith("peak flow")
    assert printed[2].split()[:2] == ["-30.0", "26.685"]
    assert printed[-1] == f"results in {out}"


def test_defueling_fast_results_are_identical(engines, tmp_path):
    from tavrin.engine import run

    folder = run.run_folder(EXAMPLES / "defueling_fast" / "case.yaml", tmp_path / "out", progress=False)
    reference = ROOT / "tests" / "defueling" / "reference" / "defueling_fast.csv"
    assert (folder / "defueling_result.csv").read_bytes() == reference.read_bytes()
