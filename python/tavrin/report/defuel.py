"""The defueling report: the figures of the discharge and the summary."""

from __future__ import annotations

from typing import Any

from tavrin.report.figures import (
    HOSE_COLOUR,
    LIMIT_COLOUR,
    RECEPTACLE_COLOUR,
    WALL_NODES,
    Figure,
    Overlay,
    figure_svg,
    finish_axes,
    new_figure,
    tank_colour,
)
from tavrin.report.page import column_label, esc, html_table
from tavrin.results.model import DefuelResults


def defuel_figures(defuel: DefuelResults, overlay: Overlay, png_dir, png_stem,
                   sheet_values: list[float] | None) -> list[Figure]:
    s = defuel.series
    t = s["Time [s]"].to_numpy()
    figures = []
    stop = defuel.stop_criterion
    end = defuel.end_value

    def add(fig, key, title, caption=""):
        figures.append(Figure(key, title, figure_svg(fig, key, png_dir, png_stem), caption))

    def line(ax, column, colour, label, **style):
        ax.plot(t, s[column], color=colour, label=label, **style)
        overlay.draw(ax, column, colour)

    def stop_marks(ax, code_match, columns, unit):
        """The end value as a line and the stop quantity (the maximum over the tanks) at the last row."""
        if stop is None or stop not in code_match:
            return
        ax.axhline(end, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=f"end value {end:.3f} {unit}")
        last = max(s[c].iloc[-1] for c in columns)
        ax.plot([t[-1]], [last], marker="v", color=LIMIT_COLOUR, linestyle="none", markersize=8,
                label=f"stop quantity at the end {last:.3f} {unit}")

    # Mass flow.
    fig = new_figure()
    ax = fig.subplots()
    line(ax, "Mass flow [g/s]", HOSE_COLOUR, "discharge mass flow (mean over the output interval)")
    if sheet_values and len(sheet_values) >= 22 and sheet_values[20] >= 0.001 and sheet_values[21] > 0:
        ax.axhline(sheet_values[21], color=LIMIT_COLOUR, linestyle="--", linewidth=1.2,
                   label=f"flow target {sheet_values[21]:.3f} g/s")
    finish_axes(ax, "Discharge mass flow", "Time [s]", "Mass flow [g/s]")
    add(fig, "massflow", "Discharge mass flow")

    # Pressures.
    fig = new_figure()
    ax = fig.subplots()
    line(ax, "Regulator outlet press [MPa]", HOSE_COLOUR, "regulator outlet", linewidth=2.4)
    gas_p = []
    for i, n in enumerate(defuel.tanks):
        line(ax, f"Regulator inlet press for tank {n} [MPa]", tank_colour(i), f"regulator inlet, tank {n}",
             linestyle=":", linewidth=2.0)
        column = f"Vehicle tank #{n} gas press [MPa]"
        gas_p.append(column)
        line(ax, column, tank_colour(i), f"tank #{n} gas", linewidth=1.2)
    stop_marks(ax, {0}, gas_p, "MPa")
    finish_axes(ax, "Regulator and tank pressures", "Time [s]", "Pressure [MPa]")
    add(fig, "pressures", "Regulator and tank pressures")

    # Temperatures.
    fig = new_figure(9.0, 5.2)
    ax = fig.subplots()
    gas_t = []
    for i, n in enumerate(defuel.tanks):
        for suffix, label, style in WALL_NODES:
            width = 1.8 if suffix.startswith("gas") else 1.1
            line(ax, f"Vehicle tank #{n} {suffix}", tank_colour(i), f"tank #{n} {label}", linestyle=style,
                 linewidth=width)
        gas_t.append(f"Vehicle tank #{n} gas temp [degC]")
        line(ax, f"Regulator inlet temp for tank {n} [degC]", tank_colour(i), f"regulator inlet, tank {n}",
             linestyle=(0, (1, 1, 5, 1)), linewidth=0.9, alpha=0.7)
    line(ax, "Ambient temp [degC]", RECEPTACLE_COLOUR, "ambient (= regulator outlet)", linewidth=0.9)
    stop_marks(ax, {1}, gas_t, "°C")
    finish_axes(ax, "Gas and wall temperatures", "Time [s]", "Temperature [°C]")
    add(fig, "temperatures", "Gas and wall temperatures")

    # State of charge.
    fig = new_figure()
    ax = fig.subplots()
    soc = []
    for i, n in enumerate(defuel.tanks):
        column = f"Vehicle tank #{n} SOC [-]"
        soc.append(column)
        line(ax, column, tank_colour(i), f"tank #{n}")
    stop_marks(ax, {2, 3, 4}, soc, "%")
    reference = {0: 70, 1: 70, 2: 70, 3: 50, 4: 35}.get(stop if stop is not None else -1)
    ref_text = f" (reference: density at {reference} MPa, 15 °C)" if reference else ""
    finish_axes(ax, "State of charge", "Time [s]", "SOC [%]")
    add(fig, "soc", "State of charge", "State of charge per tank" + ref_text + ".")
    return figures


def defuel_summary_html(defuel: DefuelResults, sheet_values) -> str:
    s = defuel.series
    rows: list[list[Any]] = [["Last row time [s]", float(s["Time [s]"].iloc[-1])],
                             ["Largest mass flow [g/s]", float(s["Mass flow [g/s]"].max())]]
    for n in defuel.tanks:
        gas = s[f"Vehicle tank #{n} gas temp [degC]"]
        liner = s[f"Vehicle tank #{n} liner surface temp [degC]"]
        rows.append([f"Tank #{n} lowest gas temp [degC]", float(gas.min())])
        rows.append([f"Tank #{n} lowest liner surface temp [degC]", float(liner.min())])
        rows.append([f"Tank #{n} final gas press [MPa]", float(s[f'Vehicle tank #{n} gas press [MPa]'].iloc[-1])])
        rows.append([f"Tank #{n} final SOC [%]", float(s[f'Vehicle tank #{n} SOC [-]'].iloc[-1])])
    quantity = defuel.stop_quantity  # None without a sheet
    if defuel.stop_criterion is not None and quantity is not None:
        name, unit = quantity
        columns = {0: "gas press [MPa]", 1: "gas temp [degC]"}.get(defuel.stop_criterion, "SOC [-]")
        final = max(s[f"Vehicle tank #{n} {columns}"].iloc[-1] for n in defuel.tanks)
        rows.insert(0, ["Stop quantity", f"largest tank {name} [{unit}]"])
        rows.insert(1, [f"End value [{unit}]", defuel.end_value])
        rows.insert(2, [f"Stop quantity at the last row [{unit}]", float(final)])
        text = ("The run ends when the stop quantity falls to the end value; the last row carries the output time "
                "that was due next, which can lie after the moment the run stopped.")
    else:
        text = "No parameter sheet beside the results: the stop rule is not known and is not drawn."
    if sheet_values and len(sheet_values) >= 22:
        if sheet_values[20] < 0.001:
            rows.append(["Control", f"ramp rate {sheet_values[21]:.3f} MPa/min"])
        else:
            rows.append(["Control", f"flow target {sheet_values[21]:.3f} g/s"])
    rows = [[column_label(name), value] for name, value in rows]
    return html_table(["Quantity", "Value"], rows, cls="summary") + f"<p>{esc(text)}</p>"
