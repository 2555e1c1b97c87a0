"""``tavrin validate [EXPERIMENT...] [--model NAME]... [-o DIR]``."""

from __future__ import annotations

import sys


def add_arguments(parser) -> None:
    parser.add_argument("experiments", nargs="*", metavar="EXPERIMENT",
                        help="experiments of the suite by folder name (default: all)")
    parser.add_argument("--model", action="append", metavar="NAME",
                        help="heat-transfer model to compare (repeatable; default: all); design is always shown; "
                        "NAME+every_step updates a filling tank every time step")
    parser.add_argument("-o", "--output", metavar="DIR", default="results/validation",
                        help="folder of validation.html and validation.csv (default: results/validation)")
    parser.add_argument("--suite", metavar="DIR", help="folder of the experiments (default: the installed suite)")
    parser.add_argument("--png", action="store_true", help="also write each figure as a PNG file")


def run(args) -> int:
    from tavrin.validate import validate

    page, csv_path, outcomes = validate(args.experiments or None, args.model, args.output, args.suite, args.png,
                                        stream=sys.stderr if sys.stderr.isatty() else None)
    width = max(len(o.experiment.name) for o in outcomes)
    print(f"  {'experiment':<{width}}  {'model':<20} {'peak [K]':>9} {'end [K]':>9} {'RMS [K]':>8}")
    for o in outcomes:
        d = o.deviation
        print(f"  {o.experiment.name:<{width}}  {o.model:<20} {d.peak:>+9.2f} {d.end:>+9.2f} {d.rms:>8.2f}")
    print(f"page {page}")
    print(f"table {csv_path}")
    return 0
