"""The fill report: the sweep overview, the figures of each precooling temperature and the summary."""

from __future__ import annotations

import numpy as np

from tavrin.report.figures import (
    HOSE_COLOUR,
    LIMIT_COLOUR,
    MAT_COLOUR,
    RECEPTACLE_COLOUR,
    WALL_NODES,
    Figure,
    Overlay,
    figure_svg,
    finish_axes,
    limit_line,
    new_figure,
    tank_colour,
)
from tavrin.report.page import column_label, esc, html_table, quantity_name
from tavrin.results.model import FillResults, SweepPoint, unanswered_reason


# Overview markers by what set APRRoptimal: the three limits, and the two ends of the temperature search
# (its starting ramp rate kept because the gas stayed cooler than the target, or its lower bound).
BOUND_STYLE = {
    "target temperature": ("o", "crimson", "bound by target temperature"),
    "peak flow": ("s", "teal", "bound by peak flow"),
    "hose pressure": ("^", "darkviolet", "bound by hose pressure"),
    "start": ("D", "slategray", "starting ramp rate (target temperature not reached)"),
    "floor": ("v", "black", "lower bound of the search (target temperature exceeded)"),
}


SOC_REFERENCE_MPA = {0: 70, 2: 70, 3: 50, 4: 35}  # fill: soc_reference_mode -> nominal working pressure


def _bound_kind(point: SweepPoint) -> str:
    if point.note.startswith("target temperature not reached"):
        return "start"
    if point.note.startswith("target temperature exceeded"):
        return "floor"
    return point.bound_by


def point_tag(tcool: float) -> str:
    """Figure-key prefix of a sweep point: "tcool-40.0"."""
    return f"tcool{tcool:.1f}"


def _tcool_text(tcool: float) -> str:
    return f"precooling {tcool:.1f} °C"


def fill_figures(fill: FillResults, overlay_point: float | None, overlay: Overlay, png_dir, png_stem,
                 sheet_values: list[float] | None) -> list[Figure]:
    figures = [_sweep_overview(fill, png_dir, png_stem)]
    soc_note = ""
    if sheet_values and len(sheet_values) >= 3 and int(sheet_values[2]) in SOC_REFERENCE_MPA:
        soc_note = f" (reference: density at {SOC_REFERENCE_MPA[int(sheet_values[2])]} MPa, 15 °C)"
    for point in fill.points:
        over = overlay if overlay_point is not None and point.tcool == overlay_point else Overlay()
        figures += _point_figures(point, over, png_dir, png_stem, soc_note)
    return figures


def _sweep_overview(fill: FillResults, png_dir, png_stem) -> Figure:
    fig = new_figure(9.0, 4.0)
    ax_rate, ax_time = fig.subplots(1, 2)
    tcool = [p.tcool for p in fill.points]
    ax_rate.plot(tcool, [p.summary["APRRoptimal [MPa/min]"] for p in fill.points], color="0.6", linewidth=1,
                 zorder=1)
    ax_time.plot(tcool, [p.summary["t-final [s]"] for p in fill.points], color="0.6", linewidth=1, zorder=1)
    ax_rate.scatter(tcool, [p.summary["APRRstandard [MPa/min]"] for p in fill.points], marker="x", color="0.45",
                    s=40, zorder=2, label="APRRstandard (temperature search)")
    for bound, (marker, colour, label) in BOUND_STYLE.items():
        points = [p for p in fill.points if _bound_kind(p) == bound]
        if not points:
            continue
        x = [p.tcool for p in points]
        ax_rate.scatter(x, [p.summary["APRRoptimal [MPa/min]"] for p in points], marker=marker, color=colour,
                        s=50, zorder=2, label=label)
        ax_time.scatter(x, [p.summary["t-final [s]"] for p in points], marker=marker, color=colour, s=50,
                        zorder=2, label=label)
    # Fixing the lower limit freezes the upper one, so only after every series is drawn (APRRstandard
    # can lie far above APRRoptimal).
    ax_rate.set_ylim(bottom=0)
    for ax in (ax_rate, ax_time):
        if len(tcool) == 1:
            ax.set_xlim(tcool[0] - 5, tcool[0] + 5)
    finish_axes(ax_rate, "APRRoptimal per precooling temperature", "Precooling temperature [°C]",
                "Ramp rate [MPa/min]", outside_legend=False)
    finish_axes(ax_time, "Nominal fill time per precooling temperature", "Precooling temperature [°C]",
                "t-final [s]", outside_legend=False)
    fig.suptitle("Sweep overview")
    return Figure("overview", "Sweep overview", figure_svg(fig, "overview", png_dir, png_stem),
                  "APRRoptimal and the nominal fill time t-final at each precooling temperature; the marker says "
                  "which limit bound the ramp rate (APRRstandard, the ramp rate of the temperature search, for "
                  "comparison).")


def _point_figures(point: SweepPoint, overlay: Overlay, png_dir, png_stem, soc_note: str) -> list[Figure]:
    s = point.series
    t = s["Time [s]"].to_numpy()
    summary = point.summary
    tag = point_tag(point.tcool)
    where = _tcool_text(point.tcool)
    figures = []

    def add(fig, name, title, caption=""):
        key = f"{tag}-{name}"
        figures.append(Figure(key, f"{title}, {where}", figure_svg(fig, key, png_dir, png_stem), caption))

    def line(ax, column, colour, label, **style):
        ax.plot(t, s[column], color=colour, label=label, **style)
        overlay.draw(ax, column, colour)

    # Pressures.
    fig = new_figure()
    ax = fig.subplots()
    line(ax, "Hose (breakaway) press [MPa]", HOSE_COLOUR, "hose (breakaway)")
    line(ax, "Receptacle press [MPa]", RECEPTACLE_COLOUR, "receptacle", linestyle="--")
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} gas press [MPa]", tank_colour(i), f"tank #{n} gas")
    limit = summary["Upper limit of hose pressure [MPa]"]
    note = limit_line(ax, limit, f"hose pressure limit {limit:.3f} MPa",
                      float(s["Hose (breakaway) press [MPa]"].max()))
    finish_axes(ax, f"Pressures, {where}", "Time [s]", "Pressure [MPa]")
    add(fig, "pressures", "Pressures",
        f"Ending hose pressure {summary['Ending hose press [MPa]']:.3f} MPa against the limit {limit:.3f} MPa. "
        + note)

    # Temperatures with the wall nodes, MAT and the target.
    fig = new_figure(9.0, 5.2)
    ax = fig.subplots()
    for i, n in enumerate(point.tanks):
        for suffix, label, style in WALL_NODES:
            width = 1.8 if suffix.startswith("gas") else 1.1
            line(ax, f"Vehicle tank #{n} {suffix}", tank_colour(i), f"tank #{n} {label}", linestyle=style,
                 linewidth=width)
    line(ax, "Hose (breakaway) temp [degC]", HOSE_COLOUR, "delivered gas (hose)", linewidth=0.9)
    line(ax, "MAT [degC]", MAT_COLOUR, "MAT", linewidth=1.8)
    target = summary["Target temp [degC]"]
    ax.axhline(target, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=f"target temperature {target:.3f} °C")
    hottest = summary.get("Maximum gas temp [degC] tank", point.tanks[0])
    column = f"Vehicle tank #{hottest} gas temp [degC]"
    i_max = int(s[column].to_numpy().argmax())
    ax.plot([t[i_max]], [s[column].iloc[i_max]], marker="v", color=LIMIT_COLOUR, linestyle="none",
            label=f"hottest gas {summary['Maximum gas temp [degC]']:.3f} °C (tank #{hottest})")
    finish_axes(ax, f"Temperatures, {where}", "Time [s]", "Temperature [°C]")
    add(fig, "temperatures", "Temperatures",
        "Gas and wall temperatures per tank (line style = node), mass-averaged temperature of the delivered gas "
        "(MAT) and the target temperature.")

    # State of charge.
    fig = new_figure()
    ax = fig.subplots()
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} SOC [-]", tank_colour(i), f"tank #{n}")
    target_soc = summary["Target SOC [-]"]
    ax.axhline(target_soc, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=f"target SOC {target_soc:.3f} %")
    finish_axes(ax, f"State of charge, {where}", "Time [s]", "SOC [%]")
    add(fig, "soc", "State of charge", "State of charge per tank" + soc_note + ".")

    # Station mass flow against the allowable peak flow.
    fig = new_figure()
    ax = fig.subplots()
    line(ax, "Mass flow [g/s]", HOSE_COLOUR, "station mass flow (one-second mean)")
    allowed = summary["Allowable peak mass flow rate [g/s]"]
    note = limit_line(ax, allowed, f"allowable peak flow {allowed:.3f} g/s", float(s["Mass flow [g/s]"].max()))
    i_peak = int(s["Mass flow [g/s]"].to_numpy().argmax())
    ax.plot([t[i_peak]], [s["Mass flow [g/s]"].iloc[i_peak]], marker="v", color=LIMIT_COLOUR, linestyle="none",
            label=f"peak {summary['Peak mass flow rate [g/s]']:.3f} g/s")
    finish_axes(ax, f"Station mass flow, {where}", "Time [s]", "Mass flow [g/s]")
    add(fig, "massflow", "Station mass flow",
        f"Peak mass flow {summary['Peak mass flow rate [g/s]']:.3f} g/s against the allowable "
        f"{allowed:.3f} g/s. " + note)

    # Ramp rate: the one the search chose, the stages' results and the hose pressure's own rise.
    fig = new_figure()
    ax = fig.subplots()
    line(ax, "APRR[MPa/min]", HOSE_COLOUR, f"ramp rate of the fill (APRRoptimal "
         f"{summary['APRRoptimal [MPa/min]']:.3f} MPa/min)", linewidth=3.0, alpha=0.35)
    p = s["Hose (breakaway) press [MPa]"].to_numpy()
    if len(t) > 1:
        rise = 60.0 * np.diff(p) / np.diff(t)
        ax.step(t[1:], rise, where="pre", color=HOSE_COLOUR, linewidth=1.0, linestyle="--",
                label="hose pressure rise between rows")
    for name, style in (("APRRstandard", ":"), ("APRRmfr", "--"), ("APRRhosepress", "-.")):
        value = summary[f"{name} [MPa/min]"]
        if value > 0:
            ax.axhline(value, color=LIMIT_COLOUR, linestyle=style, linewidth=1.0, label=f"{name} {value:.3f} MPa/min")
    ax.set_ylim(bottom=0)
    finish_axes(ax, f"Ramp rate, {where}", "Time [s]", "Ramp rate [MPa/min]")
    add(fig, "ramprate", "Ramp rate",
        f"The fill ran at APRRoptimal, bound by {point.bound_by}; stages not searched are not drawn.")
    return figures


# Summary lines shown in the summary table, in this order.
_SUMMARY_ROWS = [
    "APRRstandard [MPa/min]",
    "APRRmfr [MPa/min]",
    "APRRhosepress [MPa/min]",
    "APRRoptimal [MPa/min]",
    "t-final [s]",
    "Peak mass flow rate [g/s]",
    "Allowable peak mass flow rate [g/s]",
    "Ending hose press [MPa]",
    "Upper limit of hose pressure [MPa]",
    "Maximum gas press [MPa]",
    "Maximum gas temp [degC]",
    "Target temp [degC]",
    "Maximum SOC [-]",
    "Target SOC [-]",
    "MAT [degC]",
    "Maximum inejctor velocity [m/s]",
    "Ending inejctor velocity [m/s]",
    "Time-average inejctor velocity [m/s]",
]


def unanswered_html(fill: FillResults) -> str:
    """The sweep points without an answer, with the engine's reason."""
    if not fill.unanswered:
        return ""
    items = "".join(f'<li data-tcool="{t:.1f}">Tcool {t:.1f} °C: no answer: {esc(unanswered_reason(m))}</li>'
                    for t, m in fill.unanswered)
    lead = ("No sweep point has an answer" if not fill.points else "Sweep points without an answer")
    return (f'<h3 id="unanswered">{lead}</h3><p>The search found no ramp rate down to its floor that meets the '
            f"limit named, so these points have no result files.</p><ul>{items}</ul>")


def fill_summary_html(fill: FillResults) -> str:
    if not fill.points:
        return unanswered_html(fill)
    header = ["Quantity"] + [f"Tcool {p.tcool:.1f} °C" for p in fill.points]
    rows, attrs = [], []
    for key in _SUMMARY_ROWS:
        row, attr = [column_label(key)], [""]
        for p in fill.points:
            row.append(p.summary[key])
            attr.append(f' data-key="{esc(key)}" data-tcool="{p.tcool:.1f}"')
        rows.append(row)
        attrs.append(attr)
        if f"{key} tank" in fill.points[0].summary:
            rows.append([f"{column_label(quantity_name(key))}: tank"]
                        + [f"tank #{p.summary[f'{key} tank']}" for p in fill.points])
            attrs.append([""] + [f' data-key="{esc(key)} tank" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    rows.insert(4, ["bound by"] + [p.bound_by for p in fill.points])
    attrs.insert(4, [""] + [f' data-key="bound by" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    table = html_table(header, rows, attrs, cls="summary")
    # Where the peaks happened in time (from the series rows, so to the row interval).
    peak_rows = []
    for p in fill.points:
        s = p.series
        t = s["Time [s]"]
        flow_at = float(t.iloc[int(s["Mass flow [g/s]"].to_numpy().argmax())])
        hottest = p.summary.get("Maximum gas temp [degC] tank", p.tanks[0])
        temp_at = float(t.iloc[int(s[f"Vehicle tank #{hottest} gas temp [degC]"].to_numpy().argmax())])
        hose_ok = p.summary["Ending hose press [MPa]"] <= p.summary["Upper limit of hose pressure [MPa]"]
        flow_ok = p.summary["Peak mass flow rate [g/s]"] <= p.summary["Allowable peak mass flow rate [g/s]"]
        peak_rows.append([f"{p.tcool:.1f}", f"{flow_at:g}", f"{temp_at:g} (tank #{hottest})",
                          "within" if flow_ok else "ABOVE", "within" if hose_ok else "ABOVE"])
    notes = "".join(f'<p class="note">Tcool {p.tcool:.1f} °C: {esc(p.note)}</p>' for p in fill.points if p.note)
    return (
        table + notes + unanswered_html(fill)
        + "<h3>Where the peaks occurred</h3>"
        + "<p>Times are those of the series row that holds the largest value (rows are written every output "
          "interval, so a peak between rows is shown at the nearest row).</p>"
        + html_table(["Tcool [°C]", "peak mass flow at [s]", "hottest gas at [s]", "peak flow vs allowable",
                      "ending hose press vs limit"], peak_rows)
    )
