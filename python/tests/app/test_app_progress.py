"""The progress events of an app job, from the command line's own progress bars of a serial and a parallel
fill sweep: the text names the sweep point, its fill run and the time left, whichever bar drew it."""
import itertools
import re

import pytest

import tavrin.engine.progress as progress_module
from tavrin.app.worker import ProgressStream
from tavrin.engine.progress import FillProgress, SweepProgress

SWEEP = [-40.0, -30.0, -20.0]


class Events:
    def __init__(self):
        self.sent = []

    def send(self, event, **fields):
        self.sent.append((event, fields))


def serial(stream):
    bar = FillProgress(SWEEP, stream, tty=True)
    bar.feed("Tprecool: -40.0 C")
    bar.feed("Iteration #2:  55.0 % (fueling time:  120.0 s)")
    bar.feed("Exporting data:  40.0 %")
    bar.feed("*  35.000  20.000  180.000")
    bar.feed("Tprecool: -30.0 C")
    bar.feed("Iteration #1:  10.0 % (fueling time:  120.0 s)")


def parallel(stream):
    bar = SweepProgress(SWEEP, stream, tty=True)
    bar.point_started(1)
    bar.point_started(2)
    bar.feed(2, "Iteration #3:  55.0 % (fueling time:  120.0 s)")
    bar.feed(1, "Exporting data:  40.0 %")
    bar.point_done(1)
    bar.point_started(3)
    bar.feed(3, "Iteration #1:  10.0 % (fueling time:  120.0 s)")


@pytest.mark.parametrize("draw, first, later", [
    (serial, r"point 1/3 Tcool -40\.0 degC, exporting, \d+ s, estimating time left$",
     r"point 2/3 Tcool -30\.0 degC, search run 1, \d+ s, about .+ left$"),
    (parallel, r"point 1/3 Tcool -40\.0 degC, exporting; point 2/3 Tcool -30\.0 degC, search run 3; "
               r"0/3 points done, \d+ s, estimating time left$",
     r"point 2/3 Tcool -30\.0 degC, search run 3; point 3/3 Tcool -20\.0 degC, search run 1; "
     r"1/3 points done, \d+ s, about .+ left$"),
])
def test_fill_progress_names_point_run_and_time_left(draw, first, later, monkeypatch):
    clock = itertools.count(0.0, 0.5)  # half a second between two looks at the clock: every line is drawn
    monkeypatch.setattr(progress_module.time, "monotonic", lambda: next(clock))
    events = Events()
    draw(ProgressStream(events, SWEEP))
    shown = [fields for event, fields in events.sent if event == "progress"]
    texts = [p["text"] for p in shown]
    assert any(re.match(first, t) for t in texts), texts
    last = shown[-1]
    assert re.match(later, last["text"]), texts
    assert (last["point"], last["points"]) == (2, 3)
    assert "left" in last and "%" not in last["text"]
    fractions = [p["fraction"] for p in shown]
    assert fractions == sorted(fractions) and 0 < fractions[-1] < 1  # the bar only grows
    assert [e for e, _ in events.sent if e == "log"] == []
