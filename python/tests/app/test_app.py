"""``tavrin app`` without a browser: the form's edits of a case text, the access token, paths kept inside the
workspace, uploads, the default binding, and runs through the job queue (one engine per core, a clean stop).
"""

import io
import re
import signal
import subprocess
import sys
import urllib.error
import urllib.request
from pathlib import Path

import pytest

flask = pytest.importorskip("flask")

from app_fixtures import QUICK, TOKEN  # noqa: E402
from tavrin.app import casedoc  # noqa: E402
from tavrin.cli.app import is_loopback  # noqa: E402
from tavrin.app.server import MAX_UPLOAD, create_app  # noqa: E402

# A station log in bar, K and minutes: a top-up of the quick case's small tanks with a pause at 25 MPa.
BAR_LOG = ("clock [min],P_station [bar],T_gas [K],T_tank3\n"
           "0,200,303.15,36.7\n0.05,250,273.15,40.2\n0.1333333333333333,250,263.15,41.0\n"
           "0.25,300,253.15,44.5\n1,320,243.15,47.0\n")


# --- the form's edits of the case text ------------------------------------------------------------------------

@pytest.mark.parametrize(
    "keys, value, before, after",
    [
        (["ambient_temperature"], "35 degC", "ambient_temperature: 30 degC\n", "ambient_temperature: 35 degC\n"),
        # comments and the rest of the line stay as written
        (["a", "b"], "2 MPa", "a:\n  b: 1 MPa  # note\n  c: 3\n", "a:\n  b: 2 MPa  # note\n  c: 3\n"),
        # an optional key that is absent is added at the end of its mapping, at its keys' column
        (["a", "d"], "5 K", "a:\n  b: 1\n  c: 3\n\nz: 1\n", "a:\n  b: 1\n  c: 3\n  d: 5 K\n\nz: 1\n"),
        (["a", "d"], "5 K", "a:\n  b: 1", "a:\n  b: 1\n  d: 5 K\n"),
        # emptied: the key's line goes (the case's default applies)
        (["a", "b"], "", "a:\n  b: 1\n  c: 3\n", "a:\n  c: 3\n"),
        # a value YAML would read as something else is quoted
        (["title"], "a: b", "title: x\n", 'title: "a: b"\n'),
        (["title"], "#1", "title: x\n", 'title: "#1"\n'),
        (["t"], "true", "t: false\n", "t: true\n"),
        # quoted values are replaced whole
        (["title"], "new", 'title: "old one"  # c\n', "title: new  # c\n"),
        (["k"], "3", "k:\nz: 1\n", "k: 3\nz: 1\n"),
    ],
)
def test_a_form_edit_changes_one_value_in_place(keys, value, before, after):
    assert casedoc.set_value(before, keys, value) == after


@pytest.mark.parametrize(
    "keys, value, text, message",
    [
        (["a", "b"], "1\n2", "a:\n  b: 1\n", "one line"),
        (["a", "x", "y"], "1", "a:\n  b: 1\n", "has no 'a.x'"),
        (["liner", "thickness"], "", "liner: {material: HDPE, thickness: 6 mm}\n", "inside a {...} mapping"),
        (["liner", "extra"], "1", "liner: {material: HDPE}\n", "written as {...}"),
        (["a"], "1", "a:\n  b: 1\n", "mapping or a list"),
        (["a"], "1", "a: [1\n", "not valid YAML"),
    ],
)
def test_a_form_edit_that_cannot_be_made_says_why(keys, value, text, message):
    with pytest.raises(casedoc.EditError, match=re.escape(message)):
        casedoc.set_value(text, keys, value)


def test_form_fields_are_the_common_keys_with_their_values_lines_and_choices():
    form = casedoc.form_fields(QUICK)
    fields = {f["path"]: f for f in form["fields"]}
    assert form["kind"] == "fill"
    assert fields["ambient_temperature"]["value"] == "30 degC" and fields["ambient_temperature"]["line"] == 3
    assert fields["station.precooling.step"]["value"] == "10 K"
    assert fields["stop.decided_by"]["choices"] == ["coldest tank", "hottest tank"]
    assert fields["tanks.Tank 7.initial_pressure"]["value"] == "21 MPa"
    tank_3 = fields["tanks.Tank 3.initial_pressure"]
    assert not tank_3["present"] and tank_3["optional"]
    assert "stop.pressure" not in fields  # this case stops on the state of charge
    assert casedoc.form_fields("kind: [")["fields"] == []


@pytest.mark.parametrize(
    "value, path, text",
    [
        ("31 kg", "ambient_temperature", "'31 kg' is not a temperature (unit 'kg'); write it like '25 degC'"),
        ("31", "ambient_temperature", None),
        ("35 degC", None, None),
    ],
)
def test_every_edit_is_checked_by_the_case_loader(value, path, text):
    edited = casedoc.set_value(QUICK, ["ambient_temperature"], value)
    error = casedoc.check(edited, "quick.yaml")
    if path is None:
        assert error is None
    else:
        assert error["line"] == 3 and error["path"] == path
        assert text is None or error["text"] == text


def test_the_templates_are_valid_cases_of_their_kind():
    from tavrin.app.workspace import TEMPLATES
    from tavrin.case import load_case

    found = {p.stem: load_case(p).kind for p in TEMPLATES.glob("*.yaml")}
    assert found == {"fill": "fill", "defuel": "defuel"}


# --- the access token and the workspace's bounds ----------------------------------------------------------------

@pytest.mark.parametrize("url", ["/", "/static/app.js", "/api/state", "/api/jobs", "/api/runs",
                                 "/files/results/r/report.html", "/files/nothing", "/no/such/page"])
@pytest.mark.parametrize("given", [{}, {"headers": {"X-Tavrin-Token": "wrong"}}, {"query_string": {"token": ""}},
                                   {"query_string": {"token": TOKEN[:-1]}}])
def test_without_the_token_every_request_is_refused(client, url, given):
    response = client.get(url, **given)
    assert response.status_code == 403
    assert b"report" not in response.data and b"function" not in response.data


def test_a_post_without_the_token_changes_nothing(client, workspace):
    response = client.post("/api/save", json={"path": "new.yaml", "text": "kind: fill\n"})
    assert response.status_code == 403
    assert not (workspace / "new.yaml").exists()


def test_the_printed_address_sets_a_strict_cookie_and_drops_the_token_from_the_address(client):
    response = client.get(f"/?token={TOKEN}")
    assert response.status_code == 303 and response.headers["Location"].endswith("/")
    cookie = response.headers["Set-Cookie"]
    assert re.match(rf"tavrin_[0-9a-f]{{12}}={TOKEN}; ", cookie)
    assert "HttpOnly" in cookie and "SameSite=Strict" in cookie
    page = client.get("/")  # the test client keeps the cookie, as a browser does
    assert page.status_code == 200 and b"<title>Tavrin</title>" in page.data
    assert client.get("/api/state", headers={"X-Tavrin-Token": TOKEN}).status_code == 200


def test_two_apps_keep_their_own_cookies(workspace):
    first = create_app(workspace, token=TOKEN).test_client()
    second = create_app(workspace, token=TOKEN + "2").test_client()
    name_one = first.get(f"/?token={TOKEN}").headers["Set-Cookie"].split("=")[0]
    name_two = second.get(f"/?token={TOKEN}2").headers["Set-Cookie"].split("=")[0]
    assert name_one != name_two


def test_a_form_post_from_another_page_is_refused(client, workspace):
    # A page elsewhere can post a form (no preflight) but not JSON: the app reads JSON only.
    response = client.post("/api/save", data={"path": "x.yaml", "text": "kind: fill"},
                           headers={"X-Tavrin-Token": TOKEN})
    assert response.status_code == 415
    assert not (workspace / "x.yaml").exists()


OUT_OF_WORKSPACE = ["../outside/secret.yaml", "/etc/hostname.yaml", "link/secret.yaml", "a/../../outside/secret.yaml",
                    "~/x.yaml"]


@pytest.mark.parametrize("name", OUT_OF_WORKSPACE)
def test_paths_out_of_the_workspace_are_refused(client, workspace, name):
    h = {"X-Tavrin-Token": TOKEN}
    opened = client.post("/api/open", json={"source": "file", "name": name}, headers=h)
    assert opened.status_code == 403, opened.json
    assert "kind: fill" not in opened.get_data(as_text=True)
    saved = client.post("/api/save", json={"path": name, "text": "kind: fill\n"}, headers=h)
    assert saved.status_code == 403
    assert (workspace.parent / "outside" / "secret.yaml").read_text() == "kind: fill\n"
    ran = client.post("/api/run", json={"kind": "fill", "path": name}, headers=h)
    assert ran.status_code == 403


@pytest.mark.parametrize("url", ["/files/link/secret.txt", "/files/%2e%2e/outside/secret.txt",
                                 "/files/..%2foutside/secret.txt", "/files//etc/hostname",
                                 "/api/series?run=../outside", "/api/series?run=link"])
def test_files_out_of_the_workspace_are_not_served(client, url):
    response = client.get(url, headers={"X-Tavrin-Token": TOKEN})
    assert response.status_code in (403, 404, 308)  # 308: "//" merged into "/", inside the workspace then
    assert b"TOP-SECRET-CONTENT" not in response.data


def test_pages_of_results_folders_are_served_sandboxed(client):
    response = client.get("/files/results/r/report.html", headers={"X-Tavrin-Token": TOKEN})
    assert response.status_code == 200 and response.data == b"<p>report</p>"
    assert response.headers["Content-Security-Policy"].startswith("sandbox;")


def test_uploads_are_size_limited_and_named_inside_the_logs_folder(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    big = client.post("/api/upload", headers=h,
                      data={"log": (io.BytesIO(b"0" * (MAX_UPLOAD + 1)), "big.csv")},
                      content_type="multipart/form-data")
    assert big.status_code == 413
    assert not (workspace / "logs" / "big.csv").exists()
    sly = client.post("/api/upload", headers=h, data={"log": (io.BytesIO(b"t,p,T\n0,1,2\n"), "../../../sly.csv")},
                      content_type="multipart/form-data")
    assert sly.status_code == 200 and sly.json["path"] == "logs/sly.csv"
    assert (workspace / "logs" / "sly.csv").read_bytes() == b"t,p,T\n0,1,2\n"
    wrong = client.post("/api/upload", headers=h, data={"log": (io.BytesIO(b"x"), "run.sh")},
                        content_type="multipart/form-data")
    assert wrong.status_code == 400


def test_a_template_opens_unsaved_under_a_free_name(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    (workspace / "new_fill.yaml").write_text("kind: fill\n", encoding="utf-8")
    opened = client.post("/api/open", json={"source": "template", "name": "fill"}, headers=h).json
    assert ((opened["path"], opened["saved"], opened["kind"], opened["error"])
            == ("new_fill_2.yaml", False, "fill", None))
    assert not (workspace / "new_fill_2.yaml").exists()
    for name in ("../fill", "fill.yaml", "nothing"):
        assert client.post("/api/open", json={"source": "template", "name": name}, headers=h).status_code == 404


def test_validation_pages_are_listed_beside_the_runs(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    (workspace / "results" / "validation").mkdir()
    (workspace / "results" / "validation" / "validation.html").write_text("<p>v</p>", encoding="utf-8")
    runs = {r["path"]: r for r in client.get("/api/runs", headers=h).json["runs"]}
    assert runs["results/validation"]["kind"] == "validation"
    assert runs["results/validation"]["validation"] == "results/validation/validation.html"
    assert "results/r" not in runs  # a report page alone is no run
    page = client.get("/files/results/validation/validation.html", headers=h)
    assert page.status_code == 200 and page.data == b"<p>v</p>"


def test_a_matrix_text_is_checked_with_its_base_case(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    text = ("base: quick.yaml\naxes:\n  ambient_temperature: [20 degC, 30 kg]\n"
            "  precooling: {start: -40 degC, end: -40 degC, step: 10 K}\n")
    checked = client.post("/api/check", json={"path": "m.yaml", "text": text}, headers=h).json
    assert checked["form"]["kind"] == "table"
    assert checked["error"]["message"].startswith("m.yaml:3: ")
    assert "'30 kg' is not a temperature" in checked["error"]["message"]
    fixed = client.post("/api/check", json={"path": "m.yaml", "text": text.replace("30 kg", "30 degC")}, headers=h).json
    assert fixed["error"] is None
    assert sorted(p.name for p in workspace.iterdir()) == ["link", "quick.yaml", "results"]  # nothing left behind


def test_saving_writes_the_text_as_the_case_file(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    text = casedoc.set_value(QUICK, ["ambient_temperature"], "35 degC")
    saved = client.post("/api/save", json={"path": "sub/q35.yaml", "text": text}, headers=h)
    assert saved.status_code == 200 and saved.json["error"] is None
    assert (workspace / "sub" / "q35.yaml").read_text(encoding="utf-8") == text
    from tavrin.case import load_case

    assert load_case(workspace / "sub" / "q35.yaml").ambient_temperature == 35.0
    assert client.post("/api/save", json={"path": "results/x.yaml", "text": text}, headers=h).status_code == 400
    assert client.post("/api/save", json={"path": "x.sh", "text": text}, headers=h).status_code == 403


# --- the command: its address and binding -----------------------------------------------------------------------

@pytest.mark.parametrize("host, loopback", [("127.0.0.1", True), ("localhost", True), ("::1", True), ("[::1]", True),
                                            ("127.3.2.1", True), ("0.0.0.0", False), ("::", False),
                                            ("192.0.2.7", False), ("example.org", False)])
def test_loopback_addresses(host, loopback):
    assert is_loopback(host) is loopback


def _listening(port: int) -> list[str]:
    """Local addresses listening on ``port`` (IPv4, from /proc/net/tcp, state 0A = LISTEN)."""
    found = []
    for line in Path("/proc/net/tcp").read_text().splitlines()[1:]:
        local, state = line.split()[1], line.split()[3]
        address, hex_port = local.split(":")
        if int(hex_port, 16) == port and state == "0A":
            found.append(".".join(str(int(address[i:i + 2], 16)) for i in (6, 4, 2, 0)))
    return found


def test_by_default_the_app_listens_on_loopback_only_and_needs_its_token(tmp_path):
    proc = subprocess.Popen([sys.executable, "-m", "tavrin", "app", str(tmp_path), "--port", "0"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        lines = [proc.stdout.readline() for _ in range(2)]
        url = re.search(r"open (http://\S+)", lines[1]).group(1)
        m = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([\w-]{32})", url)
        assert m, url
        port = int(m.group(1))
        assert _listening(port) == ["127.0.0.1"]
        with pytest.raises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(f"http://127.0.0.1:{port}/api/state", timeout=10)
        assert refused.value.code == 403
        request = urllib.request.Request(f"http://127.0.0.1:{port}/api/state", headers={"X-Tavrin-Token": m.group(2)})
        with urllib.request.urlopen(request, timeout=10) as answer:
            assert answer.status == 200
    finally:
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=30)
    assert proc.returncode == 0, err
    assert "warning" not in err


def test_another_address_is_warned_about(tmp_path):
    # 192.0.2.7 (a documentation address) is on no interface here: the warning comes, then the bind fails.
    done = subprocess.run([sys.executable, "-m", "tavrin", "app", str(tmp_path), "--host", "192.0.2.7", "--port", "0"],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    assert done.stderr.startswith("tavrin app: warning: listening on 192.0.2.7, not on this machine's loopback address")
    assert "tavrin: 192.0.2.7:0: cannot listen there" in done.stderr
    assert "token" not in done.stdout


@pytest.mark.parametrize("args, message", [(["--port", "70000"], "--port: 70000 is not a port"),
                                           (["no-such-folder"], "no-such-folder: the workspace is not a folder")])
def test_bad_arguments_stop_with_a_message(tmp_path, args, message):
    done = subprocess.run([sys.executable, "-m", "tavrin", "app", *args], capture_output=True, text=True, cwd=tmp_path,
                          timeout=60)
    assert done.returncode == 1 and message in done.stderr


def test_a_case_with_a_fault_does_not_run(client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    (workspace / "bad.yaml").write_text(QUICK.replace("30 degC", "30 kg", 1), encoding="utf-8")
    response = client.post("/api/run", json={"kind": "fill", "path": "bad.yaml"}, headers=h)
    assert response.status_code == 400
    assert response.json["message"].startswith("bad.yaml:3: ambient_temperature: '30 kg' is not a temperature")
    wrong_kind = client.post("/api/run", json={"kind": "defuel", "path": "quick.yaml"}, headers=h)
    assert wrong_kind.status_code == 400 and "a fill case" in wrong_kind.json["message"]
