"""``tavrin replay CASE.yaml --station-log LOG.csv``: a measured station log through the vehicle model.

The station log is a CSV file with a header line of column names and one row per sample. Three of its
columns drive the station: the time, the station outlet pressure (absolute) and the delivered gas
temperature. ``--columns`` names them and their units, like the quantities of a case file::

    --columns 'time=t_s,p=P_station[bar],T=T_gas[degC]'

Each entry is ``KEY=COLUMN`` or ``KEY=COLUMN[UNIT]`` with KEY ``time``, ``p`` or ``T`` and UNIT a pint
unit (s, min, h; MPa, bar, kPa, psi, Pa; degC, K, degF). A key left out takes, in order, the first,
second or third column. Without [UNIT] the unit is the one in brackets at the end of the column name
("P_station [bar]"), else s, MPa and degC. The times may start anywhere; they are counted from the
first row. The log is checked and converted to the engine's log format (s, MPa, degC, time from 0);
every other column is left alone, and ``--compare`` lays any of them over the simulated curves in the
report: ``--compare 'T_tank1[degC]=tank #1 gas temp'`` (log column, optional unit, then the simulated
column by its name or a part of it that fits one column).
"""

from __future__ import annotations

import sys
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.results.replay import ReplayResults


def summary_lines(res: ReplayResults) -> list[str]:
    s = res.summary
    end, log_end = s.get("End time [s]", float("nan")), s.get("Log end [s]", float("nan"))
    if res.ended_by == "end of log":
        lines = [f"  ended at the end of the log, {end:.1f} s; the fill-end rule was not met"]
    else:
        lines = [f"  ended by the {res.ended_by} at {end:.1f} s (the log goes on to {log_end:.1f} s)"]
    for title, label, unit in (("Peak mass flow rate [g/s]", "peak mass flow", "g/s"),
                               ("Maximum gas temp [degC]", "hottest tank gas", "degC"),
                               ("MAT [degC]", "mass-averaged delivered temperature (MAT)", "degC")):
        if isinstance(s.get(title), float):
            lines.append(f"  {label}: {s[title]:.1f} {unit}")
    for value, tank in s.get("Ending SOC [-]", []):
        lines.append(f"  ending SOC{f' of tank #{tank}' if tank is not None else ''}: {value:.1f} %")
    if res.log.offset:
        lines.append(f"  the log's times are counted from its first row ({res.log.offset:g} s)")
    return lines + [f"results in {res.folder}"]


def add_arguments(parser) -> None:
    parser.add_argument("case", help="the fill case file (YAML) whose vehicle and flow path the log drives")
    parser.add_argument("--station-log", required=True, metavar="LOG.csv",
                        help="the station log: a CSV file with a header line")
    parser.add_argument("--columns", action="append", metavar="time=COL,p=COL[UNIT],T=COL[UNIT]",
                        help="the log's time, pressure and temperature columns, each with an optional pint unit "
                             "in brackets (default: the first three columns; units from the column names, else "
                             "s, MPa, degC)")
    parser.add_argument("--compare", action="append", metavar="COL[UNIT]=SIMULATED",
                        help="with --report: lay a log column over a simulated column (name or a unique part of "
                             "it); repeatable")
    parser.add_argument("-o", "--output", metavar="DIR", help="results folder (default: results/<case>/replay_<log>)")
    parser.add_argument("--report", action="store_true", help="write the HTML report of the replay")
    parser.add_argument("--png", action="store_true", help="with --report: also write the plots as PNG files")


def run(args) -> int:
    from tavrin.case.load import load_case
    from tavrin.engine.replay import default_out_dir, replay
    from tavrin.measured.columns import parse_columns, parse_compare, resolve_pair
    from tavrin.files import read_csv_rows
    from tavrin.report.replay import write_replay_report

    case = load_case(args.case)
    columns = parse_columns(args.columns)
    pairs = parse_compare(args.compare)
    if pairs and not args.report:
        raise TavrinError("--compare lays log columns over the report's curves: give --report as well")
    if pairs:
        header = [cell.strip() for cell in (read_csv_rows(Path(args.station_log), "the station log") or [[]])[0]]
        pairs = [resolve_pair(pair, header, args.station_log) for pair in pairs]
    out = Path(args.output) if args.output else default_out_dir(case, Path(args.station_log))
    try:
        res = replay(case, args.station_log, columns=columns, out_dir=out)
    except KeyboardInterrupt:
        print(f"\ntavrin: interrupted; the engine was stopped and the partial results in {out} removed",
              file=sys.stderr)
        return 130
    for line in summary_lines(res):
        print(line)
    if args.report:
        path = write_replay_report(res, case_file=Path(args.case), pairs=pairs, png=args.png)
        print(f"report: {path}")
    return 0
