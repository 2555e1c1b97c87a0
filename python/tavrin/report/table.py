"""The report page of a table, built on the frame of the report pages (``tavrin.report.page``): heat maps
of APRRoptimal and t-final over ambient temperature and initial pressure, the failed cells, the precooling
temperatures without an answer, and the table itself.

One self-contained HTML file (``table.html``, the figures inline as SVG, no script): for every tank system
and precooling temperature one figure with the two heat maps. A failed cell is left blank and marked, and so
is a precooling temperature without an answer.
"""

from __future__ import annotations

import math
from pathlib import Path

import numpy as np
import pandas as pd

from tavrin.version import __version__
from tavrin.files import write_atomic
from tavrin.report.figures import Figure, figure_svg, new_figure
from tavrin.report.page import esc, figure_html, html_table, page_html

REPORT_NAME = "table.html"
MAPS = (("APRRoptimal [MPa/min]", "APRRoptimal [MPa/min]", "%.1f"), ("t-final [s]", "t-final [s]", "%.0f"))


def _count(n: int, what: str) -> str:
    return f"{n} {what}{'' if n == 1 else 's'}"


def _grid(rows: pd.DataFrame, column: str, ambient: list, pressures: list):
    values = np.full((len(pressures), len(ambient)), np.nan)
    marks = np.full(values.shape, "", dtype=object)  # "failed" or "no answer" where there is no value
    for _, row in rows.iterrows():
        i, j = pressures.index(row["Pini [MPa]"]), ambient.index(row["Tamb [degC]"])
        if row["status"] == "ok":
            values[i, j] = row[column]
        else:
            marks[i, j] = row["status"]
    return values, marks


def heat_maps(rows: pd.DataFrame, system: str, tcool: float, ambient: list, pressures: list, key: str) -> Figure:
    """APRRoptimal and t-final of one tank system and precooling temperature, side by side."""
    fig = new_figure(width=4.2 + 2.2 * len(ambient), height=1.6 + 0.45 * len(pressures))
    axes = fig.subplots(1, 2)
    for ax, (column, label, fmt) in zip(axes, MAPS):
        values, marks = _grid(rows, column, ambient, pressures)
        image = ax.imshow(values, origin="lower", aspect="auto", cmap="viridis")
        ax.set_xticks(range(len(ambient)), [f"{t:g}" for t in ambient])
        ax.set_yticks(range(len(pressures)), [f"{p:g}" for p in pressures])
        ax.set_xlabel("ambient temperature [°C]")
        ax.set_ylabel("initial pressure [MPa]")
        ax.set_title(label.split(" [")[0])
        finite = values[np.isfinite(values)]
        middle = (finite.min() + finite.max()) / 2 if finite.size else 0.0
        for i in range(values.shape[0]):
            for j in range(values.shape[1]):
                if marks[i, j]:
                    ax.text(j, i, marks[i, j], ha="center", va="center", color="red" if marks[i, j] == "failed"
                            else "darkorange", fontsize="small")
                elif math.isfinite(values[i, j]):
                    ax.text(j, i, fmt % values[i, j], ha="center", va="center", fontsize="small",
                            color="black" if values[i, j] > middle else "white")
        fig.colorbar(image, ax=ax, label=label)
    title = f"{system}, precooling {tcool:g} °C"
    svg = figure_svg(fig, key, None, "")
    return Figure(key, title, svg, f"{title}: APRRoptimal and t-final by ambient temperature and initial pressure.")


_INPUTS = ("Tamb [degC]", "Pini [MPa]", "Tcool [degC]", "CHSS [L]")


def _cell_text(column: str, value):
    if isinstance(value, float) and math.isnan(value):
        return ""
    if column in _INPUTS and isinstance(value, float):
        return f"{value:g}"  # the inputs as the matrix gives them, not padded to the results' three decimals
    return value


def write_table_report(matrix, table: pd.DataFrame, folder: Path) -> Path:
    import matplotlib

    ambient = sorted(set(matrix.ambient))
    pressures = sorted(set(matrix.pressures))
    title = matrix.title or f"Fueling table: {matrix.source.name}"
    sections = []

    failed = table[table["status"] == "failed"]
    if len(failed):
        items = "".join(f"<li>{esc(cell)}: {esc(group['message'].iloc[0])}</li>"
                        for cell, group in failed.groupby("cell", sort=False))
        sections.append(("failed", "Failed cells", f"<ul>{items}</ul>"))
    unanswered = table[table["status"] == "no answer"]
    if len(unanswered):
        items = "".join(f"<li>{esc(row['cell'])}: {esc(row['message'])}</li>" for _, row in unanswered.iterrows())
        sections.append(("unanswered", "Precooling temperatures without an answer",
                         "<p>The search found no ramp rate down to its floor that meets the limit named; these "
                         "cells finished, and their other precooling temperatures have results.</p>"
                         f"<ul>{items}</ul>"))

    maps = []
    if len(ambient) * len(pressures) < 2:
        maps.append("<p>One ambient temperature and one initial pressure: no map to draw.</p>")
    else:
        with matplotlib.rc_context({"svg.hashsalt": "tavrin", "svg.fonttype": "path"}):
            for s, system in enumerate(matrix.tank_systems):
                rows = table[table["tank system"] == system]
                for t, tcool in enumerate(sorted(rows["Tcool [degC]"].dropna().unique())):
                    at = rows[(rows["Tcool [degC]"] == tcool) | rows["Tcool [degC]"].isna()]
                    maps.append(figure_html(heat_maps(at, system, tcool, ambient, pressures, f"map-{s}-{t}")))
    sections.append(("maps", "Heat maps", "".join(maps)))

    header = list(table.columns)
    body_rows, attrs = [], []
    for _, row in table.iterrows():
        body_rows.append([_cell_text(c, row[c]) for c in header])
        mark = {"ok": "", "no answer": ' style="background:#fff3d6"'}.get(row["status"], ' style="background:#fde8e8"')
        attrs.append([mark] * len(header))
    sections.append(("table", "Table", html_table(header, body_rows, attrs)))

    intro = (
        f"<p>Matrix <code>{esc(matrix.source.name)}</code>, base case <code>{esc(matrix.base.source.name)}</code>: "
        f"{len(matrix.cells)} cells ({_count(len(matrix.tank_systems), 'tank system')} x "
        f"{_count(len(ambient), 'ambient temperature')} x {_count(len(pressures), 'initial pressure')}), "
        f"{_count(len(failed['cell'].unique()), 'failed cell')}"
        + (f", {_count(len(unanswered), 'precooling temperature')} without an answer" if len(unanswered) else "")
        + f"; tavrin {__version__}. "
        f"Each cell's files are in the folder of the same name beside this page.</p>"
    )
    path = folder / REPORT_NAME
    write_atomic(path, page_html(title, intro, sections))
    return path
