"""The ``measured`` section of a case file: the log to lay over the simulated curves of the report."""

from __future__ import annotations

import re
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.measured.compare import Measured


def measured_from_case(case_file: Path) -> Measured | None:
    """The ``measured`` section of a case file, with line numbers for its messages.

    measured:
      file: station_log.csv          # relative to the case file
      time: t [s]                    # optional, default the first column
      tcool: -40 degC                # optional, the sweep point of a fill
      columns:
        T_tank3: Vehicle tank #3 gas temp [degC]    # measured column: simulated column
    """
    import yaml

    try:
        text = case_file.read_text(encoding="utf-8")
    except OSError as error:
        raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
    try:
        root = yaml.compose(text, Loader=yaml.SafeLoader)
    except yaml.YAMLError as error:
        mark = getattr(error, "problem_mark", None)
        line = f":{mark.line + 1}" if mark else ""
        raise TavrinError(f"{case_file}{line}: not a readable YAML file ({getattr(error, 'problem', error)})") from None
    if not isinstance(root, yaml.MappingNode):
        return None
    section = next((v for k, v in root.value if k.value == "measured"), None)
    if section is None:
        return None

    def where(node) -> str:
        return f"{case_file}:{node.start_mark.line + 1}"

    if not isinstance(section, yaml.MappingNode):
        raise TavrinError(f"{where(section)}: measured: expected keys file, time, tcool and columns")
    entries = {k.value: (k, v) for k, v in section.value}
    allowed = {"file", "time", "tcool", "columns"}
    for key, (knode, _) in entries.items():
        if key not in allowed:
            raise TavrinError(f"{where(knode)}: measured: unknown key '{key}' (allowed: file, time, tcool, columns)")
    for key in ("file", "columns"):
        if key not in entries:
            raise TavrinError(f"{where(section)}: measured: the key '{key}' is missing")
    file_node = entries["file"][1]
    if not isinstance(file_node, yaml.ScalarNode) or not file_node.value:
        raise TavrinError(f"{where(file_node)}: measured.file: expected the path of a CSV log")
    columns_node = entries["columns"][1]
    if not isinstance(columns_node, yaml.MappingNode) or not columns_node.value:
        raise TavrinError(
            f"{where(columns_node)}: measured.columns: expected 'measured column: simulated column' lines"
        )
    columns = {}
    for k, v in columns_node.value:
        if not isinstance(v, yaml.ScalarNode) or not v.value:
            raise TavrinError(f"{where(k)}: measured.columns.{k.value}: expected the name of a simulated column")
        columns[str(k.value)] = str(v.value)
    time = entries["time"][1].value if "time" in entries else None
    tcool = None
    if "tcool" in entries:
        node = entries["tcool"][1]
        tcool = _parse_degc(str(node.value), where(node))
    path = Path(file_node.value)
    if not path.is_absolute():
        path = case_file.parent / path
    return Measured(file=path, columns=columns, time=time, tcool=tcool, source=where(section))


def _parse_degc(text: str, where: str) -> float:
    """A precooling temperature in degC, plain or with its unit (-40, -40 degC, 233.15 K)."""
    try:
        return float(text)
    except ValueError:
        pass
    match = re.fullmatch(r"\s*([-+]?[0-9.]+(?:[eE][-+]?\d+)?)\s*(\S.*?)\s*", text)
    try:
        import pint

        registry = pint.UnitRegistry()
        quantity = registry.Quantity(float(match.group(1)), match.group(2))
        return float(quantity.to(registry.degC).magnitude)
    except Exception:
        raise TavrinError(f"{where}: tcool: '{text}' is not a temperature (for example -40 degC)") from None
