"""The frame of the report pages: the style sheet, escaping, tables, figures and the labels of the summary.

A page needs nothing but itself: figures are inline SVG, the style sheet is in the page, there is no script
and no external reference, so it opens offline and can be mailed or archived as one file.
"""

from __future__ import annotations

import html
import re

from tavrin.report.figures import Figure


STYLE = """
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
nav ul { columns: 2; }
"""


def esc(text) -> str:
    return html.escape(str(text), quote=True)


def html_table(header: list[str], rows: list[list], attrs: list[list[str]] | None = None, cls: str = "") -> str:
    out = [f'<table class="{cls}">' if cls else "<table>", "<tr>" + "".join(f"<th>{esc(h)}</th>" for h in header)
           + "</tr>"]
    for r, row in enumerate(rows):
        cells = []
        for c, value in enumerate(row):
            extra = attrs[r][c] if attrs else ""
            numeric = isinstance(value, (int, float)) and not isinstance(value, bool)
            text = f"{value:.3f}" if isinstance(value, float) else esc(value)
            cells.append(f'<td{" class=num" if numeric else ""}{extra}>{text}</td>')
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def column_label(name: str) -> str:
    """A summary line's name as the page shows it: units written out, the state of charge in percent."""
    return (name.replace("[degC]", "[°C]").replace("SOC [-]", "SOC [%]").replace("inejctor", "injector"))


def quantity_name(column: str) -> str:
    return re.sub(r"\s*\[[^\]]*\]$", "", column)


def figure_html(fig: Figure) -> str:
    caption = f"<figcaption>{esc(fig.caption)}</figcaption>" if fig.caption else ""
    return f'<figure class="plot" id="{esc(fig.key)}" data-title="{esc(fig.title)}">{fig.svg}{caption}</figure>'


def page_html(title: str, intro: str, sections: list[tuple[str, str, str]]) -> str:
    """A whole page: the title as heading, ``intro`` (a paragraph of HTML), a list of links to the sections,
    then each section (id, heading, body HTML) in its own ``<section>``."""
    links = "".join(f'<li><a href="#{key}">{esc(name)}</a></li>' for key, name, _ in sections)
    page = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        f"<title>{esc(title)}</title><style>{STYLE}</style></head><body>",
        f"<h1>{esc(title)}</h1>",
        intro,
        f"<nav><ul>{links}</ul></nav>",
    ]
    for key, name, body in sections:
        page.append(f'<section id="{key}"><h2>{esc(name)}</h2>\n{body}\n</section>')
    page.append("</body></html>\n")
    return "\n".join(page)
