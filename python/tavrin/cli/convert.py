"""``tavrin convert IN OUT``: a case file to a parameter sheet (.yaml -> .csv) or back (.csv -> .yaml)."""

from __future__ import annotations


def add_arguments(parser) -> None:
    parser.add_argument("input", help="case file (.yaml/.yml) or parameter sheet (.csv)")
    parser.add_argument("output", help="parameter sheet (.csv) or case file (.yaml/.yml)")


def run(args) -> int:
    from tavrin.sheet.convert import convert

    print(convert(args.input, args.output))
    return 0
