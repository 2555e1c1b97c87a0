"""One self-contained HTML page per results folder: the figures of a fill or a defueling, the summary, the
limits, a comparison with a measured log, and the inputs that produced them.

The page needs nothing but itself: figures are matplotlib SVG written inline, the style sheet is in the page,
there is no script and no external reference, so it opens offline and can be mailed or archived as one file.

``write_report(folder)`` is the library call; ``tavrin report RESULTS_DIR`` (``cmd_report``) the command.
"""

from __future__ import annotations

import csv
import html
import io
import math
import os
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from tavrin import __version__, results
from tavrin.defuel_summary import summarize as summarize_defuel
from tavrin.errors import TavrinError

# Tank colours, by the tank's position in the results (the same tank has the same colour in every figure).
# Colours of other curves are kept out of this list so that no curve can be taken for a tank.
TANK_COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:purple", "tab:brown", "tab:pink", "tab:olive", "tab:cyan"]
HOSE_COLOUR = "black"
RECEPTACLE_COLOUR = "tab:gray"
MAT_COLOUR = "goldenrod"
LIMIT_COLOUR = "red"
# Overview markers by what set APRRoptimal: the three limits, and the two ends of the temperature search
# (its starting ramp rate kept because the gas stayed cooler than the target, or its lower bound).
BOUND_STYLE = {
    "target temperature": ("o", "crimson", "bound by target temperature"),
    "peak flow": ("s", "teal", "bound by peak flow"),
    "hose pressure": ("^", "darkviolet", "bound by hose pressure"),
    "start": ("D", "slategray", "starting ramp rate (target temperature not reached)"),
    "floor": ("v", "black", "lower bound of the search (target temperature exceeded)"),
}
# Wall node curves of a tank: (column suffix, label, line style).
WALL_NODES = [
    ("gas temp [degC]", "gas", "-"),
    ("liner surface temp [degC]", "liner inner surface", "--"),
    ("boundary temp between liner and CFRP [degC]", "liner/CFRP boundary", "-."),
    ("CFRP outer surface temp [degC]", "CFRP outer surface", ":"),
]
SOC_REFERENCE_MPA = {0: 70, 2: 70, 3: 50, 4: 35}  # fill: soc_reference_mode -> nominal working pressure


def tank_colour(index: int) -> str:
    return TANK_COLOURS[index % len(TANK_COLOURS)]


# --- measured data -------------------------------------------------------------------------------------


@dataclass
class Measured:
    """A measured log to lay over the simulated curves.

    ``columns`` maps a measured column to the simulated column it is compared with. A simulated column is
    named as in the results (``"Vehicle tank #3 gas temp [degC]"``) or by a part of that name that fits one
    column only (``"tank #3 gas temp"``). Measured values are taken in the simulated column's unit and the
    time column in seconds from the start of the fill or discharge. ``tcool`` picks the sweep point of a
    fill with several precooling temperatures.
    """

    file: Path
    columns: dict[str, str]
    time: str | None = None  # default: the log's first column
    tcool: float | None = None
    source: str = ""  # where the settings came from, for messages ("case.yaml:12")


@dataclass
class Comparison:
    """Measured minus simulated for one pair of columns, over the time span both cover."""

    measured: str
    simulated: str
    unit: str
    max_abs: float  # largest |measured - simulated|, nan without a sample inside the span
    at_time: float  # time of that largest difference, s
    rms: float  # root mean square of measured - simulated
    used: int  # samples compared
    outside: int  # samples outside the simulated time span (drawn, not compared)
    empty: int  # samples without a value (blank cells)


def compare(sim_time, sim_values, meas_time, meas_values) -> dict:
    """Differences measured - simulated at the measured times.

    The simulated curve is interpolated linearly between its rows at each measured time. Measured samples
    before the first or after the last simulated time are not compared (the simulation says nothing there),
    nor are samples without a value. Returns max_abs, at_time, rms, used, outside, empty.
    """
    sim_time = np.asarray(sim_time, dtype=float)
    sim_values = np.asarray(sim_values, dtype=float)
    meas_time = np.asarray(meas_time, dtype=float)
    meas_values = np.asarray(meas_values, dtype=float)
    present = ~np.isnan(meas_values)
    inside = (meas_time >= sim_time[0]) & (meas_time <= sim_time[-1])
    use = present & inside
    outside = int(np.count_nonzero(present & ~inside))
    empty = int(np.count_nonzero(~present))
    if not use.any():
        return dict(max_abs=math.nan, at_time=math.nan, rms=math.nan, used=0, outside=outside, empty=empty)
    diff = meas_values[use] - np.interp(meas_time[use], sim_time, sim_values)
    worst = int(np.argmax(np.abs(diff)))
    return dict(
        max_abs=float(abs(diff[worst])),
        at_time=float(meas_time[use][worst]),
        rms=float(np.sqrt(np.mean(diff * diff))),
        used=int(use.sum()),
        outside=outside,
        empty=empty,
    )


def read_measured_log(path: Path, time_column: str | None, wanted: list[str]) -> tuple[str, np.ndarray, dict]:
    """The time column and the wanted columns of a measured CSV log (blank cells become NaN)."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as stream:
            rows = list(csv.reader(stream))
    except OSError as error:
        raise TavrinError(f"{path}: the measured log cannot be read ({error.strerror})") from None
    except UnicodeDecodeError as error:
        raise TavrinError(f"{path}: the measured log is not a text file ({error.reason})") from None
    if not rows:
        raise TavrinError(f"{path}: the measured log is empty")
    header = [h.strip() for h in rows[0]]
    time_column = time_column or header[0]
    for name in [time_column] + wanted:
        if name not in header:
            raise TavrinError(
                f"{path}:1: no column '{name}' in the measured log (columns: {', '.join(header)})"
            )
    index = {name: header.index(name) for name in [time_column] + wanted}
    data = {name: [] for name in index}
    for line_no, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        if len(row) != len(header):
            raise TavrinError(f"{path}:{line_no}: expected {len(header)} values, found {len(row)}")
        for name, i in index.items():
            text = row[i].strip()
            if not text:
                if name == time_column:
                    raise TavrinError(f"{path}:{line_no}: {time_column}: the time is missing")
                data[name].append(math.nan)
                continue
            try:
                value = float(text)
            except ValueError:
                raise TavrinError(f"{path}:{line_no}: {name}: '{text}' is not a number") from None
            if not math.isfinite(value):
                raise TavrinError(f"{path}:{line_no}: {name}: '{text}' is not a finite number")
            if name == time_column and data[name] and value < data[name][-1]:
                raise TavrinError(
                    f"{path}:{line_no}: {time_column}: time {text} s is earlier than the row before "
                    f"({data[name][-1]:g} s); the log must be in time order"
                )
            data[name].append(value)
    if not data[time_column]:
        raise TavrinError(f"{path}: the measured log has no data rows")
    time = np.array(data.pop(time_column))
    return time_column, time, {name: np.array(values) for name, values in data.items()}


def _match_column(name: str, columns: list[str], where: str) -> str:
    """A simulated column by its full name or by the one column whose name contains ``name`` (case and
    the tank number's '#' aside, so "tank 3 gas press" names "Vehicle tank #3 gas press [MPa]")."""
    if name in columns:
        return name

    def plain(text: str) -> str:
        return text.lower().replace("#", "")

    fits = [c for c in columns if plain(name) in plain(c)]
    if len(fits) == 1:
        return fits[0]
    hint = ""
    if where.endswith((".yaml", ".yml")) or ".yaml:" in where or ".yml:" in where:
        hint = "; in a YAML file quote a name that holds ' #', which otherwise starts a comment"
    if not fits:
        raise TavrinError(f"{where}: no simulated column '{name}' (columns: {', '.join(columns)}){hint}")
    raise TavrinError(
        f"{where}: '{name}' fits several simulated columns: {', '.join(fits)}; name one in full{hint}"
    )


def measured_from_case(case_file: Path) -> Measured | None:
    """The ``measured`` section of a case file, with line numbers for its messages.

    measured:
      file: station_log.csv          # relative to the case file
      time: t [s]                    # optional, default the first column
      tcool: -40 degC                # optional, the sweep point of a fill
      columns:
        T_tank3: Vehicle tank #3 gas temp [degC]    # measured column: simulated column
    """
    import yaml

    try:
        text = case_file.read_text(encoding="utf-8")
    except OSError as error:
        raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
    try:
        root = yaml.compose(text, Loader=yaml.SafeLoader)
    except yaml.YAMLError as error:
        mark = getattr(error, "problem_mark", None)
        line = f":{mark.line + 1}" if mark else ""
        raise TavrinError(f"{case_file}{line}: not a readable YAML file ({getattr(error, 'problem', error)})") from None
    if not isinstance(root, yaml.MappingNode):
        return None
    section = next((v for k, v in root.value if k.value == "measured"), None)
    if section is None:
        return None

    def where(node) -> str:
        return f"{case_file}:{node.start_mark.line + 1}"

    if not isinstance(section, yaml.MappingNode):
        raise TavrinError(f"{where(section)}: measured: expected keys file, time, tcool and columns")
    entries = {k.value: (k, v) for k, v in section.value}
    allowed = {"file", "time", "tcool", "columns"}
    for key, (knode, _) in entries.items():
        if key not in allowed:
            raise TavrinError(f"{where(knode)}: measured: unknown key '{key}' (allowed: file, time, tcool, columns)")
    for key in ("file", "columns"):
        if key not in entries:
            raise TavrinError(f"{where(section)}: measured: the key '{key}' is missing")
    file_node = entries["file"][1]
    if not isinstance(file_node, yaml.ScalarNode) or not file_node.value:
        raise TavrinError(f"{where(file_node)}: measured.file: expected the path of a CSV log")
    columns_node = entries["columns"][1]
    if not isinstance(columns_node, yaml.MappingNode) or not columns_node.value:
        raise TavrinError(
            f"{where(columns_node)}: measured.columns: expected 'measured column: simulated column' lines"
        )
    columns = {}
    for k, v in columns_node.value:
        if not isinstance(v, yaml.ScalarNode) or not v.value:
            raise TavrinError(f"{where(k)}: measured.columns.{k.value}: expected the name of a simulated column")
        columns[str(k.value)] = str(v.value)
    time = entries["time"][1].value if "time" in entries else None
    tcool = None
    if "tcool" in entries:
        node = entries["tcool"][1]
        tcool = _parse_degc(str(node.value), where(node))
    path = Path(file_node.value)
    if not path.is_absolute():
        path = case_file.parent / path
    return Measured(file=path, columns=columns, time=time, tcool=tcool, source=where(section))


def _parse_degc(text: str, where: str) -> float:
    """A precooling temperature in degC, plain or with its unit (-40, -40 degC, 233.15 K)."""
    try:
        return float(text)
    except ValueError:
        pass
    match = re.fullmatch(r"\s*([-+]?[0-9.]+(?:[eE][-+]?\d+)?)\s*(\S.*?)\s*", text)
    try:
        import pint

        registry = pint.UnitRegistry()
        quantity = registry.Quantity(float(match.group(1)), match.group(2))
        return float(quantity.to(registry.degC).magnitude)
    except Exception:
        raise TavrinError(f"{where}: tcool: '{text}' is not a temperature (for example -40 degC)") from None


def parse_column_pairs(pairs: list[str]) -> dict[str, str]:
    """``MEASURED=SIMULATED`` arguments of the command line."""
    columns = {}
    for pair in pairs:
        measured, sep, simulated = pair.rpartition("=")
        if not sep or not measured.strip() or not simulated.strip():
            raise TavrinError(f"--columns: '{pair}' is not MEASURED=SIMULATED")
        columns[measured.strip()] = simulated.strip()
    return columns


# --- figures -------------------------------------------------------------------------------------------


@dataclass
class Figure:
    key: str  # id of the figure in the page and name of its PNG file
    title: str
    svg: str
    caption: str = ""


class _Overlay:
    """Measured curves by simulated column, drawn by whichever figure plots that column."""

    def __init__(self, pairs: dict[str, tuple[str, np.ndarray, np.ndarray]] | None = None):
        self.pairs = pairs or {}  # simulated column -> (measured name, time, values)

    def draw(self, ax, column: str, colour: str) -> None:
        if column in self.pairs:
            name, time, values = self.pairs[column]
            ax.plot(time, values, linestyle="none", marker="o", markersize=4, markerfacecolor="none",
                    color=colour, label=f"measured: {_plain(name)}")


def _plain(text: str) -> str:
    """A user's column name drawn as written: matplotlib would read text between two '$' as math."""
    return text.replace("$", r"\$")


def _new_figure(width=9.0, height=4.6):
    from matplotlib.figure import Figure as MplFigure

    fig = MplFigure(figsize=(width, height), layout="constrained")
    return fig


def _svg(fig, key: str, png_dir: Path | None, png_stem: str) -> str:
    buffer = io.StringIO()
    fig.savefig(buffer, format="svg", metadata={"Date": None})
    if png_dir is not None:
        fig.savefig(png_dir / f"{png_stem}_{key}.png", dpi=110, metadata={"Software": None})
    return _inline_svg(buffer.getvalue(), key)


def _inline_svg(text: str, prefix: str) -> str:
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


def _finish(ax, title: str, xlabel: str, ylabel: str, outside_legend: bool = True) -> None:
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(True, color="0.88", linewidth=0.6)
    if outside_legend:
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize="small", frameon=False)
    else:
        ax.legend(fontsize="small")


def _limit_line(ax, value: float, label: str, data_max: float) -> str:
    """A limit as a dashed red line; a limit far above the curves is named in a note instead of squashing
    them (returns that note)."""
    if value <= 1.25 * data_max or data_max <= 0:
        ax.axhline(value, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=label)
        return ""
    return f"The {label} lies above the plotted range."


def _bound_kind(point: results.SweepPoint) -> str:
    return {results.STARTING_RATE: "start", results.LOWER_BOUND: "floor"}.get(point.bound_by, point.bound_by)


def _point_tag(tcool: float) -> str:
    """Figure-key prefix of a sweep point: "tcool-40.0"."""
    return f"tcool{tcool:.1f}"


def _tcool_text(tcool: float) -> str:
    return f"precooling {tcool:.1f} °C"


def fill_figures(fill: results.FillResults, overlay_point: float | None, overlay: _Overlay, png_dir, png_stem,
                 sheet_values: list[float] | None) -> list[Figure]:
    figures = [_sweep_overview(fill, png_dir, png_stem)]
    soc_note = ""
    if sheet_values and len(sheet_values) >= 3 and int(sheet_values[2]) in SOC_REFERENCE_MPA:
        soc_note = f" (reference: density at {SOC_REFERENCE_MPA[int(sheet_values[2])]} MPa, 15 °C)"
    for point in fill.points:
        over = overlay if overlay_point is not None and point.tcool == overlay_point else _Overlay()
        figures += _point_figures(point, over, png_dir, png_stem, soc_note)
    return figures


def _sweep_overview(fill: results.FillResults, png_dir, png_stem) -> Figure:
    fig = _new_figure(9.0, 4.0)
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
    _finish(ax_rate, "APRRoptimal per precooling temperature", "Precooling temperature [°C]",
            "Ramp rate [MPa/min]", outside_legend=False)
    _finish(ax_time, "Nominal fill time per precooling temperature", "Precooling temperature [°C]",
            "t-final [s]", outside_legend=False)
    fig.suptitle("Sweep overview")
    return Figure("overview", "Sweep overview", _svg(fig, "overview", png_dir, png_stem),
                  "APRRoptimal and the nominal fill time t-final at each precooling temperature; the marker says "
                  "which limit bound the ramp rate (APRRstandard, the ramp rate of the temperature search, for "
                  "comparison).")


def _point_figures(point: results.SweepPoint, overlay: _Overlay, png_dir, png_stem, soc_note: str) -> list[Figure]:
    s = point.series
    t = s["Time [s]"].to_numpy()
    summary = point.summary
    tag = _point_tag(point.tcool)
    where = _tcool_text(point.tcool)
    figures = []

    def add(fig, name, title, caption=""):
        key = f"{tag}-{name}"
        figures.append(Figure(key, f"{title}, {where}", _svg(fig, key, png_dir, png_stem), caption))

    def line(ax, column, colour, label, **style):
        ax.plot(t, s[column], color=colour, label=label, **style)
        overlay.draw(ax, column, colour)

    # Pressures.
    fig = _new_figure()
    ax = fig.subplots()
    line(ax, "Hose (breakaway) press [MPa]", HOSE_COLOUR, "hose (breakaway)")
    line(ax, "Receptacle press [MPa]", RECEPTACLE_COLOUR, "receptacle", linestyle="--")
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} gas press [MPa]", tank_colour(i), f"tank #{n} gas")
    limit = summary["Upper limit of hose pressure [MPa]"]
    note = _limit_line(ax, limit, f"hose pressure limit {limit:.3f} MPa",
                       float(s["Hose (breakaway) press [MPa]"].max()))
    _finish(ax, f"Pressures, {where}", "Time [s]", "Pressure [MPa]")
    add(fig, "pressures", "Pressures",
        f"Ending hose pressure {summary['Ending hose press [MPa]']:.3f} MPa against the limit {limit:.3f} MPa. "
        + note)

    # Temperatures with the wall nodes, MAT and the target.
    fig = _new_figure(9.0, 5.2)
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
    _finish(ax, f"Temperatures, {where}", "Time [s]", "Temperature [°C]")
    add(fig, "temperatures", "Temperatures",
        "Gas and wall temperatures per tank (line style = node), mass-averaged temperature of the delivered gas "
        "(MAT) and the target temperature.")

    # State of charge.
    fig = _new_figure()
    ax = fig.subplots()
    for i, n in enumerate(point.tanks):
        line(ax, f"Vehicle tank #{n} SOC [-]", tank_colour(i), f"tank #{n}")
    target_soc = summary["Target SOC [-]"]
    ax.axhline(target_soc, color=LIMIT_COLOUR, linestyle="--", linewidth=1.2, label=f"target SOC {target_soc:.3f} %")
    _finish(ax, f"State of charge, {where}", "Time [s]", "SOC [%]")
    add(fig, "soc", "State of charge", "State of charge per tank" + soc_note + ".")

    # Station mass flow against the allowable peak flow.
    fig = _new_figure()
    ax = fig.subplots()
    line(ax, "Mass flow [g/s]", HOSE_COLOUR, "station mass flow (one-second mean)")
    allowed = summary["Allowable peak mass flow rate [g/s]"]
    note = _limit_line(ax, allowed, f"allowable peak flow {allowed:.3f} g/s", float(s["Mass flow [g/s]"].max()))
    i_peak = int(s["Mass flow [g/s]"].to_numpy().argmax())
    ax.plot([t[i_peak]], [s["Mass flow [g/s]"].iloc[i_peak]], marker="v", color=LIMIT_COLOUR, linestyle="none",
            label=f"peak {summary['Peak mass flow rate [g/s]']:.3f} g/s")
    _finish(ax, f"Station mass flow, {where}", "Time [s]", "Mass flow [g/s]")
    add(fig, "massflow", "Station mass flow",
        f"Peak mass flow {summary['Peak mass flow rate [g/s]']:.3f} g/s against the allowable "
        f"{allowed:.3f} g/s. " + note)

    # Ramp rate: the one the search chose, the stages' results and the hose pressure's own rise.
    fig = _new_figure()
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
    _finish(ax, f"Ramp rate, {where}", "Time [s]", "Ramp rate [MPa/min]")
    add(fig, "ramprate", "Ramp rate",
        f"The fill ran at APRRoptimal, bound by {point.bound_by}; stages not searched are not drawn.")
    return figures


def defuel_figures(defuel: results.DefuelResults, overlay: _Overlay, png_dir, png_stem,
                   sheet_values: list[float] | None, lowest_allowed: float | None = None) -> list[Figure]:
    summary = summarize_defuel(defuel, lowest_allowed)
    s = defuel.series
    t = s["Time [s]"].to_numpy()
    figures = []
    stop = defuel.stop_criterion
    end = defuel.end_value

    def add(fig, key, title, caption=""):
        figures.append(Figure(key, title, _svg(fig, key, png_dir, png_stem), caption))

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
    fig = _new_figure()
    ax = fig.subplots()
    line(ax, "Mass flow [g/s]", HOSE_COLOUR, "discharge mass flow (mean over the output interval)")
    if sheet_values and len(sheet_values) >= 22 and sheet_values[20] >= 0.001 and sheet_values[21] > 0:
        ax.axhline(sheet_values[21], color=LIMIT_COLOUR, linestyle="--", linewidth=1.2,
                   label=f"flow target {sheet_values[21]:.3f} g/s")
    _finish(ax, "Discharge mass flow", "Time [s]", "Mass flow [g/s]")
    add(fig, "massflow", "Discharge mass flow")

    # Pressures.
    fig = _new_figure()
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
    _finish(ax, "Regulator and tank pressures", "Time [s]", "Pressure [MPa]")
    add(fig, "pressures", "Regulator and tank pressures")

    # Temperatures.
    fig = _new_figure(9.0, 5.2)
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
    ax.axhline(summary.lowest_allowed, color=LIMIT_COLOUR, linestyle="-.", linewidth=1.2,
               label=f"lowest allowed gas temperature {summary.lowest_allowed:g} °C")
    caption = f"Lowest gas temperature {summary.lowest_gas:.1f} °C (tank #{summary.lowest_gas_tank})."
    if summary.crossed:
        ax.plot([summary.lowest_gas_at], [summary.lowest_gas], marker="X", color=LIMIT_COLOUR, linestyle="none",
                markersize=10, label=f"lowest gas {summary.lowest_gas:.1f} °C: below the allowed")
        caption = (f"The gas went below the lowest allowed temperature of {summary.lowest_allowed:g} °C from "
                   f"t = {summary.crossed_at:g} s, down to {summary.lowest_gas:.1f} °C (tank #{summary.lowest_gas_tank}).")
    _finish(ax, "Gas and wall temperatures", "Time [s]", "Temperature [°C]")
    add(fig, "temperatures", "Gas and wall temperatures", caption)

    # State of charge.
    fig = _new_figure()
    ax = fig.subplots()
    soc = []
    for i, n in enumerate(defuel.tanks):
        column = f"Vehicle tank #{n} SOC [-]"
        soc.append(column)
        line(ax, column, tank_colour(i), f"tank #{n}")
    stop_marks(ax, {2, 3, 4}, soc, "%")
    reference = {0: 70, 1: 70, 2: 70, 3: 50, 4: 35}.get(stop if stop is not None else -1)
    ref_text = f" (reference: density at {reference} MPa, 15 °C)" if reference else ""
    _finish(ax, "State of charge", "Time [s]", "SOC [%]")
    add(fig, "soc", "State of charge", "State of charge per tank" + ref_text + ".")
    return figures


def _pair_figures(comparisons, overlay: _Overlay, series, png_dir, png_stem, colours) -> list[Figure]:
    """One figure per measured/simulated pair: both curves, and their difference."""
    figures = []
    t = series["Time [s]"].to_numpy()
    for number, c in enumerate(comparisons, start=1):
        name, mt, mv = overlay.pairs[c.simulated]
        fig = _new_figure(9.0, 5.0)
        ax, ax_diff = fig.subplots(2, 1, sharex=True, height_ratios=[2, 1])
        colour = colours.get(c.simulated, HOSE_COLOUR)
        ax.plot(t, series[c.simulated], color=colour, label=f"simulated: {c.simulated}")
        overlay.draw(ax, c.simulated, colour)
        inside = (mt >= t[0]) & (mt <= t[-1]) & ~np.isnan(mv)
        diff = mv[inside] - np.interp(mt[inside], t, series[c.simulated].to_numpy())
        ax_diff.axhline(0.0, color="0.6", linewidth=0.8)
        ax_diff.plot(mt[inside], diff, color=colour, marker="o", markersize=3, linewidth=0.8,
                     label="measured − simulated")
        ax.set_title(f"{_plain(name)} against {_label(c.simulated)}")
        ax.set_ylabel(_label(c.simulated))
        ax.grid(True, color="0.88", linewidth=0.6)
        ax.legend(fontsize="small")
        _finish(ax_diff, "", "Time [s]", _label(f"Difference [{c.unit}]"), outside_legend=False)
        key = f"measured-{number}"
        figures.append(Figure(key, f"Measured {name} against {c.simulated}", _svg(fig, key, png_dir, png_stem)))
    return figures


def _quantity(column: str) -> str:
    return re.sub(r"\s*\[[^\]]*\]$", "", column)


# --- page ----------------------------------------------------------------------------------------------

_STYLE = """
body { font-family: sans-serif; margin: 1.5em auto; max-width: 1100px; color: #222; padding: 0 1em; }
h1 { font-size: 1.5em; } h2 { font-size: 1.25em; border-bottom: 1px solid #ccc; margin-top: 2em; }
h3 { font-size: 1.05em; }
table { border-collapse: collapse; margin: 0.6em 0; font-size: 0.92em; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
tr.over td { background: #fde8e8; }
figure.plot { margin: 1.2em 0; page-break-inside: avoid; }
figure.plot svg { width: 100%; height: auto; max-width: 1000px; display: block; }
figcaption { font-size: 0.9em; color: #444; margin-top: 0.3em; }
pre { background: #f6f6f6; padding: 0.8em; overflow-x: auto; font-size: 0.85em; }
.note { color: #8a4b00; }
.flag { color: #a00000; font-weight: bold; border-left: 4px solid #c00; padding-left: 0.5em; }
nav ul { columns: 2; }
"""


def _esc(text) -> str:
    return html.escape(str(text), quote=True)


def _table(header: list[str], rows: list[list], attrs: list[list[str]] | None = None, cls: str = "") -> str:
    out = [f'<table class="{cls}">' if cls else "<table>", "<tr>" + "".join(f"<th>{_esc(h)}</th>" for h in header)
           + "</tr>"]
    for r, row in enumerate(rows):
        cells = []
        for c, value in enumerate(row):
            extra = attrs[r][c] if attrs else ""
            numeric = isinstance(value, (int, float)) and not isinstance(value, bool)
            text = f"{value:.3f}" if isinstance(value, float) else _esc(value)
            cells.append(f'<td{" class=num" if numeric else ""}{extra}>{text}</td>')
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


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


def _label(name: str) -> str:
    """A summary line's name as the page shows it: units written out, the state of charge in percent."""
    return (name.replace("[degC]", "[°C]").replace("SOC [-]", "SOC [%]").replace("inejctor", "injector"))


def _unanswered_html(fill: results.FillResults) -> str:
    """The sweep points without an answer, with the engine's reason."""
    if not fill.unanswered:
        return ""
    items = "".join(f'<li data-tcool="{t:.1f}">Tcool {t:.1f} °C: no answer: {_esc(results.unanswered_reason(m))}</li>'
                    for t, m in fill.unanswered)
    lead = ("No sweep point has an answer" if not fill.points else "Sweep points without an answer")
    return (f'<h3 id="unanswered">{lead}</h3><p>The search found no ramp rate down to its floor that meets the '
            f"limit named, so these points have no result files.</p><ul>{items}</ul>")


def _fill_summary_html(fill: results.FillResults) -> str:
    if not fill.points:
        return _unanswered_html(fill)
    header = ["Quantity"] + [f"Tcool {p.tcool:.1f} °C" for p in fill.points]
    rows, attrs = [], []
    for key in _SUMMARY_ROWS:
        row, attr = [_label(key)], [""]
        for p in fill.points:
            value = results.searched(p.summary, key) if key.startswith("APRR") else p.summary[key]
            row.append(results.NOT_BOUND if value != value else value)  # NaN: the limit did not bind
            attr.append(f' data-key="{_esc(key)}" data-tcool="{p.tcool:.1f}"')
        rows.append(row)
        attrs.append(attr)
        if f"{key} tank" in fill.points[0].summary:
            rows.append([f"{_label(_quantity(key))}: tank"] + [f"tank #{p.summary[f'{key} tank']}"
                                                                 for p in fill.points])
            attrs.append([""] + [f' data-key="{_esc(key)} tank" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    rows.insert(4, ["bound by"] + [p.bound_by for p in fill.points])
    attrs.insert(4, [""] + [f' data-key="bound by" data-tcool="{p.tcool:.1f}"' for p in fill.points])
    table = _table(header, rows, attrs, cls="summary")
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
    notes = "".join(f'<p class="note">Tcool {p.tcool:.1f} °C: {_esc(p.note)}</p>' for p in fill.points if p.note)
    return (
        table + notes + _unanswered_html(fill)
        + "<h3>Where the peaks occurred</h3>"
        + "<p>Times are those of the series row that holds the largest value (rows are written every output "
          "interval, so a peak between rows is shown at the nearest row).</p>"
        + _table(["Tcool [°C]", "peak mass flow at [s]", "hottest gas at [s]", "peak flow vs allowable",
                  "ending hose press vs limit"], peak_rows)
    )


def _defuel_summary_html(defuel: results.DefuelResults, sheet_values, lowest_allowed: float | None = None) -> str:
    s = defuel.series
    summary = summarize_defuel(defuel, lowest_allowed)
    flag = ""
    if summary.crossed:
        flag = (f'<p class="flag" id="below-lowest">Below the lowest allowed gas temperature: the gas went below '
                f"{summary.lowest_allowed:g} °C from t = {summary.crossed_at:g} s, down to {summary.lowest_gas:.1f} °C "
                f"(tank #{summary.lowest_gas_tank}).</p>")
    rows = [["Last row time [s]", float(s["Time [s]"].iloc[-1])],
            ["Largest mass flow [g/s]", float(s["Mass flow [g/s]"].max())],
            ["Lowest allowed gas temp [degC]", summary.lowest_allowed],
            ["Lowest gas temp [degC]", f"{summary.lowest_gas:.3f} (tank #{summary.lowest_gas_tank}), "
                                       + ("BELOW the allowed" if summary.crossed else "within")]]
    for n in defuel.tanks:
        gas = s[f"Vehicle tank #{n} gas temp [degC]"]
        liner = s[f"Vehicle tank #{n} liner surface temp [degC]"]
        rows.append([f"Tank #{n} lowest gas temp [degC]", float(gas.min())])
        rows.append([f"Tank #{n} lowest liner surface temp [degC]", float(liner.min())])
        rows.append([f"Tank #{n} final gas press [MPa]", float(s[f'Vehicle tank #{n} gas press [MPa]'].iloc[-1])])
        rows.append([f"Tank #{n} final SOC [%]", float(s[f'Vehicle tank #{n} SOC [-]'].iloc[-1])])
    if defuel.stop_criterion is not None:
        name, unit = defuel.stop_quantity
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
    rows = [[_label(name), value] for name, value in rows]
    return flag + _table(["Quantity", "Value"], rows, cls="summary") + f"<p>{_esc(text)}</p>"


def _measured_html(comparisons: list[Comparison], measured: Measured, span: tuple[float, float],
                   tcool: float | None) -> str:
    rows = []
    for c in comparisons:
        rows.append([c.measured, c.simulated, c.unit,
                     c.max_abs if c.used else "no sample inside",
                     f"{c.at_time:g}" if c.used else "-",
                     c.rms if c.used else "-", c.used, c.outside, c.empty])
    where = f" at precooling {tcool:.1f} °C" if tcool is not None else ""
    return (
        f"<p>Log <code>{_esc(measured.file.name)}</code> compared with the simulation{where}. The simulated curve "
        "is interpolated linearly between its rows at each measured time, and the difference is measured minus "
        f"simulated. The simulation covers {span[0]:g} to {span[1]:g} s; measured samples outside that span are "
        "drawn but not compared, and blank cells are skipped (counted below).</p>"
        + _table(["Measured", "Simulated", "Unit", "Largest |difference|", "at [s]", "RMS difference",
                  "samples compared", "outside the span", "blank"], rows, cls="measured")
    )


def _inputs_html(case_file: Path | None, results_obj) -> str:
    parts = []
    if case_file is not None:
        try:
            text = case_file.read_text(encoding="utf-8")
        except OSError as error:
            raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
        parts.append(f"<p>Case file <code>{_esc(case_file.name)}</code>:</p><pre>{_esc(text)}</pre>")
    elif results_obj.sheet is not None:
        try:
            lines = results_obj.sheet.read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError as error:
            raise TavrinError(f"{results_obj.sheet}: cannot be read ({error.strerror})") from None
        rows = [line.split(",") for line in lines if line.strip()]
        parts.append(f"<p>No case file given: the parameter sheet <code>{_esc(results_obj.sheet.name)}</code> "
                     "beside the results.</p>")
        parts.append(_table(rows[0], rows[1:], cls="sheet"))
    else:
        parts.append("<p>No case file given and no parameter sheet beside the results.</p>")
    if results_obj.kind == "fill" and results_obj.points:
        user = results_obj.points[0].user_input
        parts.append("<h3>User input echoed by the engine (summary file)</h3>")
        parts.append(_table(["Quantity", "Value"], [[_label(k), v] for k, v in user.items()]))
    return "\n".join(parts)


def _files_html(results_obj) -> str:
    if results_obj.kind == "fill":
        names = [f.name for p in results_obj.points for f in p.files.values()]
        if results_obj.unanswered:
            names.append(results.UNANSWERED_NAME)
    else:
        names = [results_obj.file.name]
    return "<ul>" + "".join(f"<li><code>{_esc(n)}</code></li>" for n in names) + "</ul>"


def _figure_html(fig: Figure) -> str:
    caption = f"<figcaption>{_esc(fig.caption)}</figcaption>" if fig.caption else ""
    return f'<figure class="plot" id="{_esc(fig.key)}" data-title="{_esc(fig.title)}">{fig.svg}{caption}</figure>'


def measured_differences(folder, measured: Measured) -> list[Comparison]:
    """Measured minus simulated for each pair of columns of ``measured`` (see ``compare``)."""
    return _measure(results.read(folder), measured)[1]


def _measure(res, measured: Measured):
    """The overlay, the comparisons, the sweep point (fill) and the series the measured log belongs to."""
    overlay, comparisons, overlay_tcool = _Overlay(), [], None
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
    simulated = {m: _match_column(s, columns, where) for m, s in measured.columns.items()}
    _, mt, values = read_measured_log(measured.file, measured.time, list(measured.columns))
    t_sim = series_for_measured["Time [s]"].to_numpy()
    for m, sim in simulated.items():
        if sim in overlay.pairs:
            raise TavrinError(f"{where}: two measured columns are mapped to '{sim}'")
        overlay.pairs[sim] = (m, mt, values[m])
        d = compare(t_sim, series_for_measured[sim].to_numpy(), mt, values[m])
        comparisons.append(Comparison(m, sim, series_for_measured.attrs["units"][sim], **d))
    return overlay, comparisons, overlay_tcool, series_for_measured


def write_report(folder, *, case_file=None, measured=None, png=False, output=None) -> Path:
    """Write the HTML report of the results in ``folder`` and return its path.

    case_file: the case file to echo (its ``measured`` section is used when ``measured`` is not given);
    without it the parameter sheet beside the results is shown.
    measured: a ``Measured`` (or a mapping with its fields) to compare with the simulated curves.
    png: also write each figure as ``<report name>_<figure>.png`` beside the report.
    output: the HTML file; default ``report.html`` in the results folder.
    """
    folder = Path(folder)
    res = results.read(folder)
    case_file = Path(case_file) if case_file is not None else None
    if measured is None and case_file is not None:
        measured = measured_from_case(case_file)
    elif isinstance(measured, dict):
        measured = Measured(**{**measured, "file": Path(measured["file"])})
    output = Path(output) if output is not None else folder / "report.html"
    if output.is_dir():
        output = output / "report.html"
    existing = next(parent for parent in output.parents if parent.exists())
    if not existing.is_dir():
        raise TavrinError(f"{existing}: not a folder, so the report {output} cannot be written there")
    import matplotlib

    # The same results give the same page, byte for byte; text as outlines needs no font where it is read.
    settings = {"svg.hashsalt": "tavrin", "svg.fonttype": "path"}
    try:
        with matplotlib.rc_context(settings):
            return _write(res, folder, output, case_file, measured, png)
    except OSError as error:
        where = error.filename or output
        raise TavrinError(f"{where}: cannot be written ({error.strerror})") from None


def _lowest_allowed(case_file: Path | None) -> float | None:
    """A defueling case's lowest allowed gas temperature (degC); None (the default) without a case file."""
    if case_file is None:
        return None
    from tavrin.case import load_case

    case = load_case(case_file)
    return case.defuel.lowest_gas_temperature if case.defuel is not None else None


def _write(res, folder: Path, output: Path, case_file: Path | None, measured: Measured | None, png: bool) -> Path:
    png_dir = output.parent if png else None
    if png_dir is not None:
        png_dir.mkdir(parents=True, exist_ok=True)
    stem = output.stem
    lowest_allowed = _lowest_allowed(case_file) if res.kind == "defuel" else None
    sheet_values = None
    if res.sheet is not None:
        try:
            sheet_values = results.sheet_scalars(res.sheet)
        except TavrinError:
            sheet_values = None  # a sheet that is not a sheet only loses the extra labels

    overlay, comparisons, overlay_tcool, series_for_measured = _Overlay(), [], None, None
    if measured is not None:
        overlay, comparisons, overlay_tcool, series_for_measured = _measure(res, measured)

    if res.kind == "fill":
        figures = fill_figures(res, overlay_tcool, overlay, png_dir, stem, sheet_values) if res.points else []
        title = f"Fill report: {folder.name}"
        tanks = res.tanks
    else:
        figures = defuel_figures(res, overlay, png_dir, stem, sheet_values, lowest_allowed)
        title = f"Defueling report: {folder.name}"
        tanks = res.tanks
    colours = {}
    for i, n in enumerate(tanks):
        for column in series_for_measured.columns if series_for_measured is not None else []:
            if f"#{n} " in column or f"tank {n} " in column:
                colours[column] = tank_colour(i)
    measured_figures = (
        _pair_figures(comparisons, overlay, series_for_measured, png_dir, stem, colours) if comparisons else []
    )

    sections = []
    if res.kind == "fill":
        sections.append(("summary", "Summary", _fill_summary_html(res)))
        if figures:
            sections.append(("overview", "Sweep overview", _figure_html(figures[0])))
        per_point = figures[1:]
        for p in res.points:
            tag = _point_tag(p.tcool)
            body = "".join(_figure_html(f) for f in per_point if f.key.startswith(tag + "-"))
            note = f'<p class="note">{_esc(p.note)}</p>' if p.note else ""
            heading = (f"APRRoptimal {p.summary['APRRoptimal [MPa/min]']:.3f} MPa/min, bound by {p.bound_by}; "
                       f"t-final {p.summary['t-final [s]']:.3f} s; MAT {p.summary['MAT [degC]']:.3f} °C.")
            sections.append((f"point-{tag}", f"Precooling {p.tcool:.1f} °C", f"<p>{_esc(heading)}</p>{note}{body}"))
    else:
        sections.append(("summary", "Summary", _defuel_summary_html(res, sheet_values, lowest_allowed)))
        sections.append(("figures", "Discharge", "".join(_figure_html(f) for f in figures)))
    if comparisons:
        span = (float(series_for_measured["Time [s]"].iloc[0]), float(series_for_measured["Time [s]"].iloc[-1]))
        sections.append(("measured", "Measured against simulated",
                         _measured_html(comparisons, measured, span, overlay_tcool)
                         + "".join(_figure_html(f) for f in measured_figures)))
    sections.append(("inputs", "Inputs", _inputs_html(case_file, res)))
    sections.append(("files", "Result files", _files_html(res)))

    legend = ", ".join(f"tank #{n}: {tank_colour(i).removeprefix('tab:')}" for i, n in enumerate(tanks))
    links = "".join(f'<li><a href="#{key}">{_esc(name)}</a></li>' for key, name, _ in sections)
    nav = f"<nav><ul>{links}</ul></nav>"
    page = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        f"<title>{_esc(title)}</title><style>{_STYLE}</style></head><body>",
        f"<h1>{_esc(title)}</h1>",
        f"<p>Results folder <code>{_esc(folder.resolve())}</code>; tavrin {__version__}."
        + (f" Tank colours in every figure: {_esc(legend)}." if legend else "") + "</p>",
        nav,
    ]
    for key, name, body in sections:
        page.append(f'<section id="{key}"><h2>{_esc(name)}</h2>\n{body}\n</section>')
    page.append("</body></html>\n")
    text = "\n".join(page)
    output.parent.mkdir(parents=True, exist_ok=True)
    # Written beside the target and renamed, so a report that stops half-way never looks complete.
    partial = output.with_name(output.name + ".partial")
    try:
        partial.write_text(text, encoding="utf-8")
        os.replace(partial, output)
    finally:
        partial.unlink(missing_ok=True)
    return output
