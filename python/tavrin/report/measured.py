"""A measured log in the report: laid over the simulated curves, one figure per pair of columns with their
difference, and the table of the differences.
"""

from __future__ import annotations

import numpy as np

from tavrin.errors import TavrinError
from tavrin.measured.columns import match_column
from tavrin.measured.compare import Comparison, Measured, compare
from tavrin.measured.log import read_measured_log
from tavrin.report.figures import HOSE_COLOUR, Figure, Overlay, figure_svg, finish_axes, new_figure, plain_text
from tavrin.report.page import column_label, esc, html_table
from tavrin.results.read import read as read_results


def pair_figures(comparisons, overlay: Overlay, series, png_dir, png_stem, colours) -> list[Figure]:
    """One figure per measured/simulated pair: both curves, and their difference."""
    figures = []
    t = series["Time [s]"].to_numpy()
    for number, c in enumerate(comparisons, start=1):
        name, mt, mv = overlay.pairs[c.simulated]
        fig = new_figure(9.0, 5.0)
        ax, ax_diff = fig.subplots(2, 1, sharex=True, height_ratios=[2, 1])
        colour = colours.get(c.simulated, HOSE_COLOUR)
        ax.plot(t, series[c.simulated], color=colour, label=f"simulated: {c.simulated}")
        overlay.draw(ax, c.simulated, colour)
        inside = (mt >= t[0]) & (mt <= t[-1]) & ~np.isnan(mv)
        diff = mv[inside] - np.interp(mt[inside], t, series[c.simulated].to_numpy())
        ax_diff.axhline(0.0, color="0.6", linewidth=0.8)
        ax_diff.plot(mt[inside], diff, color=colour, marker="o", markersize=3, linewidth=0.8,
                     label="measured − simulated")
        ax.set_title(f"{plain_text(name)} against {column_label(c.simulated)}")
        ax.set_ylabel(column_label(c.simulated))
        ax.grid(True, color="0.88", linewidth=0.6)
        ax.legend(fontsize="small")
        finish_axes(ax_diff, "", "Time [s]", column_label(f"Difference [{c.unit}]"), outside_legend=False)
        key = f"measured-{number}"
        figures.append(Figure(key, f"Measured {name} against {c.simulated}", figure_svg(fig, key, png_dir, png_stem)))
    return figures


def measured_html(comparisons: list[Comparison], measured: Measured, span: tuple[float, float],
                  tcool: float | None) -> str:
    rows = []
    for c in comparisons:
        rows.append([c.measured, c.simulated, c.unit,
                     c.max_abs if c.used else "no sample inside",
                     f"{c.at_time:g}" if c.used else "-",
                     c.rms if c.used else "-", c.used, c.outside, c.empty])
    where = f" at precooling {tcool:.1f} °C" if tcool is not None else ""
    return (
        f"<p>Log <code>{esc(measured.file.name)}</code> compared with the simulation{where}. The simulated curve "
        "is interpolated linearly between its rows at each measured time, and the difference is measured minus "
        f"simulated. The simulation covers {span[0]:g} to {span[1]:g} s; measured samples outside that span are "
        "drawn but not compared, and blank cells are skipped (counted below).</p>"
        + html_table(["Measured", "Simulated", "Unit", "Largest |difference|", "at [s]", "RMS difference",
                      "samples compared", "outside the span", "blank"], rows, cls="measured")
    )


def measured_differences(folder, measured: Measured) -> list[Comparison]:
    """Measured minus simulated for each pair of columns of ``measured`` (see ``compare``)."""
    return measure(read_results(folder), measured)[1]


def measure(res, measured: Measured):
    """The overlay, the comparisons, the sweep point (fill) and the series the measured log belongs to."""
    overlay, comparisons, overlay_tcool = Overlay(), [], None
    if res.kind == "fill":
        if not res.points:
            raise TavrinError(f"{measured.source or measured.file}: no sweep point of the results has an answer, "
                              "so there is no simulated curve to compare the measured log with")
        if measured.tcool is None:
            if len(res.points) > 1:
                temps = ", ".join(f"{p.tcool:.1f}" for p in res.points)
                raise TavrinError(
                    f"{measured.source or measured.file}: the results hold {len(res.points)} precooling "
                    f"temperatures ({temps} degC): say which one the measured log belongs to (tcool)"
                )
            overlay_tcool = res.points[0].tcool
        else:
            fits = [p for p in res.points if abs(p.tcool - measured.tcool) < 0.05]
            if not fits:
                temps = ", ".join(f"{p.tcool:.1f}" for p in res.points)
                raise TavrinError(
                    f"{measured.source or measured.file}: tcool {measured.tcool:g} degC is not one of the "
                    f"precooling temperatures of the results ({temps} degC)"
                )
            overlay_tcool = fits[0].tcool
        series_for_measured = next(p.series for p in res.points if p.tcool == overlay_tcool)
    else:
        series_for_measured = res.series
    columns = list(series_for_measured.columns)
    where = measured.source or "--columns"
    simulated = {m: match_column(s, columns, where) for m, s in measured.columns.items()}
    _, mt, values = read_measured_log(measured.file, measured.time, list(measured.columns))
    t_sim = series_for_measured["Time [s]"].to_numpy()
    for m, sim in simulated.items():
        if sim in overlay.pairs:
            raise TavrinError(f"{where}: two measured columns are mapped to '{sim}'")
        overlay.pairs[sim] = (m, mt, values[m])
        d = compare(t_sim, series_for_measured[sim].to_numpy(), mt, values[m])
        comparisons.append(Comparison(m, sim, series_for_measured.attrs["units"][sim], **d))
    return overlay, comparisons, overlay_tcool, series_for_measured
