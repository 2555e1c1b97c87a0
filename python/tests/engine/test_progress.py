"""Progress from the engines' console lines: a plain line per sweep point off a terminal, a bar on one."""

import io

from tavrin.engine.progress import DefuelProgress, FillProgress

STARS = "*" * 19
FILL_CONSOLE = [
    "Tamb: 25.0 C", "Tprecool: -40.0 C", "Pini: 2.0 MPa", "APRRstandard: -- MPa/min",
    f"{STARS} Iteration #1: 12.50 % (fueling time:  1.00 s) {STARS}",
    f"{STARS} Iteration #2: 99.00 % (fueling time: 80.00 s) {STARS}",
    "Tprecool: -40.0 C", "APRRstandard: 20.539 MPa/min",
    f"{STARS} Exporting data: 50.00 % {STARS}",
    f"{STARS} Exporting data: 100.0 % {STARS}70.000  2.000  198.650",
    "Tprecool: -30.0 C",
    f"{STARS} Iteration #1: 10.00 % (fueling time:  1.00 s) {STARS}",
    f"{STARS} Exporting data: 100.0 % {STARS}70.000  2.000  201.000",
]


def test_plain_lines_off_a_terminal():
    out = io.StringIO()
    progress = FillProgress([-40.0, -30.0], out, tty=False)
    for line in FILL_CONSOLE:
        progress.feed(line)
    progress.close()
    lines = out.getvalue().splitlines()
    assert len(lines) == 2
    assert lines[0].startswith("sweep point 1 of 2 (Tcool -40.0 degC) done in ") and "left" in lines[0]
    assert lines[1].startswith("sweep point 2 of 2 (Tcool -30.0 degC) done in ") and "left" not in lines[1]


def test_bar_on_a_terminal_shows_point_run_and_time_left():
    out = io.StringIO()
    progress = FillProgress([-40.0, -30.0], out, tty=True)
    for line in FILL_CONSOLE[:11]:
        progress.feed(line)
    progress.last_draw = 0.0
    progress.feed(FILL_CONSOLE[11])
    last = out.getvalue().split("\r")[-1]
    assert "point 2/2 Tcool -30.0 degC, run 1 at  10.0 %" in last and "left" in last


def test_defueling_progress_toward_a_pressure_stop():
    out = io.StringIO()
    progress = DefuelProgress(70.0, 5.0, out, tty=True)
    progress.feed("Time=120 [s]  Veh tank #1 press=37.50 MPa  Veh tank #1 temp=-12.00 C")
    assert "############------------] t = 120 s, tank #1 37.50 MPa -12.00 degC" in out.getvalue()


def test_a_point_without_an_answer_still_counts_as_over():
    """A point that ends without an answer has no exporting run; the next point is counted after it."""
    out = io.StringIO()
    progress = FillProgress([-40.0, -30.0], out, tty=False)
    for line in FILL_CONSOLE[:6] + FILL_CONSOLE[10:]:  # -40 degC: the search runs, nothing is exported
        progress.feed(line)
    lines = out.getvalue().splitlines()
    assert len(lines) == 1 and lines[0].startswith("sweep point 2 of 2 (Tcool -30.0 degC) done in ")
