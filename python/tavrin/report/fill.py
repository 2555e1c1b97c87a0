"""The fill report: the sweep overview, the figures of each precooling temperature and the summary."""

from __future__ import annotations

import numpy as np

from tavrin.report.figures import (
    HOSE_COLOUR,
    LIMIT_COLOUR,
    MAT_COLOUR,
    NOMINAL_COLOUR,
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
from tavrin.report.labels import Labels
from tavrin.report.page import column_label, esc, html_table, quantity_name
from tavrin.results.layout import LOWER_BOUND, NOT_BOUND, STARTING_RATE
from tavrin.results.model import FillResults, SweepPoint, searched, unanswered_reason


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
    return {STARTING_RATE: "start", LOWER_BOUND: "floor"}.get(point.bound_by, point.bound_by)


def point_tag(tcool: float) -> str:
    """Figure-key prefix of a sweep point: "tcool-40.0"."""
    return f"tcool{tcool:.1f}"


def _tcool_text(tcool: float) -> str:
    return f"precooling {tcool:.1f} °C"


def fill_figures(fill: FillResults, overlay_point: float | None, overlay: Overlay, png_dir, png_stem,
                 sheet_values: list[float] | None, labels: Labels | None = None) -> list[Figure]:
    figures = [_sweep_overview(fill, png_dir, png_stem)]
    soc_note = ""
    nominal = None
    if sheet_values and len(sheet_values) >= 3 and int(sheet_values[2]) in SOC_REFERENCE_MPA:
        nominal = SOC_REFERENCE_MPA[int(sheet_values[2])]
        soc_note = f" (reference: density at {nominal} MPa, 15 °C)"
    for point in fill.points:
        over = overlay if overlay_point is not None and point.tcool == overlay_point else Overlay()
        figures += _point_figures(point, over, png_dir, png_stem, soc_note, labels or Labels(), nominal)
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


def _point_figures(point: SweepPoint, overlay: Overlay, png_dir, png_stem, soc_note: str, labels: Labels,
                   nominal: float | None) -> list[Figure]:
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
    line(ax, "Hose (breakaway) press [MPa]", HOSE_COLOUR, labels.station)
    line(ax, "Receptacle press [MPa]", RECEPTACLE_COLOUR, labels.receptacle, linestyle="--")
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} gas press [MPa]", tank_colour(i), f"{labels.tank(n)} gas")
    limit = summary["Upper limit of hose pressure [MPa]"]
    note = limit_line(ax, limit, f"hose pressure limit {limit:.3f} MPa",
                      float(s["Hose (breakaway) press [MPa]"].max()))
    if nominal is not None:
        tanks_max = max(float(s[f"Vehicle tank #{n} gas press [MPa]"].max()) for n in point.tanks)
        note = (note + " " + limit_line(ax, nominal, f"nominal working pressure {nominal} MPa", tanks_max,
                                        NOMINAL_COLOUR, ":")).strip()
    finish_axes(ax, f"Pressures, {where}", "Time [s]", "Pressure [MPa]")
    add(fig, "pressures", "Pressures",
        f"Ending hose pressure {summary['Ending hose press [MPa]']:.3f} MPa against the limit {limit:.3f} MPa. "
        + note)

    # Temperatures with the wall nodes, MAT and the target: all tanks in one panel up to two tanks, one
    # panel per tank beyond (each with the delivered gas, MAT and the target), so that no legend grows long.
    target = summary["Target temp [degC]"]
    hottest = summary.get("Maximum gas temp [degC] tank", point.tanks[0])
    groups = [point.tanks] if len(point.tanks) <= 2 else [[n] for n in point.tanks]
    fig = new_figure(9.0, 5.2 if len(groups) == 1 else 1.0 + 2.6 * len(groups))
    axes = fig.subplots(len(groups), 1, sharex=True, squeeze=False)[:, 0]
    for ax, group in zip(axes, groups):
        for n in group:
            i = point.tanks.index(n)
            for suffix, label, style in WALL_NODES:
                width = 1.8 if suffix.startswith("gas") else 1.1
                line(ax, f"Vehicle tank #{n} {suffix}", tank_colour(i), f"{labels.tank(n)} {label}", linestyle=style,
                     linewidth=width)
        line(ax, "Hose (breakaway) temp [degC]", HOSE_COLOUR, f"delivered gas at the {labels.station}", linewidth=0.9)
        line(ax, "MAT [degC]", MAT_COLOUR, "MAT", linewidth=1.8, linestyle=(0, (6, 2)))
        ax.axhline(target, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2,
                   label=f"target temperature {target:.3f} °C")
        if hottest in group:
            column = f"Vehicle tank #{hottest} gas temp [degC]"
            i_max = int(s[column].to_numpy().argmax())
            ax.plot([t[i_max]], [s[column].iloc[i_max]], marker="v", color=LIMIT_COLOUR, linestyle="none",
                    label=f"hottest gas {summary['Maximum gas temp [degC]']:.3f} °C ({labels.tank(hottest)})")
        title = f"Temperatures, {where}" if len(groups) == 1 else f"{labels.tank(group[0])}, {where}"
        finish_axes(ax, title, "Time [s]" if ax is axes[-1] else "", "Temperature [°C]")
    add(fig, "temperatures", "Temperatures",
        "Gas and wall temperatures per tank (line style = node), mass-averaged temperature of the delivered gas "
        "(MAT) and the target temperature" + (", one panel per tank." if len(groups) > 1 else "."))

    # State of charge.
    fig = new_figure()
    ax = fig.subplots()
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} SOC [-]", tank_colour(i), labels.tank(n))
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


def fill_duration(point: SweepPoint) -> float:
    """s: the time of the series' last row, written at the step the fill ended."""
    return float(point.series["Time [s]"].iloc[-1])


def delivered_mass(point: SweepPoint) -> float:
    """kg: the station mass flow summed over the rows, each row's flow (the mean over the second before it)
    times the time since the row before; exact for rows one second apart, as the rows of a fill are until
    the output interval widens after long fills."""
    t = point.series["Time [s]"].to_numpy()
    flow = point.series["Mass flow [g/s]"].to_numpy()
    return float(np.sum(flow[1:] * np.diff(t))) / 1000.0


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
            value = searched(p.summary, key) if key.startswith("APRR") else p.summary[key]
            row.append(NOT_BOUND if value != value else value)  # NaN: the limit did not bind
            attr.append(f' data-key="{esc(key)}" data-tcool="{p.tcool:.1f}"')
        rows.append(row)
        attrs.append(attr)
        if f"{key} tank" in fill.points[0].summary:
            rows.append([f"{column_label(quantity_name(key))}: tank"]
                        + [f"tank #{p.summary[f'{key} tank']}" for p in fill.points])
            attrs.append([""] + [f' data-key="{esc(key)} tank" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    rows.insert(4, ["bound by"] + [p.bound_by for p in fill.points])
    attrs.insert(4, [""] + [f' data-key="bound by" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    # What the fill took and gave, beside the nominal t-final (counted at APRRoptimal from the initial to
    # the nominal end pressure).
    after = [row[0] for row in rows].index(column_label("t-final [s]")) + 1
    derived: list[list] = [["Fill duration [s]"] + [fill_duration(p) for p in fill.points],
                           ["Delivered mass [kg]"] + [delivered_mass(p) for p in fill.points]]
    rows[after:after] = derived
    attrs[after:after] = [[""] + [f' data-derived="duration" data-tcool="{p.tcool:.1f}"' for p in fill.points],
                          [""] + [f' data-derived="mass" data-tcool="{p.tcool:.1f}"' for p in fill.points]]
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
