"""The validation page: one self-contained HTML file in the style of the reports (tavrin.report).

Per experiment the measured gas temperature (with the thermocouples' band where the experiment gives
one) and the simulated curve of every heat-transfer model, the deviations, and the set-up; one summary
table with a row per experiment and a column per model.
"""

from __future__ import annotations

import os
from pathlib import Path

import numpy as np

from tavrin import __version__
from tavrin.report.figures import Figure, new_figure, figure_svg, finish_axes
from tavrin.report.page import STYLE, esc, figure_html

# Goal of the accuracy mode, K: fills at the peak and the end, discharges against the thermocouple mean.
GOAL = {"fill": 3.0, "defuel": 5.0}
MODEL_COLOURS = ["black", "tab:red", "tab:blue", "tab:green", "tab:purple", "tab:orange", "tab:brown", "tab:cyan"]

_EXTRA_STYLE = """
td.over { background: #fde8e8; }
details { margin: 0.5em 0; }
"""


def _colour(models: list[str], model: str) -> str:
    return MODEL_COLOURS[models.index(model) % len(MODEL_COLOURS)]


def _gas_figure(exp, outcomes, models, png_dir, stem) -> Figure:
    fig = new_figure(9.0, 4.6)
    ax = fig.add_subplot()
    m = exp.measured
    t = m[exp.time_column].to_numpy(float)
    if len(exp.band_columns) == 2:
        lo = m[[exp.time_column, exp.band_columns[0]]].dropna().to_numpy(float)
        hi = m[[exp.time_column, exp.band_columns[1]]].dropna().to_numpy(float)
        if len(lo) and len(hi):
            ax.plot(lo[:, 0], lo[:, 1], color="0.55", linestyle=":", linewidth=1.0,
                    label="measured: lowest thermocouple")
            ax.plot(hi[:, 0], hi[:, 1], color="0.55", linestyle="--", linewidth=1.0,
                    label="measured: highest thermocouple")
    gas = m[[exp.time_column, exp.gas_column]].dropna().to_numpy(float)
    ax.plot(gas[:, 0], gas[:, 1], linestyle="none", marker="o", markersize=4, markerfacecolor="none", color="black",
            label="measured: gas mean")
    for o in outcomes:
        ax.plot(o.simulation.time, o.simulation.gas, color=_colour(models, o.model),
                linewidth=2.0 if o.model in ("design", "accuracy") else 1.1, label=f"simulated: {o.model}")
    if exp.compare_until is not None:
        ax.axvline(exp.compare_until, color="0.4", linewidth=0.8)
    ax.set_xlim(0.0, max(float(np.nanmax(t)), max(o.simulation.time[-1] for o in outcomes)))
    finish_axes(ax, f"{exp.title}: gas temperature", "Time [s]", "Gas temperature [°C]")
    key = f"{exp.name}-gas"
    caption = ("Markers: the measured gas mean; grey: the lowest and highest thermocouples. Lines: the single "
               "well-mixed gas zone of each heat-transfer model.")
    if exp.compare_until is not None:
        caption += f" Compared up to {exp.compare_until:g} s (vertical line)."
    return Figure(key, f"{exp.title}: gas temperature", figure_svg(fig, key, png_dir, f"{stem}_{exp.name}"), caption)


def _pressure_figure(exp, outcomes, png_dir, stem) -> Figure | None:
    fills = [o for o in outcomes if o.simulation.target is not None]
    if not fills:
        return None
    fig = new_figure(9.0, 3.4)
    ax = fig.add_subplot()
    times, target = fills[0].simulation.target
    ax.plot(times, target, linestyle="none", marker=".", color="black", label="tank pressure followed")
    first = fills[0]
    ax.plot(first.simulation.time, first.simulation.pressure, color="tab:red", label=f"simulated: {first.model}")
    finish_axes(ax, f"{exp.title}: tank pressure", "Time [s]", "Tank pressure [MPa]")
    key = f"{exp.name}-pressure"
    worst = max(o.simulation.follow_error for o in fills)
    runs = ", ".join(f"{o.model} {o.simulation.runs}" for o in fills)
    caption = (f"The station log is corrected until the simulated tank pressure follows this one: largest "
               f"difference over the fill {worst * 1000:.0f} kPa over all models (engine runs per model: {runs}).")
    return Figure(key, f"{exp.title}: tank pressure", figure_svg(fig, key, png_dir, f"{stem}_{exp.name}"), caption)


def _cell(value: float, goal: float | None) -> str:
    over = goal is not None and abs(value) > goal
    return f'<td class="num{" over" if over else ""}">{value:+.2f}</td>'


def _breakable(name: str) -> str:
    """A model name that may wrap after '_' and '+', so seven columns fit the page's width."""
    return esc(name).replace("_", "_<wbr>").replace("+", "+<wbr>")


def _summary(experiments, table, models) -> str:
    rows = ["<table class=\"validation\">", "<tr><th>experiment</th><th></th>"
            + "".join(f"<th>{_breakable(m)}</th>" for m in models) + "</tr>"]
    for exp in experiments:
        cells = []
        goal = GOAL[exp.kind]
        for model in models:
            o = table.get((exp.name, model))
            if o is None:
                cells.append("<td></td>")
                continue
            d = o.deviation
            over = abs(d.peak) > goal or abs(d.end) > goal
            cells.append(f'<td class="num{" over" if over else ""}" data-experiment="{esc(exp.name)}" '
                         f'data-model="{esc(model)}">{d.peak:+.2f}<br>{d.end:+.2f}<br>{d.rms:.2f}</td>')
        rows.append(f'<tr><td><a href="#{esc(exp.name)}">{esc(exp.name)}</a></td><td>peak<br>end<br>RMS</td>'
                    + "".join(cells) + "</tr>")
    rows.append("</table>")
    return "\n".join(rows)


def _experiment_table(exp, outcomes) -> str:
    goal = GOAL[exp.kind]
    head = ("<table><tr><th>model</th><th>peak [K]</th><th>end [K]</th><th>RMS [K]</th>"
            "<th>engine runs</th></tr>")
    rows = [head]
    for o in outcomes:
        d = o.deviation
        rows.append(f"<tr><td>{esc(o.model)}</td>{_cell(d.peak, goal)}{_cell(d.end, goal)}"
                    f'<td class="num">{d.rms:.2f}</td><td class="num">{o.simulation.runs}</td></tr>')
    rows.append("</table>")
    d = outcomes[0].deviation
    where = (f"<p>Peak: the measured {'lowest' if exp.kind == 'defuel' else 'highest'} gas mean, at {d.peak_time:g} s; "
             f"end: the last compared point, at {d.end_time:g} s. Simulated minus measured.</p>")
    return where + "\n".join(rows)


def _inputs(exp) -> str:
    parts = []
    for name in ("validation.yaml", exp.case_file.name):
        text = (exp.folder / name).read_text(encoding="utf-8")
        parts.append(f"<details><summary><code>{esc(name)}</code></summary><pre>{esc(text)}</pre></details>")
    return "".join(parts)


def write_page(outcomes, experiments, models, output: Path, notes_html: str = "", png: bool = False) -> Path:
    """The page of ``outcomes`` (suite.Outcome) at ``output``; returns its path."""
    output = Path(output)
    png_dir = output.parent if png else None
    stem = output.stem
    table = {(o.experiment.name, o.model): o for o in outcomes}
    sections = [("summary", "Summary", _summary_intro() + _summary(experiments, table, models))]
    for exp in experiments:
        outs = [table[(exp.name, m)] for m in models if (exp.name, m) in table]
        figures = [_gas_figure(exp, outs, models, png_dir, stem)]
        pressure = _pressure_figure(exp, outs, png_dir, stem)
        if pressure is not None:
            figures.append(pressure)
        body = (f"<p>{esc(exp.source)}</p>" + _experiment_table(exp, outs)
                + "".join(figure_html(f) for f in figures) + _inputs(exp))
        sections.append((exp.name, exp.title, body))
    if notes_html:
        sections.append(("notes", "Notes", notes_html))
    title = "Validation against published experiments"
    links = "".join(f'<li><a href="#{esc(k)}">{esc(n)}</a></li>' for k, n, _ in sections)
    page = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        f"<title>{esc(title)}</title><style>{STYLE}{_EXTRA_STYLE}</style></head><body>",
        f"<h1>{esc(title)}</h1>",
        f"<p>tavrin {__version__}; heat-transfer models: {esc(', '.join(models))}.</p>",
        f"<nav><ul>{links}</ul></nav>",
    ]
    for key, name, body in sections:
        page.append(f'<section id="{esc(key)}"><h2>{esc(name)}</h2>\n{body}\n</section>')
    page.append("</body></html>\n")
    output.parent.mkdir(parents=True, exist_ok=True)
    partial = output.with_name(output.name + ".partial")
    try:
        partial.write_text("\n".join(page), encoding="utf-8")
        os.replace(partial, output)
    finally:
        partial.unlink(missing_ok=True)
    return output


def _summary_intro() -> str:
    return ("<p>Deviation of the simulated tank gas temperature from the measured gas mean, in K (simulated minus "
            "measured): at the measured peak (the highest temperature of a fill, the lowest of the discharge), at "
            "the last compared point, and the RMS over all compared points. Marked: a peak or end outside the "
            "goal of ±3 K for the fills and ±5 K for the discharge. <code>design</code> is the engines' built-in "
            "model, <code>accuracy</code> the combination that agrees best with the whole suite. A name ending in "
            "<code>+every_step</code> updates a filling tank's gas every time step instead of every 500 steps: "
            "it converges the line flows, which the built-in interval leaves chattering from step to step, and "
            "shows what that changes in the tank gas.</p>")
