"""The HTML page of a replay: the station log against the simulated station, the tanks, the summary, and the
log's other columns laid over the simulated curves with their differences.

One self-contained page like the fill and defueling reports (inline SVG, no script); the comparison of
measured and simulated columns is the report's own (``tavrin.measured.compare`` and the measured-log reader), so a
difference means the same in both pages: measured minus simulated, the simulated curve interpolated
linearly at each measured time, samples outside the simulated span drawn but not compared.
"""

from __future__ import annotations

import html
import io
import math
import re
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.measured.columns import Pair, match_column, resolve_pair
from tavrin.measured.compare import compare
from tavrin.measured.log import read_measured_log

TANK_COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:purple", "tab:brown", "tab:pink", "tab:olive", "tab:cyan"]
_UNIT = re.compile(r"\[([^\]]*)\]\s*$")


def _esc(text) -> str:
    return html.escape(str(text))


def _svg(fig, key: str, png_dir: Path | None, stem: str) -> str:
    buffer = io.StringIO()
    fig.savefig(buffer, format="svg", metadata={"Date": None})
    if png_dir is not None:
        fig.savefig(png_dir / f"{stem}_{key}.png", dpi=110, metadata={"Software": None})
    svg = buffer.getvalue()
    svg = svg[svg.index("<svg"):]
    svg = re.sub(r"<metadata>.*?</metadata>\s*", "", svg, count=1, flags=re.S)
    ids = set(re.findall(r'\bid="([^"]+)"', svg))
    svg = re.sub(r'(\bid="|#)([A-Za-z_][\w.:-]*)',
                 lambda m: f"{m.group(1)}{key}-{m.group(2)}" if m.group(2) in ids else m.group(0), svg)
    return re.sub(r'<svg([^>]*?) width="[^"]*" height="[^"]*"', r"<svg\1", svg, count=1)


def _finish(ax, title: str, ylabel: str) -> None:
    ax.set_title(title)
    ax.set_xlabel("time [s]")
    ax.set_ylabel(ylabel)
    ax.grid(True, color="0.88", linewidth=0.6)
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize="small", frameon=False)


def _convert_measured(values, unit: str | None, simulated_column: str, where: str):
    """Measured values in the simulated column's unit (the report compares in that unit)."""
    if unit is None:
        return values
    from tavrin import units

    target_text = (_UNIT.search(simulated_column).group(1) if _UNIT.search(simulated_column) else "").strip()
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


def write_replay_report(res, *, case_file: Path | None = None, pairs: list[Pair] | None = None, png: bool = False,
                        output: Path | None = None) -> Path:
    """Write the page of the replay ``res`` (tavrin.results.replay.ReplayResults) and return its path."""
    import matplotlib
    import numpy as np
    from matplotlib.figure import Figure

    series = res.series
    columns = list(series.columns)
    time = series["Time [s]"].to_numpy()
    log = res.log
    tanks = [int(m.group(1)) for c in columns if (m := re.fullmatch(r"Vehicle tank #(\d+) gas temp \[degC\]", c))]
    output = Path(output) if output is not None else res.folder / "report.html"
    if output.is_dir():
        output = output / "report.html"
    png_dir = output.parent if png else None
    stem = output.stem
    figures = []

    with matplotlib.rc_context({"svg.hashsalt": "tavrin", "svg.fonttype": "path"}):
        fig = Figure(figsize=(9, 4.6))
        ax = fig.subplots()
        ax.plot(log.time, log.pressure, "o", ms=3, color="0.3", label="station log")
        ax.plot(time, series["Hose (breakaway) press [MPa]"], color="black", label="hose (simulated)")
        for i, n in enumerate(tanks):
            ax.plot(time, series[f"Vehicle tank #{n} gas press [MPa]"], color=TANK_COLOURS[i % 8],
                    label=f"tank #{n} gas")
        _finish(ax, "Pressures", "pressure [MPa]")
        fig.tight_layout()
        figures.append(("pressures", "Pressures", _svg(fig, "pressures", png_dir, stem)))

        fig = Figure(figsize=(9, 4.6))
        ax = fig.subplots()
        ax.plot(log.time, log.temperature, "o", ms=3, color="0.3", label="station log")
        ax.plot(time, series["Hose (breakaway) temp [degC]"], color="black", label="hose (simulated)")
        ax.plot(time, series["MAT [degC]"], color="goldenrod", label="MAT")
        for i, n in enumerate(tanks):
            ax.plot(time, series[f"Vehicle tank #{n} gas temp [degC]"], color=TANK_COLOURS[i % 8],
                    label=f"tank #{n} gas")
        _finish(ax, "Temperatures", "temperature [degC]")
        fig.tight_layout()
        figures.append(("temperatures", "Temperatures", _svg(fig, "temperatures", png_dir, stem)))

        fig = Figure(figsize=(9, 4.6))
        ax = fig.subplots()
        ax.plot(time, series["Mass flow [g/s]"], color="black", label="station mass flow")
        ax2 = ax.twinx()
        for i, n in enumerate(tanks):
            ax2.plot(time, series[f"Vehicle tank #{n} SOC [-]"], color=TANK_COLOURS[i % 8], ls="--",
                     label=f"tank #{n} SOC")
        ax2.set_ylabel("state of charge [%]")
        handles = ax.get_legend_handles_labels()[0] + ax2.get_legend_handles_labels()[0]
        ax.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.08, 1.0), fontsize="small", frameon=False)
        ax.set_title("Flow and state of charge")
        ax.set_xlabel("time [s]")
        ax.set_ylabel("mass flow [g/s]")
        ax.grid(True, color="0.88", linewidth=0.6)
        fig.tight_layout()
        figures.append(("flow", "Flow and state of charge", _svg(fig, "flow", png_dir, stem)))

        rows = []
        if pairs:
            pairs = [resolve_pair(p, log.header, log.source) for p in pairs]
            where = "--compare"
            simulated = [match_column(p.simulated, columns, where) for p in pairs]
            if len(set(simulated)) < len(simulated):
                raise TavrinError(f"{where}: two log columns are laid over the same simulated column")
            _, mt, values = read_measured_log(log.source, log.columns["time"], [p.measured for p in pairs])
            mt = (mt - mt[0]) if log.offset else mt
            scale = _time_scale(log)
            mt = mt * scale if scale != 1.0 else mt
            for pair, sim in zip(pairs, simulated):
                measured = _convert_measured(values[pair.measured], pair.unit, sim, f"--compare: {pair.measured}")
                d = compare(time, series[sim].to_numpy(), mt, measured)
                rows.append((pair.measured, sim, d))
                fig = Figure(figsize=(9, 5.6))
                top, bottom = fig.subplots(2, 1, sharex=True, gridspec_kw={"height_ratios": [2, 1]})
                top.plot(time, series[sim], color="black", label=f"simulated: {sim}")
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
                figures.append((key, f"{pair.measured} and {sim}", _svg(fig, key, png_dir, stem)))
        
    s = res.summary
    summary_rows = []
    for title, value in s.items():
        if isinstance(value, list):
            for v, tank in value:
                summary_rows.append((f"{title} (tank #{tank})" if tank is not None else title, v))
        else:
            summary_rows.append((title, value))

    def table(head, body) -> str:
        cells = "".join(f"<th>{_esc(h)}</th>" for h in head)
        lines = "".join("<tr>" + "".join(f"<td>{_esc(_fmt(c))}</td>" for c in r) + "</tr>" for r in body)
        return f"<table><tr>{cells}</tr>{lines}</table>"

    parts = [f"<h1>Replay report: {_esc(res.folder.name)}</h1>",
             f"<p>Station log <code>{_esc(log.source.name)}</code>: {len(log.time)} rows over {log.time[-1]:g} s "
             f"(columns {', '.join(_esc(log.columns[k]) + ' [' + _esc(log.units[k]) + ']' for k in ('time', 'p', 'T'))}"
             f"); the run ended by the {_esc(res.ended_by)}.</p>",
             "<h2>Summary</h2>", table(["Quantity", "Value"], summary_rows), "<h2>Figures</h2>"]
    for key, title, svg in figures:
        parts.append(f'<figure id="{_esc(key)}" data-title="{_esc(title)}">{svg}</figure>')
    if rows:
        parts.append("<h2>Measured and simulated</h2><p>Measured minus simulated at the measured times, the "
                     "simulated curve interpolated linearly between its rows; samples outside the simulated span "
                     "are drawn but not compared, blank cells skipped.</p>")
        parts.append(table(["Measured", "Simulated", "Largest |difference|", "at [s]", "RMS difference",
                            "samples compared", "outside the span", "blank"],
                           [(m, sim, d["max_abs"], d["at_time"], d["rms"], d["used"], d["outside"], d["empty"])
                            for m, sim, d in rows]))
    if case_file is not None:
        try:
            text = Path(case_file).read_text(encoding="utf-8")
        except OSError as error:
            raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
        parts.append(f"<h2>Case file</h2><pre>{_esc(text)}</pre>")
    page = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Replay report</title><style>"
            "body{font-family:sans-serif;max-width:1100px;margin:auto}table{border-collapse:collapse}"
            "td,th{border:1px solid #ccc;padding:2px 8px;text-align:left}figure{margin:1em 0}"
            "svg{max-width:100%;height:auto}</style></head><body>" + "\n".join(parts) + "</body></html>\n")
    try:
        output.parent.mkdir(parents=True, exist_ok=True)
        output.write_text(page, encoding="utf-8")
    except OSError as error:
        raise TavrinError(f"{output}: the report cannot be written ({error.strerror})") from None
    return output


def _time_scale(log) -> float:
    """Seconds per unit of the log's time column."""
    from tavrin import units

    return float(units.ureg.Quantity(1.0, units.parse_unit(log.units["time"])).to("second").magnitude)


def _fmt(value) -> str:
    if isinstance(value, float):
        return "-" if math.isnan(value) else f"{value:.3f}"
    return str(value)
