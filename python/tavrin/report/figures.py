"""The figures of the report pages: colours that mean the same in every figure, matplotlib figures written
as inline SVG (ids made unique per figure, no date, so the same results give the same page byte for byte),
and the measured curves laid over the simulated ones.
"""

from __future__ import annotations

import io
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np


# Tank colours, by the tank's position in the results (the same tank has the same colour in every figure).
# Colours of other curves are kept out of this list so that no curve can be taken for a tank.
TANK_COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:purple", "tab:brown", "tab:pink", "tab:olive", "tab:cyan"]
HOSE_COLOUR = "black"
RECEPTACLE_COLOUR = "tab:gray"
MAT_COLOUR = "goldenrod"
LIMIT_COLOUR = "red"


# Wall node curves of a tank: (column suffix, label, line style).
WALL_NODES = [
    ("gas temp [degC]", "gas", "-"),
    ("liner surface temp [degC]", "liner inner surface", "--"),
    ("boundary temp between liner and CFRP [degC]", "liner/CFRP boundary", "-."),
    ("CFRP outer surface temp [degC]", "CFRP outer surface", ":"),
]


def tank_colour(index: int) -> str:
    return TANK_COLOURS[index % len(TANK_COLOURS)]


@dataclass
class Figure:
    key: str  # id of the figure in the page and name of its PNG file
    title: str
    svg: str
    caption: str = ""


class Overlay:
    """Measured curves by simulated column, drawn by whichever figure plots that column."""

    def __init__(self, pairs: dict[str, tuple[str, np.ndarray, np.ndarray]] | None = None):
        self.pairs = pairs or {}  # simulated column -> (measured name, time, values)

    def draw(self, ax, column: str, colour: str) -> None:
        if column in self.pairs:
            name, time, values = self.pairs[column]
            ax.plot(time, values, linestyle="none", marker="o", markersize=4, markerfacecolor="none",
                    color=colour, label=f"measured: {plain_text(name)}")


def plain_text(text: str) -> str:
    """A user's column name drawn as written: matplotlib would read text between two '$' as math."""
    return text.replace("$", r"\$")


def new_figure(width=9.0, height=4.6):
    from matplotlib.figure import Figure as MplFigure

    fig = MplFigure(figsize=(width, height), layout="constrained")
    return fig


def figure_svg(fig, key: str, png_dir: Path | None, png_stem: str) -> str:
    buffer = io.StringIO()
    fig.savefig(buffer, format="svg", metadata={"Date": None})
    if png_dir is not None:
        fig.savefig(png_dir / f"{png_stem}_{key}.png", dpi=110, metadata={"Software": None})
    return inline_svg(buffer.getvalue(), key)


def inline_svg(text: str, prefix: str) -> str:
    """matplotlib's SVG made fit to sit inline beside others: no XML prologue, ids made unique per figure."""
    svg = text[text.index("<svg"):]
    svg = re.sub(r"<metadata>.*?</metadata>\s*", "", svg, count=1, flags=re.S)
    ids = set(re.findall(r'\bid="([^"]+)"', svg))

    def rename(match):
        name = match.group(2)
        return f"{match.group(1)}{prefix}-{name}" if name in ids else match.group(0)

    svg = re.sub(r'(\bid="|#)([A-Za-z_][\w.:-]*)', rename, svg)
    svg = re.sub(r'<svg([^>]*?) width="[^"]*" height="[^"]*"', r'<svg\1', svg, count=1)
    return svg


def finish_axes(ax, title: str, xlabel: str, ylabel: str, outside_legend: bool = True) -> None:
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(True, color="0.88", linewidth=0.6)
    if outside_legend:
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize="small", frameon=False)
    else:
        ax.legend(fontsize="small")


def limit_line(ax, value: float, label: str, data_max: float) -> str:
    """A limit as a dashed red line; a limit far above the curves is named in a note instead of squashing
    them (returns that note)."""
    if value <= 1.25 * data_max or data_max <= 0:
        ax.axhline(value, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=label)
        return ""
    return f"The {label} lies above the plotted range."
