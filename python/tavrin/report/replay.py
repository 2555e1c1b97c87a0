"""The HTML page of a replay: the station log against the simulated station, the tanks, the summary, and the
log's other columns laid over the simulated curves with their differences.

One self-contained page on the frame of the other reports (``tavrin.report.page``); the comparison of measured
and simulated columns is theirs too (``tavrin.measured.compare``), so a difference means the same in every
page: measured minus simulated, the simulated curve interpolated linearly at each measured time, samples
outside the simulated span drawn but not compared.
"""

from __future__ import annotations

import math
import re
from pathlib import Path

import numpy as np

from tavrin import units
from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.measured.columns import Pair, match_column, resolve_pair, split_unit
from tavrin.measured.compare import compare
from tavrin.measured.log import read_measured_log
from tavrin.report.figures import HOSE_COLOUR, MAT_COLOUR, Figure, figure_svg, finish_axes, tank_colour
from tavrin.report.page import esc, figure_html, html_table, page_html
from tavrin.results.replay import ReplayResults

_TANK_GAS_TEMP = re.compile(r"Vehicle tank #(\d+) gas temp \[degC\]")
_NOTE = ("Measured minus simulated at the measured times, the simulated curve interpolated linearly between its "
         "rows; samples outside the simulated span are drawn but not compared, blank cells skipped.")


def write_replay_report(res: ReplayResults, *, case_file: Path | None = None, pairs: list[Pair] | None = None,
                        png: bool = False, output: Path | None = None) -> Path:
    """Write the page of the replay ``res`` and return its path (default ``report.html`` in its folder)."""
    import matplotlib

    output = Path(output) if output is not None else res.folder / "report.html"
    if output.is_dir():
        output = output / "report.html"
    png_dir = output.parent if png else None
    with matplotlib.rc_context({"svg.hashsalt": "tavrin", "svg.fonttype": "path"}):
        figures = _station_figures(res, png_dir, output.stem)
        rows, measured_figures = _comparisons(res, pairs or [], png_dir, output.stem)
    log = res.log
    columns = ", ".join(esc(log.columns[k]) + " [" + esc(log.units[k]) + "]" for k in ("time", "p", "T"))
    intro = (f"<p>Station log <code>{esc(log.source.name)}</code>: {len(log.time)} rows over {log.time[-1]:g} s "
             f"(columns {columns}); the run ended by the {esc(res.ended_by)}.</p>")
    sections = [("summary", "Summary", _text_table(["Quantity", "Value"], _summary_rows(res.summary))),
                ("figures", "Figures", "".join(figure_html(f) for f in figures + measured_figures))]
    if rows:
        sections.append(("measured", "Measured and simulated", f"<p>{esc(_NOTE)}</p>" + _text_table(
            ["Measured", "Simulated", "Largest |difference|", "at [s]", "RMS difference", "samples compared",
             "outside the span", "blank"],
            [(m, sim, d["max_abs"], d["at_time"], d["rms"], d["used"], d["outside"], d["empty"])
             for m, sim, d in rows])))
    if case_file is not None:
        try:
            text = Path(case_file).read_text(encoding="utf-8")
        except OSError as error:
            raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
        sections.append(("case", "Case file", f"<pre>{esc(text)}</pre>"))
    try:
        output.parent.mkdir(parents=True, exist_ok=True)
        write_atomic(output, page_html(f"Replay report: {res.folder.name}", intro, sections))
    except OSError as error:
        raise TavrinError(f"{output}: the report cannot be written ({error.strerror})") from None
    return output


def _station_figures(res: ReplayResults, png_dir: Path | None, stem: str) -> list[Figure]:
    """The log's pressure and temperature against the simulated hose and tanks, and the flow and SOC."""
    from matplotlib.figure import Figure as MplFigure

    series, log = res.series, res.log
    time = series["Time [s]"].to_numpy()
    tanks = [int(m.group(1)) for c in series.columns if (m := _TANK_GAS_TEMP.fullmatch(c))]
    figures = []

    def add(fig, key: str, title: str) -> None:
        fig.tight_layout()
        figures.append(Figure(key, title, figure_svg(fig, key, png_dir, stem)))

    fig = MplFigure(figsize=(9, 4.6))
    ax = fig.subplots()
    ax.plot(log.time, log.pressure, "o", ms=3, color="0.3", label="station log")
    ax.plot(time, series["Hose (breakaway) press [MPa]"], color=HOSE_COLOUR, label="hose (simulated)")
    for i, n in enumerate(tanks):
        ax.plot(time, series[f"Vehicle tank #{n} gas press [MPa]"], color=tank_colour(i), label=f"tank #{n} gas")
    finish_axes(ax, "Pressures", "time [s]", "pressure [MPa]")
    add(fig, "pressures", "Pressures")

    fig = MplFigure(figsize=(9, 4.6))
    ax = fig.subplots()
    ax.plot(log.time, log.temperature, "o", ms=3, color="0.3", label="station log")
    ax.plot(time, series["Hose (breakaway) temp [degC]"], color=HOSE_COLOUR, label="hose (simulated)")
    ax.plot(time, series["MAT [degC]"], color=MAT_COLOUR, label="MAT")
    for i, n in enumerate(tanks):
        ax.plot(time, series[f"Vehicle tank #{n} gas temp [degC]"], color=tank_colour(i), label=f"tank #{n} gas")
    finish_axes(ax, "Temperatures", "time [s]", "temperature [degC]")
    add(fig, "temperatures", "Temperatures")

    fig = MplFigure(figsize=(9, 4.6))
    ax = fig.subplots()
    ax.plot(time, series["Mass flow [g/s]"], color=HOSE_COLOUR, label="station mass flow")
    ax2 = ax.twinx()
    for i, n in enumerate(tanks):
        ax2.plot(time, series[f"Vehicle tank #{n} SOC [-]"], color=tank_colour(i), ls="--", label=f"tank #{n} SOC")
    ax2.set_ylabel("state of charge [%]")
    handles = ax.get_legend_handles_labels()[0] + ax2.get_legend_handles_labels()[0]
    ax.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.08, 1.0), fontsize="small", frameon=False)
    ax.set_title("Flow and state of charge")
    ax.set_xlabel("time [s]")
    ax.set_ylabel("mass flow [g/s]")
    ax.grid(True, color="0.88", linewidth=0.6)
    add(fig, "flow", "Flow and state of charge")
    return figures


def _comparisons(res: ReplayResults, pairs: list[Pair], png_dir: Path | None, stem: str):
    """The differences of each pair (measured, simulated column, compare's numbers) and one figure per pair."""
    from matplotlib.figure import Figure as MplFigure

    if not pairs:
        return [], []
    series, log = res.series, res.log
    time = series["Time [s]"].to_numpy()
    pairs = [resolve_pair(p, log.header, log.source) for p in pairs]
    where = "--compare"
    simulated = [match_column(p.simulated, list(series.columns), where) for p in pairs]
    if len(set(simulated)) < len(simulated):
        raise TavrinError(f"{where}: two log columns are laid over the same simulated column")
    _, mt, values = read_measured_log(log.source, log.columns["time"], [p.measured for p in pairs])
    mt = (mt - mt[0]) if log.offset else mt
    scale = _time_scale(log)
    mt = mt * scale if scale != 1.0 else mt
    rows, figures = [], []
    for pair, sim in zip(pairs, simulated):
        measured = _convert_measured(values[pair.measured], pair.unit, sim, f"--compare: {pair.measured}")
        d = compare(time, series[sim].to_numpy(), mt, measured)
        rows.append((pair.measured, sim, d))
        fig = MplFigure(figsize=(9, 5.6))
        top, bottom = fig.subplots(2, 1, sharex=True, gridspec_kw={"height_ratios": [2, 1]})
        top.plot(time, series[sim], color=HOSE_COLOUR, label=f"simulated: {sim}")
        top.plot(mt, measured, "o", ms=3, color="tab:red", label=f"measured: {pair.measured}")
        top.set_ylabel(sim)
        top.grid(True, color="0.88", linewidth=0.6)
        top.legend(fontsize="small", frameon=False)
        inside = (mt >= time[0]) & (mt <= time[-1]) & ~np.isnan(measured)
        diff = measured[inside] - np.interp(mt[inside], time, series[sim].to_numpy())
        bottom.plot(mt[inside], diff, color="tab:red", label="measured − simulated")
        bottom.axhline(0.0, color="0.5", lw=0.8)
        bottom.set_xlabel("time [s]")
        bottom.set_ylabel("difference")
        bottom.grid(True, color="0.88", linewidth=0.6)
        key = f"measured-{len(rows)}"
        fig.tight_layout()
        figures.append(Figure(key, f"{pair.measured} and {sim}", figure_svg(fig, key, png_dir, stem)))
    return rows, figures


def _summary_rows(summary: dict) -> list[tuple]:
    """The summary's lines, a per-tank line once per tank."""
    rows: list[tuple] = []
    for title, value in summary.items():
        if isinstance(value, list):
            for v, tank in value:
                rows.append((f"{title} (tank #{tank})" if tank is not None else title, v))
        else:
            rows.append((title, value))
    return rows


def _text_table(head: list[str], body) -> str:
    """A table of values written as the summary file has them: three decimals, "-" for no value."""
    return html_table(head, [[_fmt(c) for c in row] for row in body])


def _convert_measured(values, unit: str | None, simulated_column: str, where: str):
    """Measured values in the simulated column's unit (the report compares in that unit)."""
    if unit is None:
        return values
    target_text = (split_unit(simulated_column)[1] or "").strip()
    target_text = {"-": "percent", "degC": "degC"}.get(target_text, target_text)
    try:
        target = units.parse_unit(target_text)
    except units.UnitProblem:
        return values  # a simulated column without a physical unit: the values are taken as they are
    try:
        source = units.parse_unit(unit)
    except units.UnitProblem:
        raise TavrinError(f"{where}: unknown unit '{unit}'") from None
    if source.dimensionality != target.dimensionality:
        raise TavrinError(f"{where}: '{unit}' does not fit the simulated column '{simulated_column}'")
    return units.ureg.Quantity(values, source).to(target).magnitude


def _time_scale(log) -> float:
    """Seconds per unit of the log's time column."""
    return float(units.ureg.Quantity(1.0, units.parse_unit(log.units["time"])).to("second").magnitude)


def _fmt(value) -> str:
    if isinstance(value, float):
        return "-" if math.isnan(value) else f"{value:.3f}"
    return str(value)
