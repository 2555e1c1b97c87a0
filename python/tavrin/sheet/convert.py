"""A case file converted to a parameter sheet (.yaml -> .csv) or a sheet to a case file (.csv -> .yaml)."""

from __future__ import annotations

from pathlib import Path

from tavrin.case.load import load_case, loads_case
from tavrin.case.yaml_text import case_to_yaml
from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.sheet.read import case_from_sheet
from tavrin.sheet.write import format_rows, sheet_rows

YAML_SUFFIXES = (".yaml", ".yml")


def convert(source: str | Path, target: str | Path) -> Path:
    """Convert by the extensions; nothing is written when the input is rejected."""
    source, target = Path(source), Path(target)
    a, b = source.suffix.lower(), target.suffix.lower()
    if a in YAML_SUFFIXES and b == ".csv":
        text = format_rows(sheet_rows(load_case(source)))
    elif a == ".csv" and b in YAML_SUFFIXES:
        text = case_to_yaml(case_from_sheet(source))
        loads_case(text, str(target))  # what is written must load again
    else:
        raise TavrinError(f"{source} -> {target}: convert a case file (.yaml, .yml) to a sheet (.csv) or a sheet to a "
                          "case file")
    try:
        write_atomic(target, text)
    except OSError as error:
        raise TavrinError(f"{target}: cannot be written ({error.strerror})") from error
    return target
