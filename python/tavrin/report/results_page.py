"""One self-contained HTML page per results folder: the figures of a fill or a defueling, the summary, the
limits, a comparison with a measured log, and the inputs that produced them.

The page needs nothing but itself: figures are matplotlib SVG written inline, the style sheet is in the page,
there is no script and no external reference, so it opens offline and can be mailed or archived as one file.

``write_report(folder)`` is the library call; ``tavrin report RESULTS_DIR`` (``tavrin.cli.report``) the command.
"""

from __future__ import annotations

from pathlib import Path
from typing import Any

from tavrin.version import __version__
from tavrin.errors import TavrinError
from tavrin.files import write_atomic
from tavrin.measured.case_section import measured_from_case
from tavrin.measured.compare import Measured
from tavrin.report.defuel import defuel_figures, defuel_summary_html
from tavrin.report.figures import Overlay, tank_colour
from tavrin.report.fill import fill_figures, fill_summary_html, point_tag
from tavrin.report.measured import measure, measured_html, pair_figures
from tavrin.report.page import column_label, esc, figure_html, html_table, page_html
from tavrin.results.layout import UNANSWERED_NAME
from tavrin.results.read import read as read_results
from tavrin.results.read import sheet_scalars


def _inputs_html(case_file: Path | None, results_obj) -> str:
    parts = []
    if case_file is not None:
        try:
            text = case_file.read_text(encoding="utf-8")
        except OSError as error:
            raise TavrinError(f"{case_file}: cannot be read ({error.strerror})") from None
        parts.append(f"<p>Case file <code>{esc(case_file.name)}</code>:</p><pre>{esc(text)}</pre>")
    elif results_obj.sheet is not None:
        try:
            lines = results_obj.sheet.read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError as error:
            raise TavrinError(f"{results_obj.sheet}: cannot be read ({error.strerror})") from None
        rows = [line.split(",") for line in lines if line.strip()]
        parts.append(f"<p>No case file given: the parameter sheet <code>{esc(results_obj.sheet.name)}</code> "
                     "beside the results.</p>")
        parts.append(html_table(rows[0], rows[1:], cls="sheet"))
    else:
        parts.append("<p>No case file given and no parameter sheet beside the results.</p>")
    if results_obj.kind == "fill" and results_obj.points:
        user = results_obj.points[0].user_input
        parts.append("<h3>User input echoed by the engine (summary file)</h3>")
        parts.append(html_table(["Quantity", "Value"], [[column_label(k), v] for k, v in user.items()]))
    return "\n".join(parts)


def _files_html(results_obj) -> str:
    if results_obj.kind == "fill":
        names = [f.name for p in results_obj.points for f in p.files.values()]
        if results_obj.unanswered:
            names.append(UNANSWERED_NAME)
    else:
        names = [results_obj.file.name]
    return "<ul>" + "".join(f"<li><code>{esc(n)}</code></li>" for n in names) + "</ul>"


def write_report(folder, *, case_file=None, measured=None, png=False, output=None) -> Path:
    """Write the HTML report of the results in ``folder`` and return its path.

    case_file: the case file to echo (its ``measured`` section is used when ``measured`` is not given);
    without it the parameter sheet beside the results is shown.
    measured: a ``Measured`` (or a mapping with its fields) to compare with the simulated curves.
    png: also write each figure as ``<report name>_<figure>.png`` beside the report.
    output: the HTML file; default ``report.html`` in the results folder.
    """
    folder = Path(folder)
    res = read_results(folder)
    case_file = Path(case_file) if case_file is not None else None
    if measured is None and case_file is not None:
        measured = measured_from_case(case_file)
    elif isinstance(measured, dict):
        fields: dict[str, Any] = dict(measured)
        fields["file"] = Path(fields["file"])
        measured = Measured(**fields)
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


def _write(res, folder: Path, output: Path, case_file: Path | None, measured: Measured | None, png: bool) -> Path:
    png_dir = output.parent if png else None
    if png_dir is not None:
        png_dir.mkdir(parents=True, exist_ok=True)
    stem = output.stem
    sheet_values = None
    if res.sheet is not None:
        try:
            sheet_values = sheet_scalars(res.sheet)
        except TavrinError:
            sheet_values = None  # a sheet that is not a sheet only loses the extra labels

    overlay, comparisons, overlay_tcool, series_for_measured = Overlay(), [], None, None
    if measured is not None:
        overlay, comparisons, overlay_tcool, series_for_measured = measure(res, measured)

    if res.kind == "fill":
        figures = fill_figures(res, overlay_tcool, overlay, png_dir, stem, sheet_values) if res.points else []
        title = f"Fill report: {folder.name}"
        tanks = res.tanks
    else:
        figures = defuel_figures(res, overlay, png_dir, stem, sheet_values)
        title = f"Defueling report: {folder.name}"
        tanks = res.tanks
    colours = {}
    for i, n in enumerate(tanks):
        for column in series_for_measured.columns if series_for_measured is not None else []:
            if f"#{n} " in column or f"tank {n} " in column:
                colours[column] = tank_colour(i)
    measured_figures = (
        pair_figures(comparisons, overlay, series_for_measured, png_dir, stem, colours) if comparisons else []
    )

    sections = []
    if res.kind == "fill":
        sections.append(("summary", "Summary", fill_summary_html(res)))
        if figures:
            sections.append(("overview", "Sweep overview", figure_html(figures[0])))
        per_point = figures[1:]
        for p in res.points:
            tag = point_tag(p.tcool)
            body = "".join(figure_html(f) for f in per_point if f.key.startswith(tag + "-"))
            note = f'<p class="note">{esc(p.note)}</p>' if p.note else ""
            heading = (f"APRRoptimal {p.summary['APRRoptimal [MPa/min]']:.3f} MPa/min, bound by {p.bound_by}; "
                       f"t-final {p.summary['t-final [s]']:.3f} s; MAT {p.summary['MAT [degC]']:.3f} °C.")
            sections.append((f"point-{tag}", f"Precooling {p.tcool:.1f} °C", f"<p>{esc(heading)}</p>{note}{body}"))
    else:
        sections.append(("summary", "Summary", defuel_summary_html(res, sheet_values)))
        sections.append(("figures", "Discharge", "".join(figure_html(f) for f in figures)))
    if comparisons and series_for_measured is not None and measured is not None:
        span = (float(series_for_measured["Time [s]"].iloc[0]), float(series_for_measured["Time [s]"].iloc[-1]))
        sections.append(("measured", "Measured against simulated",
                         measured_html(comparisons, measured, span, overlay_tcool)
                         + "".join(figure_html(f) for f in measured_figures)))
    sections.append(("inputs", "Inputs", _inputs_html(case_file, res)))
    sections.append(("files", "Result files", _files_html(res)))

    legend = ", ".join(f"tank #{n}: {tank_colour(i).removeprefix('tab:')}" for i, n in enumerate(tanks))
    intro = (f"<p>Results folder <code>{esc(folder.resolve())}</code>; tavrin {__version__}."
             + (f" Tank colours in every figure: {esc(legend)}." if legend else "") + "</p>")
    output.parent.mkdir(parents=True, exist_ok=True)
    # Written whole, so a report that stops half-way never looks complete.
    write_atomic(output, page_html(title, intro, sections))
    return output
