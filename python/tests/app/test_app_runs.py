"""``tavrin app``'s runs through its job queue, with the engines: one engine per core, a clean stop, a replay
of an uploaded log, a defueling and a table, and the runs listed with their key results.

They test the app's scheduling and reading, not the engines, so sanitizer builds skip them (CTest entry
python_app_runs).
"""

import io
import time
from pathlib import Path

import pytest

pytest.importorskip("flask")

from app_fixtures import QUICK, TOKEN  # noqa: E402
from test_app import BAR_LOG  # noqa: E402
from tavrin.app.server import create_app  # noqa: E402


def _wait(client, job_id, states, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        listed = client.get("/api/jobs", headers={"X-Tavrin-Token": TOKEN}).json["jobs"]
        job = next(j for j in listed if j["id"] == job_id)
        if job["state"] in states:
            return job
        time.sleep(0.2)
    raise TimeoutError(f"job {job_id} did not reach {states}: {job}")


def _engines_on(workspace: Path) -> list[str]:
    """Command lines of running processes that read a run configuration inside ``workspace``."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                cmd = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            if f"{workspace}/" in cmd and "Inf.txt" in cmd:
                found.append(cmd)
    return found


def test_one_engine_per_core_and_a_stop_that_ends_the_engine_cleanly(engines, workspace):
    from tavrin.engine import folder as engine

    app = create_app(workspace, token=TOKEN, cores=1)
    client = app.test_client()
    h = {"X-Tavrin-Token": TOKEN}
    try:
        opened = client.post("/api/open", json={"source": "example", "name": "fueling_70mpa_2tank"}, headers=h).json
        assert opened["path"] == "fueling_70mpa_2tank/case.yaml" and opened["error"] is None
        long = client.post("/api/run", json={"kind": "fill", "path": opened["path"]}, headers=h).json
        quick = client.post("/api/run", json={"kind": "fill", "path": "quick.yaml"}, headers=h).json
        assert long["state"] == "running" and quick["state"] == "waiting"  # one core: one engine
        (workspace / "other.yaml").write_text(QUICK, encoding="utf-8")
        other = client.post("/api/run", json={"kind": "fill", "path": "other.yaml"}, headers=h).json
        taken_off = client.post(f"/api/jobs/{other['id']}/stop", json={}, headers=h).json
        assert taken_off["state"] == "stopped" and taken_off["started"] is None
        again = client.post("/api/run", json={"kind": "fill", "path": opened["path"]}, headers=h)
        assert again.status_code == 409  # the same results folder is being written
        job = _wait(client, long["id"], ("running",))
        deadline = time.monotonic() + 60
        while not _engines_on(workspace) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert _engines_on(workspace), "the engine never started"
        assert client.post(f"/api/jobs/{long['id']}/stop", json={}, headers=h).status_code == 200
        job = _wait(client, long["id"], ("stopped", "failed", "done"))
        assert job["state"] == "stopped", job
        assert _engines_on(workspace) == [] or all(str(workspace / "results" / "quick") in c
                                                   for c in _engines_on(workspace))
        assert engine.result_files(workspace / "results" / "fueling_70mpa_2tank", "fill") == []
        done = _wait(client, quick["id"], ("done", "failed", "stopped"))
        assert done["state"] == "done", done
        assert done["result"]["folder"] == "results/quick" and done["result"]["report"] == "results/quick/report.html"
        assert (workspace / "results" / "quick" / "report.html").is_file()
        runs = {r["path"]: r for r in client.get("/api/runs", headers=h).json["runs"]}
        assert runs["results/quick"]["kind"] == "fill" and runs["results/quick"]["ambient"] == 30.0
        assert [p["tcool"] for p in runs["results/quick"]["points"]] == [-40.0, -30.0]
        assert "results/fueling_70mpa_2tank" not in runs and "results/other" not in runs
        # A results folder without its page: the report is written on request.
        (workspace / "results" / "quick" / "report.html").unlink()
        report = client.post("/api/run", json={"kind": "report", "path": "results/quick"}, headers=h).json
        assert _wait(client, report["id"], ("done", "failed"))["state"] == "done"
        assert (workspace / "results" / "quick" / "report.html").is_file()
        refused = client.post("/api/run", json={"kind": "report", "path": "logs"}, headers=h)
        assert refused.status_code in (400, 403)
    finally:
        app.config["TAVRIN_JOBS"].shutdown()
    assert _engines_on(workspace) == []


def test_a_replay_of_an_uploaded_log(engines, client, workspace):
    h = {"X-Tavrin-Token": TOKEN}
    up = client.post("/api/upload", headers=h, data={"log": (io.BytesIO(BAR_LOG.encode()), "bar.csv")},
                     content_type="multipart/form-data").json
    bad = client.post("/api/run", headers=h, json={"kind": "replay", "path": "quick.yaml", "log": up["path"],
                                                   "columns": "p=P[bar]"})
    assert bad.status_code == 400
    assert bad.json["message"].startswith("--columns: p=P[bar]: no column 'P' in logs/bar.csv")
    job = client.post("/api/run", headers=h, json={"kind": "replay", "path": "quick.yaml", "log": up["path"],
                                                   "columns": "time=clock [min],T=T_gas [K]"}).json
    done = _wait(client, job["id"], ("done", "failed", "stopped"))
    assert done["state"] == "done", done
    assert done["result"]["folder"] == "results/quick/replay_bar"
    assert (workspace / done["result"]["report"]).is_file()
    runs = {r["path"]: r for r in client.get("/api/runs", headers=h).json["runs"]}
    assert runs["results/quick/replay_bar"]["kind"] == "replay"
    assert runs["results/quick/replay_bar"]["ended_by"] in ("fill-end rule", "end of log")
    assert runs["results/quick/replay_bar"]["ambient"] == 30.0
    series = client.get("/api/series?run=results/quick/replay_bar", headers=h).json
    assert series["columns"][0] == "Time [s]" and len(series["data"]["Time [s]"]) > 5


def test_a_defueling_and_a_table_run_and_are_listed(engines, workspace):
    # Two cores: the defueling takes one, the table waits for both.
    (workspace / "matrix2.yaml").write_text(
        "title: two cells\nbase: quick.yaml\naxes:\n  ambient_temperature: [20 degC, 30 degC]\n"
        "  precooling: {start: -40 degC, end: -40 degC, step: 10 K}\n", encoding="utf-8")
    app = create_app(workspace, token=TOKEN, cores=2)
    client = app.test_client()
    h = {"X-Tavrin-Token": TOKEN}
    try:
        opened = client.post("/api/open", json={"source": "example", "name": "defueling_fast"}, headers=h).json
        defuel = client.post("/api/run", json={"kind": "defuel", "path": opened["path"]}, headers=h).json
        table = client.post("/api/run", json={"kind": "table", "path": "matrix2.yaml"}, headers=h).json
        assert (defuel["state"], defuel["cores"]) == ("running", 1)
        assert (table["state"], table["cores"]) == ("waiting", 2)
        assert _wait(client, defuel["id"], ("done", "failed"))["state"] == "done"
        done = _wait(client, table["id"], ("done", "failed"))
        assert done["state"] == "done", done
        assert done["result"]["report"] == "results/matrix2/table.html"
        runs = {r["path"]: r for r in client.get("/api/runs", headers=h).json["runs"]}
        assert runs["results/matrix2"]["kind"] == "table" and runs["results/matrix2"]["rows"] == 2
        assert not any(p.startswith("results/matrix2/") for p in runs)  # the cells are the table's own
        assert runs["results/defueling_fast"]["kind"] == "defuel"
        assert runs["results/defueling_fast"]["end_time"] > 0
        assert runs["results/defueling_fast"]["report"] == "results/defueling_fast/report.html"
    finally:
        app.config["TAVRIN_JOBS"].shutdown()
