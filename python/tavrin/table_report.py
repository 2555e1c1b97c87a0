"""The report page of a table: the table itself and heat maps of APRRoptimal and t-final.

One self-contained HTML file (``table.html``, the plots inline as SVG): for every tank system and
precooling temperature a heat map over ambient temperature (x) and initial pressure (y). Failed cells are
left blank and marked.
"""

from __future__ import annotations

import html
import io
import math
from pathlib import Path

import pandas as pd

from tavrin.sheet import write_atomic

REPORT_NAME = "table.html"
MAPS = (("APRRoptimal [MPa/min]", "APRRoptimal", "%.1f"), ("t-final [s]", "t-final", "%.0f"))


def _count(n: int, what: str) -> str:
    return f"{n} {what}{'' if n == 1 else 's'}"


def _svg(fig) -> str:
    buffer = io.StringIO()
    fig.savefig(buffer, format="svg", bbox_inches="tight")
    text = buffer.getvalue()
    return text[text.index("<svg"):]


def heat_map(rows: pd.DataFrame, column: str, title: str, fmt: str, ambient: list, pressures: list) -> str:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np

    grid = np.full((len(pressures), len(ambient)), np.nan)
    failed = np.zeros_like(grid, dtype=bool)
    for _, row in rows.iterrows():
        i, j = pressures.index(row["Pini [MPa]"]), ambient.index(row["Tamb [degC]"])
        if row["status"] == "ok":
            grid[i, j] = row[column]
        else:
            failed[i, j] = True
    fig, ax = plt.subplots(figsize=(1.2 + 1.1 * len(ambient), 1.0 + 0.6 * len(pressures)))
    image = ax.imshow(grid, origin="lower", aspect="auto", cmap="viridis")
    ax.set_xticks(range(len(ambient)), [f"{t:g}" for t in ambient])
    ax.set_yticks(range(len(pressures)), [f"{p:g}" for p in pressures])
    ax.set_xlabel("ambient temperature [degC]")
    ax.set_ylabel("initial pressure [MPa]")
    ax.set_title(title, fontsize=10)
    finite = grid[np.isfinite(grid)]
    middle = (finite.min() + finite.max()) / 2 if finite.size else 0.0
    for i in range(grid.shape[0]):
        for j in range(grid.shape[1]):
            if failed[i, j]:
                ax.text(j, i, "failed", ha="center", va="center", color="red", fontsize=8)
            elif math.isfinite(grid[i, j]):
                color = "black" if grid[i, j] > middle else "white"
                ax.text(j, i, fmt % grid[i, j], ha="center", va="center", color=color, fontsize=8)
    fig.colorbar(image, ax=ax, label=column)
    text = _svg(fig)
    plt.close(fig)
    return text


def write_table_report(matrix, table: pd.DataFrame, folder: Path) -> Path:
    ambient = sorted(set(matrix.ambient))
    pressures = sorted(set(matrix.pressures))
    title = matrix.title or f"Fueling table {matrix.source.name}"
    parts = [
        "<!DOCTYPE html>",
        '<html><head><meta charset="utf-8">',
        f"<title>{html.escape(title)}</title>",
        "<style>body{font-family:sans-serif;margin:1.5em} table{border-collapse:collapse;font-size:0.85em}"
        "td,th{border:1px solid #ccc;padding:2px 6px;text-align:right} th{background:#eee}"
        "tr.failed td{background:#fdd} .maps{display:flex;flex-wrap:wrap;gap:1em} svg{max-width:100%}</style>",
        "</head><body>",
        f"<h1>{html.escape(title)}</h1>",
        f"<p>Matrix {html.escape(matrix.source.name)}, base case {html.escape(str(matrix.base.source.name))}: "
        f"{len(matrix.cells)} cells ({_count(len(matrix.tank_systems), 'tank system')} x "
        f"{_count(len(ambient), 'ambient temperature')} x {_count(len(pressures), 'initial pressure')}).</p>",
    ]
    failed = table[table["status"] != "ok"]
    if len(failed):
        parts.append("<h2>Failed cells</h2><ul>")
        for cell, group in failed.groupby("cell", sort=False):
            parts.append(f"<li>{html.escape(str(cell))}: {html.escape(str(group['message'].iloc[0]))}</li>")
        parts.append("</ul>")
    parts.append("<h2>Heat maps</h2>")
    if len(ambient) * len(pressures) < 2:
        parts.append("<p>One ambient temperature and one initial pressure: no map to draw.</p>")
    else:
        for system in matrix.tank_systems:
            rows = table[table["tank system"] == system]
            for tcool in sorted(t for t in rows["Tcool [degC]"].dropna().unique()):
                at = rows[(rows["Tcool [degC]"] == tcool) | rows["Tcool [degC]"].isna()]
                parts.append(f"<h3>{html.escape(system)}, precooling {tcool:g} degC</h3><div class=\"maps\">")
                for column, name, fmt in MAPS:
                    parts.append(heat_map(at, column, f"{name}, {system}, Tcool {tcool:g} degC", fmt, ambient, pressures))
                parts.append("</div>")
    parts.append("<h2>Table</h2><table><tr>")
    parts += [f"<th>{html.escape(c)}</th>" for c in table.columns]
    parts.append("</tr>")
    for _, row in table.iterrows():
        cls = "" if row["status"] == "ok" else ' class="failed"'
        cells = []
        for c in table.columns:
            v = row[c]
            text = "" if isinstance(v, float) and math.isnan(v) else (f"{v:g}" if isinstance(v, float) else str(v))
            cells.append(f"<td>{html.escape(text)}</td>")
        parts.append(f"<tr{cls}>{''.join(cells)}</tr>")
    parts.append("</table></body></html>\n")
    path = folder / REPORT_NAME
    write_atomic(path, "\n".join(parts))
    return path
