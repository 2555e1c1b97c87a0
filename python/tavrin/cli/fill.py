"""``tavrin fill CASE.yaml`` and ``tavrin defuel CASE.yaml``: run a case, show progress, print a summary."""

from __future__ import annotations

import sys
from pathlib import Path

from tavrin.case.load import load_case
from tavrin.cli.report import add_measured_arguments, measured_from_args
from tavrin.engine import run as runner
from tavrin.errors import TavrinError


def add_arguments(parser) -> None:
    parser.add_argument("case", help="the case file (YAML)")
    parser.add_argument("-o", "--output", metavar="DIR", help="results folder (default: results/<case name>)")
    parser.add_argument("--report", action="store_true", help="write the HTML report of the results")
    parser.add_argument("--png", action="store_true", help="with --report: also write the plots as PNG files")
    add_measured_arguments(parser)  # with --report: a measured log over the simulated curves


def summary_lines(folder: Path) -> list[str]:
    try:
        from tavrin.results.layout import NO_ANSWER, UNANSWERED_NAME
        from tavrin.results.model import DefuelResults
        from tavrin.results.read import read
    except ImportError:  # the results reader is not installed: name the folder only
        return [f"results in {folder}"]

    found = read(folder)
    if isinstance(found, DefuelResults):
        series = found.series
        if len(series):
            last = series.iloc[-1]
            return [f"  {len(series)} rows to t = {last.iloc[0]:g} s", f"results in {folder}"]
        return [f"results in {folder}"]
    table = found.summary_table()
    lines = ["  Tcool [degC]  APRRoptimal [MPa/min]  bound by"]
    for _, row in table.iterrows():
        if row["bound by"] == NO_ANSWER:
            lines.append(f"  {row['Tcool [degC]']:12.1f}  {'--':>21}  {NO_ANSWER}: {row['note']}")
        else:
            lines.append(f"  {row['Tcool [degC]']:12.1f}  {row['APRRoptimal [MPa/min]']:21.3f}  {row['bound by']}")
    if found.unanswered and not found.points:
        lines.append(f"no sweep point has an answer, so there are no result files; the engine's lines are in "
                     f"{folder / UNANSWERED_NAME}")
    elif found.unanswered:
        lines.append(f"{len(found.unanswered)} of {len(table)} sweep points without an answer (listed in "
                     f"{folder / UNANSWERED_NAME})")
    return lines + [f"results in {folder}"]


def run_kind(args, kind: str) -> int:
    case = load_case(args.case)
    measured = _measured_before_run(args)
    out = Path(args.output) if args.output else runner.default_out_dir(case)
    try:
        done = runner.execute(case, out, kind)
    except KeyboardInterrupt:
        print(f"\ntavrin: interrupted; the engine was stopped and the partial results in {out} removed",
              file=sys.stderr)
        return 130
    folder = done.folder
    for line in summary_lines(folder):
        print(line)
    if args.report:
        try:
            from tavrin.report.results_page import write_report
        except ImportError as error:
            raise TavrinError(f"no report: the report module cannot be loaded ({error})") from error

        path = write_report(folder, case_file=Path(args.case), measured=measured, png=args.png)
        print(f"report: {path}")
    # 4: finished, with sweep points without an answer (the engine's own status)
    return done.exit_status


def _measured_before_run(args):
    """The measured log of the report, its file and columns checked before the engine runs."""
    measured = measured_from_args(args)
    if not args.report:
        if measured is not None:
            raise TavrinError("--measured needs --report")
        return None
    try:  # before the run, not after it: a report that cannot be written stops nothing but itself
        import matplotlib  # noqa: F401

        from tavrin.measured.case_section import measured_from_case
        from tavrin.measured.log import read_measured_log
    except ImportError as error:
        raise TavrinError(f"no report: the report module cannot be loaded ({error})") from error
    measured = measured or measured_from_case(Path(args.case))
    if measured is not None:
        read_measured_log(measured.file, measured.time, list(measured.columns))
    return measured


def run(args) -> int:
    return run_kind(args, "fill")
