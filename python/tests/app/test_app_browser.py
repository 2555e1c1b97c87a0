"""``tavrin app`` as a person uses it, in a real headless chromium: open an example, change the ambient
temperature, type a wrong unit and see the message at the field, fix it, run, watch the progress, open the
report, run the case again at another ambient temperature and lay the two runs over each other; and stop a
long run with the stop button. Screenshots are checked for drawn figures.
"""
import json
import os
import re
import signal
import subprocess
import sys

import numpy as np
import pytest

from headless_browser import png_pixels
from test_app_runs import _engines_on

pytestmark = pytest.mark.browser
pytest.importorskip("flask")

AMBIENT = '#form input[data-path="ambient_temperature"]'
BLUE, RED = (0x1F / 255, 0x77 / 255, 0xB4 / 255), (0xD6 / 255, 0x27 / 255, 0x28 / 255)  # runs A and B
TANK_BLUE, TANK_ORANGE = (0x1F / 255, 0x77 / 255, 0xB4 / 255), (0xFF / 255, 0x7F / 255, 0x0E / 255)


@pytest.fixture(scope="module")
def app(tmp_path_factory, engines):
    """``tavrin app WORKSPACE --port 0`` as a user starts it; its printed address.

    TAVRIN_APP_COMMAND names an installed ``tavrin`` command: the app then runs as installed, on its own
    package, pages, examples and engines (the build's are kept out of its environment).
    """
    workspace = tmp_path_factory.mktemp("workspace")
    installed = os.environ.get("TAVRIN_APP_COMMAND")
    if installed:
        command = [installed]
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "TAVRIN_BIN_DIR")}
    else:
        command, env = [sys.executable, "-m", "tavrin"], None
    proc = subprocess.Popen([*command, "app", str(workspace), "--port", "0"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        printed = [proc.stdout.readline(), proc.stdout.readline()]
        url = re.search(r"open (http://127\.0\.0\.1:\d+/\?token=\S+)", printed[1]).group(1)
        yield {"url": url, "base": url.split("/?")[0], "workspace": workspace}
    finally:
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=60)
        assert proc.returncode == 0, err
    assert _engines_on(workspace) == []


def shot(browser, shots, name, selector=None):
    if selector:
        png, _ = browser.element_screenshot(selector)
    else:
        png = browser.screenshot(0, 0, 1280, 1024)
    (shots / f"app-{name}.png").write_bytes(png)
    return png_pixels(png)[..., :3]


def inked(pixels) -> float:
    return float(np.mean(pixels.min(axis=2) < 0.9))


def near(pixels, rgb, tolerance=0.06) -> int:
    return int(np.all(np.abs(pixels - np.array(rgb)) < tolerance, axis=2).sum())


def job_state(browser, selector="#jobs .job"):
    return browser.evaluate(f"document.querySelector('{selector}')?.dataset.state")


def wait_job(browser, states=("done", "failed", "stopped"), timeout=180):
    browser.wait_for(f"{json.dumps(list(states))}.includes(document.querySelector('#jobs .job')?.dataset.state)",
                     timeout=timeout)
    return job_state(browser)


def select_in_editor(browser, line_text, part):
    """Click into the case text and select ``part`` of the line that starts with ``line_text``."""
    browser.click("#editor")
    browser.evaluate(f"""(() => {{ const e = document.querySelector('#editor');
        const at = e.value.indexOf({json.dumps(line_text)}) + {json.dumps(line_text)}.indexOf({json.dumps(part)});
        e.focus(); e.setSelectionRange(at, at + {len(part)}); }})()""")


def edit_field(browser, selector, text):
    browser.replace_text(selector, text)
    browser.press("Enter", "Enter", 13)


def test_from_an_example_to_two_runs_overlaid(browser, app, shots):
    workspace = app["workspace"]
    browser.navigate(app["url"])
    assert browser.evaluate("location.href") == app["base"] + "/"  # the token left the address bar
    assert browser.console_errors() == []
    assert all(u.startswith(app["base"] + "/") or u.startswith("data:") for u in browser.requested_urls())

    # Open the quick example: it is copied into the workspace and shown as a form and as text.
    browser.click('#examples button[data-name="fueling_quick_2tank"]')
    browser.wait_for(f"document.querySelector('{AMBIENT}')?.value === '30 degC'")
    assert (workspace / "fueling_quick_2tank" / "case.yaml").is_file()
    assert browser.evaluate("document.querySelector('#case-path').value") == "fueling_quick_2tank/case.yaml"

    # A wrong unit: the message at the field, the line marked in the text.
    edit_field(browser, AMBIENT, "31 kg")
    message = browser.wait_for(
        "document.querySelector('#form .field-msg[data-path=\"ambient_temperature\"]').textContent")
    assert message == "'31 kg' is not a temperature (unit 'kg'); write it like '25 degC'"
    assert browser.evaluate("document.querySelector('#form .field.bad').dataset.path") == "ambient_temperature"
    assert browser.evaluate("document.querySelector('#gutter .bad').dataset.line") == "3"
    assert browser.evaluate("document.querySelector('#editor').value.split('\\n')[2]") == "ambient_temperature: 31 kg"
    assert browser.evaluate("document.querySelector('#run').disabled") is True
    pixels = shot(browser, shots, "case-wrong-unit")
    assert near(pixels, (0xB4 / 255, 0x23 / 255, 0x18 / 255), 0.05) > 200  # the red of the message and the marks

    # Fixed: no message; the change is only in the text until saved. A third sweep point (-20 degC) gives the
    # progress two points with a time left to show.
    edit_field(browser, AMBIENT, "35 degC")
    edit_field(browser, '#form input[data-path="station.precooling.end"]', "-20 degC")
    browser.wait_for("document.querySelector('#case-status').textContent === 'valid, not saved'")
    assert browser.evaluate("document.querySelectorAll('#form .field.bad, #gutter .bad').length") == 0
    assert "30 degC" in (workspace / "fueling_quick_2tank" / "case.yaml").read_text()

    # The same checks for the text: a unit typed wrong in the editor marks its line and the form's field.
    select_in_editor(browser, "peak_flow: 2 g/s", "2 g/s")
    browser.type_text("2 g")
    browser.wait_for("document.querySelector('#gutter .bad')?.dataset.line === '20'")
    peak_flow = "document.querySelector('#form input[data-path=\"station.limits.peak_flow\"]').value"
    assert browser.evaluate(peak_flow) == "2 g"
    assert browser.evaluate("document.querySelector('#form .field.bad').dataset.path") == "station.limits.peak_flow"
    assert browser.evaluate("document.querySelector('#line-note').textContent").startswith(
        "station.limits.peak_flow: '2 g' is not a mass flow")
    shot(browser, shots, "case-wrong-unit-in-text")
    select_in_editor(browser, "peak_flow: 2 g", "2 g")
    browser.type_text("2 g/s")
    browser.wait_for("document.querySelector('#case-status').textContent === 'valid, not saved'")

    # Run: the case is saved first, the progress shows the sweep point, the run and the time left.
    browser.click("#run")
    browser.wait_for("document.querySelector('#page-runs').classList.contains('active')")
    assert wait_job(browser) == "done"
    seen = browser.evaluate("window.tavrinProgressSeen")
    assert any(re.match(r"point 1/3 Tcool -40\.0 degC, (search run \d+|exporting)", s) for s in seen), seen
    assert any(re.match(r"point [23]/3 Tcool -[32]0\.0 degC, .*about .+ left", s) for s in seen), seen
    assert "ambient_temperature: 35 degC" in (workspace / "fueling_quick_2tank" / "case.yaml").read_text()
    summary = browser.evaluate("document.querySelector('#jobs .job .summary').textContent")
    assert "results in results/fueling_quick_2tank" in summary
    shot(browser, shots, "runs-done")

    # The report in the app.
    browser.click("#jobs .job .open-report")
    browser.wait_for("document.querySelector('#page-report').classList.contains('active')")
    src = browser.wait_for("document.querySelector('#report-frame').dataset.loaded")
    assert src == "/files/results/fueling_quick_2tank/report.html"
    frame = shot(browser, shots, "report-in-app", "#report-frame")
    assert inked(frame) > 0.02

    # Its figures drawn (the report page on its own).
    browser.navigate(app["base"] + src)
    assert browser.console_errors() == []
    boxes = browser.evaluate("""[...document.querySelectorAll('figure.plot svg')].map(s => {
        const r = s.getBoundingClientRect();
        return {x: r.left + scrollX, y: r.top + scrollY, w: r.width, h: r.height}; })""")
    assert len(boxes) == 16  # the sweep overview and five figures per sweep point
    for k, b in enumerate(boxes):
        pixels = png_pixels(browser.screenshot(b["x"], b["y"], b["w"], b["h"]))[..., :3]
        assert 0.02 < inked(pixels) < 0.6, f"figure {k}: {inked(pixels):.3f} of the pixels drawn"
    browser.navigate(app["base"] + "/")

    # The same case at 25 degC, one sweep point, saved under another name: a second run.
    browser.click('#files button[data-name="fueling_quick_2tank/case.yaml"]')
    browser.wait_for(f"document.querySelector('{AMBIENT}')?.value === '35 degC'")
    edit_field(browser, AMBIENT, "25 degC")
    edit_field(browser, '#form input[data-path="station.precooling.end"]', "-40 degC")
    browser.wait_for("document.querySelector('#case-status').textContent === 'valid, not saved'")
    browser.replace_text("#case-path", "quick_25.yaml")
    browser.click("#run")
    browser.wait_for("document.querySelectorAll('#jobs .job').length === 2")
    assert wait_job(browser) == "done"
    assert "ambient_temperature: 25 degC" in (workspace / "quick_25.yaml").read_text()

    # Both runs in the list with their key results; tick them and lay them over each other.
    browser.wait_for("document.querySelectorAll('#runs tbody tr[data-path]').length === 2")
    rows = browser.evaluate("""[...document.querySelectorAll('#runs tbody tr')].map(tr =>
        [tr.dataset.path, tr.children[3].textContent, tr.children[4].textContent])""")
    assert {r[0]: r[1] for r in rows} == {"results/fueling_quick_2tank": "35 degC", "results/quick_25": "25 degC"}
    assert all(re.search(r"Tcool -40 degC: \d+\.\d+ MPa/min", r[2]) for r in rows), rows
    browser.click('#runs .pick[data-path="results/fueling_quick_2tank"]')
    browser.click('#runs .pick[data-path="results/quick_25"]')
    browser.click("#tab-compare")
    browser.wait_for("!!document.querySelector('#overlay-plot')")
    assert browser.evaluate("document.querySelectorAll('#overlay-plot polyline.curve').length") == 2
    column = browser.evaluate("document.querySelector('#cmp-column').value")
    assert re.fullmatch(r"Vehicle tank #\d gas temp \[degC\]", column)
    pixels = shot(browser, shots, "overlay", "#overlay-plot")
    assert near(pixels, BLUE) > 300 and near(pixels, RED) > 150, (near(pixels, BLUE), near(pixels, RED))
    assert 0.02 < inked(pixels) < 0.5
    assert browser.console_errors() == []


def test_the_stop_button_ends_the_engine_and_leaves_no_partial_results(browser, app, shots):
    from tavrin.engine import folder as engine

    workspace = app["workspace"]
    browser.navigate(app["base"] + "/")
    browser.click('#examples button[data-name="fueling_70mpa_2tank"]')
    browser.wait_for(f"document.querySelector('{AMBIENT}')?.value === '25 degC'")
    browser.click("#run")
    browser.wait_for("document.querySelector('#jobs .job')?.dataset.state === 'running' && "
                     "/point 1\\/3/.test(document.querySelector('#jobs .job .progress-text').textContent)", timeout=120)
    assert _engines_on(workspace)
    shot(browser, shots, "running")
    browser.click("#jobs .job .stop")
    assert wait_job(browser) == "stopped"
    message = browser.evaluate("document.querySelector('#jobs .job .message').textContent")
    assert message == "stopped: the engine was ended and its partial results removed"
    assert _engines_on(workspace) == []
    assert engine.result_files(workspace / "results" / "fueling_70mpa_2tank", "fill") == []


def test_a_station_log_uploaded_and_replayed(browser, app, shots, tmp_path):
    from test_app import BAR_LOG

    log = tmp_path / "top_up.csv"
    log.write_text(BAR_LOG, encoding="utf-8")
    browser.navigate(app["base"] + "/")
    browser.click('#examples button[data-name="fueling_quick_2tank"]')
    browser.wait_for("!document.querySelector('#replay-box').hidden")
    browser.set_files("#log-file", [log])
    browser.replace_text("#log-columns", "time=clock [min],T=T_gas [K]")
    browser.click("#replay")
    browser.wait_for("document.querySelector('#page-runs').classList.contains('active') || "
                     "document.querySelector('#run-status').classList.contains('bad')")
    assert browser.evaluate("document.querySelector('#run-status').classList.contains('bad')") is False, \
        browser.evaluate("document.querySelector('#run-status').textContent")
    assert wait_job(browser) == "done"
    assert (app["workspace"] / "logs" / "top_up.csv").read_text(encoding="utf-8") == BAR_LOG
    title = browser.evaluate("document.querySelector('#jobs .job .job-title').textContent")
    assert title.endswith("replay logs/top_up.csv through fueling_quick_2tank/case.yaml")
    browser.wait_for("!!document.querySelector('#runs tr[data-kind=\"replay\"]')")
    assert browser.evaluate("document.querySelector('#runs tr[data-kind=\"replay\"]').dataset.path") == \
        "results/fueling_quick_2tank/replay_top_up"
    shot(browser, shots, "replay-done")


def test_text_typed_while_a_field_edit_is_on_its_way_is_kept(browser, app):
    """A field's edit whose answer comes back after the user typed in the case text (a slow server): both the
    typing and the field's new value end up in the text."""
    browser.navigate(app["base"] + "/")
    browser.click('#examples button[data-name="fueling_quick_2tank"]')
    browser.wait_for(f"!!document.querySelector('{AMBIENT}')?.value")
    # Answers to field edits held back for a second, as on a loaded machine.
    browser.evaluate("""(() => { const plain = window.fetch;
        window.fetch = (url, options) => url !== '/api/edit' ? plain(url, options)
            : plain(url, options).then(r => new Promise(done => setTimeout(() => done(r), 1000))); })()""")
    line = browser.evaluate("document.querySelector('#editor').value.split('\\n').find(l => /^ *peak_flow: /.test(l))")
    old_value = line.split("peak_flow: ")[1]
    edit_field(browser, AMBIENT, "33 degC")
    select_in_editor(browser, line, old_value)
    browser.type_text("3 g/s")
    text = browser.wait_for("(t => t.includes('ambient_temperature: 33 degC') && t)"
                            "(document.querySelector('#editor').value)")
    assert line.replace(old_value, "3 g/s") in text.split("\n")
    assert browser.evaluate(f"document.querySelector('{AMBIENT}').value") == "33 degC"
