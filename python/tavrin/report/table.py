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
from tavrin.report.page import esc, figure_html, page_html
from tavrin.results.layout import LOWER_BOUND, NOT_BOUND, STARTING_RATE, TARGET
from tavrin.table.cells import NOT_BOUND_COLUMNS

REPORT_NAME = "table.html"
MAPS = (("APRRoptimal [MPa/min]", "APRRoptimal [MPa/min]", "%.1f"), ("t-final [s]", "t-final [s]", "%.0f"))


def _count(n: int, what: str) -> str:
    return f"{n} {what}{'' if n == 1 else 's'}"


# What bound each cell, as the heat maps write it under the value (spelled out in the caption).
BOUND_SHORT = {
    TARGET: "temp",
    "peak flow": "flow",
    "hose pressure": "hose",
    STARTING_RATE: "start",
    LOWER_BOUND: "floor",
}
BOUND_LEGEND = ("Under each value, what bound APRRoptimal: temp = target temperature, flow = peak flow, "
                "hose = hose pressure, start = starting ramp rate (target not reached), floor = lower bound of "
                "the search (target exceeded).")


def _grid(rows: pd.DataFrame, column: str, ambient: list, pressures: list):
    values = np.full((len(pressures), len(ambient)), np.nan)
    marks = np.full(values.shape, "", dtype=object)  # "failed" or "no answer" where there is no value
    bound = np.full(values.shape, "", dtype=object)
    cells = np.full(values.shape, "", dtype=object)
    for _, row in rows.iterrows():
        i, j = pressures.index(row["Pini [MPa]"]), ambient.index(row["Tamb [degC]"])
        cells[i, j] = row["cell"]
        if row["status"] == "ok":
            values[i, j] = row[column]
            bound[i, j] = BOUND_SHORT.get(row["bound by"], str(row["bound by"]))
        else:
            marks[i, j] = row["status"]
    return values, marks, bound, cells


def heat_maps(rows: pd.DataFrame, system: str, tcool: float, ambient: list, pressures: list, key: str,
              reports: dict[str, str] | None = None) -> Figure:
    """APRRoptimal and t-final of one tank system and precooling temperature, side by side."""
    fig = new_figure(width=4.2 + 2.2 * len(ambient), height=1.6 + 0.45 * len(pressures))
    axes = fig.subplots(1, 2)
    for ax, (column, label, fmt) in zip(axes, MAPS):
        values, marks, bound, cells = _grid(rows, column, ambient, pressures)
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
                    text = ax.text(j, i, f"{fmt % values[i, j]}\n{bound[i, j]}", ha="center", va="center",
                                   fontsize="small", color="black" if values[i, j] > middle else "white")
                    if reports and cells[i, j] in reports:
                        text.set_url(reports[cells[i, j]])  # the SVG text links to the cell's report
        fig.colorbar(image, ax=ax, label=label)
    title = f"{system}, precooling {tcool:g} °C"
    svg = figure_svg(fig, key, None, "")
    return Figure(key, title, svg,
                  f"{title}: APRRoptimal and t-final by ambient temperature and initial pressure. " + BOUND_LEGEND)


_INPUTS = ("Tamb [degC]", "Pini [MPa]", "Tcool [degC]", "CHSS [L]")


def _cell_text(column: str, value, status: str = "ok"):
    if isinstance(value, float) and math.isnan(value):
        return NOT_BOUND if status == "ok" and column in NOT_BOUND_COLUMNS else ""
    if column in _INPUTS and isinstance(value, float):
        return f"{value:g}"  # the inputs as the matrix gives them, not padded to the results' three decimals
    return value


CELL_REPORT = "report.html"
TABLE_STYLE = """
.scroll { max-width: 100%; max-height: 80vh; overflow: auto; border: 1px solid #ccc; }
.scroll table { margin: 0; font-size: 0.85em; white-space: nowrap; }
.scroll th { position: sticky; top: 0; background: #f3f3f3; }
"""


def cell_reports(table: pd.DataFrame, folder: Path) -> dict[str, str]:
    """The report page of every cell with results, written where it is missing or older than the cell's
    results; cell name -> its link from the table page."""
    from tavrin.errors import TavrinError
    from tavrin.report.results_page import write_report
    from tavrin.table.cells import HASH_NAME

    links = {}
    for cell in dict.fromkeys(table.loc[table["status"] != "failed", "cell"]):
        cell_folder = folder / cell
        page, done = cell_folder / CELL_REPORT, cell_folder / HASH_NAME
        if not done.is_file():
            continue
        try:
            if not page.is_file() or page.stat().st_mtime < done.stat().st_mtime:
                write_report(cell_folder, output=page)
        except TavrinError:
            continue  # a cell whose results do not read has no page to link to
        links[cell] = f"{cell}/{CELL_REPORT}"
    return links


def _table_html(table: pd.DataFrame, reports: dict[str, str]) -> str:
    """The table in a box of its own that scrolls, so that the page keeps its width; each cell's name links
    to its report."""
    header = list(table.columns)
    out = ['<div class="scroll"><table>', "<tr>" + "".join(f"<th>{esc(h)}</th>" for h in header) + "</tr>"]
    for _, row in table.iterrows():
        style = {"ok": "", "no answer": ' style="background:#fff3d6"'}.get(row["status"], ' style="background:#fde8e8"')
        cells = []
        for c in header:
            value = _cell_text(c, row[c], row["status"])
            numeric = isinstance(value, float)
            text = f"{value:.3f}" if numeric else esc(value)
            if c == "cell" and row["cell"] in reports:
                text = f'<a href="{esc(reports[row["cell"]])}">{text}</a>'
            cells.append(f'<td{" class=num" if numeric else ""}>{text}</td>')
        out.append(f"<tr{style}>" + "".join(cells) + "</tr>")
    out.append("</table></div>")
    return "\n".join(out)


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

    reports = cell_reports(table, folder)
    maps = []
    if len(ambient) * len(pressures) < 2:
        maps.append("<p>One ambient temperature and one initial pressure: no map to draw.</p>")
    else:
        with matplotlib.rc_context({"svg.hashsalt": "tavrin", "svg.fonttype": "path"}):
            for s, system in enumerate(matrix.tank_systems):
                rows = table[table["tank system"] == system]
                for t, tcool in enumerate(sorted(rows["Tcool [degC]"].dropna().unique())):
                    at = rows[(rows["Tcool [degC]"] == tcool) | rows["Tcool [degC]"].isna()]
                    maps.append(figure_html(heat_maps(at, system, tcool, ambient, pressures, f"map-{s}-{t}",
                                                      reports)))
    sections.append(("maps", "Heat maps", "".join(maps)))

    sections.append(("table", "Table", _table_html(table, reports)))

    intro = (
        f"<p>Matrix <code>{esc(matrix.source.name)}</code>, base case <code>{esc(matrix.base.source.name)}</code>: "
        f"{len(matrix.cells)} cells ({_count(len(matrix.tank_systems), 'tank system')} x "
        f"{_count(len(ambient), 'ambient temperature')} x {_count(len(pressures), 'initial pressure')}), "
        f"{_count(len(failed['cell'].unique()), 'failed cell')}"
        + (f", {_count(len(unanswered), 'precooling temperature')} without an answer" if len(unanswered) else "")
        + f"; tavrin {__version__}. "
        f"Each cell's files and its report are in the folder of the same name beside this page; a cell's name in "
        f"the table and its value in a heat map link to its report.</p>"
    )
    path = folder / REPORT_NAME
    write_atomic(path, page_html(title, intro, sections, style=TABLE_STYLE))
    return path
