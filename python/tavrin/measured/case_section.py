"""The ``measured`` section of a case file: the log to lay over the simulated curves of the report.

    measured:
      file: station_log.csv          # relative to the case file
      time: t [s]                    # optional, default the first column
      tcool: -40 degC                # optional, the sweep point of a fill
      columns:
        T_tank3: Vehicle tank #3 gas temp [degC]    # measured column: simulated column

The section is declared in the case schema (``tavrin.case.schema.measured_schema``) and checked by its
checker, here on its own, so that a report can take it from any case file.
"""

from __future__ import annotations

from pathlib import Path

from tavrin.case.rules import Checker
from tavrin.case.schema import measured_schema
from tavrin.case.yaml_source import Mapping, load_yaml
from tavrin.measured.compare import Measured


def measured_from_case(case_file: Path) -> Measured | None:
    """The ``measured`` section of a case file, checked, or None when the file has none."""
    tree = load_yaml(case_file)
    if not isinstance(tree, Mapping) or "measured" not in tree:
        return None
    section = Checker(str(case_file), {}).check(tree["measured"], measured_schema(), "measured",
                                                tree.value_line["measured"])
    path = Path(section["file"])
    if not path.is_absolute():
        path = case_file.parent / path
    return Measured(file=path, columns={str(k): str(v) for k, v in section["columns"].items()},
                    time=section.get("time"), tcool=section.get("tcool"), source=f"{case_file}:{section.line}")
