"""``tavrin check CASE...``: check case files without running anything, every fault of a file at once."""

from __future__ import annotations

import re
from pathlib import Path

from tavrin.case import rules, schema
from tavrin.case.load import case_from_tree
from tavrin.case.yaml_source import Mapping, load_yaml
from tavrin.errors import TavrinError

_LINE = re.compile(r"^.*?:(\d+): ")


def add_arguments(parser) -> None:
    parser.add_argument("cases", nargs="+", metavar="CASE", help="case files (YAML) to check")


def faults(path: str | Path) -> list[str]:
    """Every fault of a case file, in the order of its lines; empty when the case is good.

    The keys, values, units and ranges are checked all at once; the checks across keys (the flow path,
    names of materials and tanks, pressures, tank geometry) need those to be right, and report their
    first fault after they are.
    """
    source = str(path)
    try:
        tree = load_yaml(path)
    except TavrinError as error:  # not readable, or not YAML: one message
        return [str(error)]
    if isinstance(tree, Mapping) and "kind" in tree:
        kind = rules.Checker(source, {}, collect=True)
        value = kind.check(tree["kind"], rules.Choice(values=("fill", "defuel"), aliases=schema.KIND_ALIASES),
                           "kind", tree.value_line["kind"])
        if kind.errors:
            return kind.errors
        top, named = schema.case_schema(value)
        checker = rules.Checker(source, named, collect=True)
        checker.check(tree, top, "", tree.line)
        if checker.errors:
            return sorted(checker.errors, key=_line_of)
    try:
        case_from_tree(tree, source)
    except TavrinError as error:
        return [str(error)]
    return []


def _line_of(message: str) -> int:
    match = _LINE.match(message)
    return int(match.group(1)) if match else 0


def run(args) -> int:
    bad = 0
    for path in args.cases:
        found = faults(path)
        if found:
            bad += 1
            for message in found:
                print(message)
        else:
            print(f"{path}: ok")
    if bad:
        print(f"{bad} of {len(args.cases)} case file{'s' if len(args.cases) != 1 else ''} with faults")
    return 1 if bad else 0
