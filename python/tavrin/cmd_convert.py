"""``tavrin convert IN OUT``: a case file to a parameter sheet (.yaml -> .csv) or back (.csv -> .yaml)."""

from __future__ import annotations

from pathlib import Path

from tavrin.errors import TavrinError

YAML_SUFFIXES = (".yaml", ".yml")


def add_arguments(parser) -> None:
    parser.add_argument("input", help="case file (.yaml/.yml) or parameter sheet (.csv)")
    parser.add_argument("output", help="parameter sheet (.csv) or case file (.yaml/.yml)")


def convert(source: str | Path, target: str | Path) -> Path:
    """Convert by the extensions; nothing is written when the input is rejected."""
    from tavrin.case import load_case, loads_case
    from tavrin.case_text import case_to_yaml
    from tavrin.sheet import case_from_sheet, format_rows, sheet_rows, write_atomic

    source, target = Path(source), Path(target)
    a, b = source.suffix.lower(), target.suffix.lower()
    if a in YAML_SUFFIXES and b == ".csv":
        text = format_rows(sheet_rows(load_case(source)))
    elif a == ".csv" and b in YAML_SUFFIXES:
        text = case_to_yaml(case_from_sheet(source))
        loads_case(text, str(target))  # what is written must load again
    else:
        raise TavrinError(f"{source} -> {target}: convert a case file (.yaml, .yml) to a sheet (.csv) or a sheet to a case file")
    try:
        write_atomic(target, text)
    except OSError as error:
        raise TavrinError(f"{target}: cannot be written ({error.strerror})") from error
    return target


def run(args) -> int:
    print(convert(args.input, args.output))
    return 0
