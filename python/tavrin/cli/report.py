"""``tavrin report RESULTS_DIR``: the HTML report of a results folder (and the measured-log options that
``tavrin fill`` and ``tavrin defuel`` share with it).

The report module, with matplotlib and pandas behind it, is imported only when a report is written, so the
other commands start without it.
"""

from __future__ import annotations

from pathlib import Path

from tavrin.errors import TavrinError


def add_arguments(parser) -> None:
    parser.add_argument("results_dir", metavar="RESULTS_DIR",
                        help="folder with the result files of a fill or defueling")
    parser.add_argument("-o", "--output", metavar="FILE", help="HTML file to write (default RESULTS_DIR/report.html)")
    parser.add_argument("--png", action="store_true", help="also write each figure as a PNG file beside the report")
    parser.add_argument("--case", metavar="CASE.yaml", help="case file to echo; its 'measured' section is used too")
    add_measured_arguments(parser)


def add_measured_arguments(parser) -> None:
    """--measured, --columns, --time and --tcool."""
    parser.add_argument("--measured", metavar="LOG.csv", help="measured log to lay over the simulated curves")
    parser.add_argument("--columns", metavar="MEASURED=SIMULATED", nargs="+", default=[],
                        help="pairs of a measured column and the simulated column (full name or a unique part)")
    parser.add_argument("--time", metavar="COLUMN", help="time column of the log in s (default: its first column)")
    parser.add_argument("--tcool", metavar="DEGC", type=float,
                        help="precooling temperature of the sweep point the log belongs to")


def measured_from_args(args):
    """The measured log named on the command line (a ``tavrin.measured.compare.Measured``), or None."""
    if not getattr(args, "measured", None):
        if getattr(args, "columns", None):
            raise TavrinError("--columns needs --measured LOG.csv")
        return None
    if not args.columns:
        raise TavrinError("--measured needs --columns MEASURED=SIMULATED ...")
    from tavrin.measured.columns import parse_column_pairs
    from tavrin.measured.compare import Measured

    return Measured(file=Path(args.measured), columns=parse_column_pairs(args.columns), time=args.time,
                    tcool=args.tcool, source="--columns")


def run(args) -> int:
    from tavrin.report.results_page import write_report

    path = write_report(args.results_dir, case_file=args.case, measured=measured_from_args(args), png=args.png,
                        output=args.output)
    print(path)
    return 0
