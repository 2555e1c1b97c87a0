"""The app's run routes: starting a job (a fill, defueling, replay, table or report), the job list and its
stop, and the results folders with the series of their plots."""

from __future__ import annotations

from pathlib import Path

from flask import Flask, jsonify, request

from tavrin.app.api import Refused, json_body, matrix_error
from tavrin.app.jobs import Jobs
from tavrin.app.workspace import CASE_SUFFIXES, LOG_SUFFIXES, Workspace, folder_kind, run_series
from tavrin.errors import TavrinError


def add_run_routes(app: Flask, ws: Workspace, jobs: Jobs) -> None:
    """Adds the routes of runs and results to ``app`` over the workspace ``ws`` and its ``jobs``."""

    @app.post("/api/run")
    def run():
        data = json_body()
        kind = data.get("kind")
        rel = data.get("path")
        if kind not in ("fill", "defuel", "replay", "table", "report"):
            raise Refused("kind is one of fill, defuel, replay, table, report")
        if kind == "report":
            folder = ws.path(rel, must_exist=True)
            if not folder.is_dir() or folder_kind(folder, [p.name for p in folder.iterdir()]) not in ("fill", "defuel"):
                raise Refused(f"'{rel}': not a fill or defueling results folder")
            params, title, cores, out = {"out": ws.rel(folder)}, f"report of {ws.rel(folder)}", 1, ws.rel(folder)
        elif kind == "table":
            path = ws.path(rel, must_exist=True, suffixes=CASE_SUFFIXES)
            error = matrix_error(path, ws.rel(path))
            if error:
                raise Refused(error["message"])
            from tavrin.table.run import default_out_dir

            out = default_out_dir(Path(ws.rel(path))).as_posix()
            params, title, cores = {"matrix": ws.rel(path), "out": out}, f"table {ws.rel(path)}", jobs.cores
        else:
            path = ws.path(rel, must_exist=True, suffixes=CASE_SUFFIXES)
            rel = ws.rel(path)
            case = _load(path, rel)
            case.source = path  # the results folder is named after the file (a case.yaml: after its folder)
            from tavrin.engine import run as runner

            if kind in ("fill", "defuel"):
                if case.kind != kind:
                    raise Refused(f"{rel}: a {case.kind} case; run it as a {case.kind}")
                out = runner.default_out_dir(case).as_posix()
                params, title = {"case": rel, "out": out}, f"{kind} {rel}"
            else:
                params, out = _replay_params(ws, case, rel, data)
                title = f"replay {params['log']} through {rel}"
            cores = 1
            if kind == "fill":  # its sweep points side by side, as the command line runs them
                cores = min(jobs.cores, runner.sweep_workers(None, len(case.fill_settings.sweep)))
        ws.path(out)  # the results folder is inside the workspace
        busy = [j for j in jobs.jobs if j.state in ("waiting", "running", "stopping") and j.params.get("out") == out]
        if busy:
            raise Refused(f"{out}: job {busy[0].id} is writing this results folder; stop it or wait for it", 409)
        job = jobs.submit(kind, params, title, cores)
        return jsonify(job.public())

    @app.get("/api/jobs")
    def list_jobs():
        return jsonify(jobs=jobs.listed(), cores=jobs.cores, busy=jobs.busy())

    @app.post("/api/jobs/<int:job_id>/stop")
    def stop_job(job_id):
        job = jobs.stop(job_id)
        if job is None:
            raise Refused(f"no job {job_id}", 404)
        return jsonify(job.public())

    @app.get("/api/runs")
    def runs():
        return jsonify(runs=ws.runs())

    @app.get("/api/series")
    def series():
        rel = request.args.get("run", "")
        folder = ws.path(rel, must_exist=True)
        kind = folder_kind(folder, [p.name for p in folder.iterdir()]) if folder.is_dir() else None
        if kind not in ("fill", "defuel", "replay"):
            raise Refused(f"'{rel}': not a fill, defueling or replay results folder")
        given = request.args.get("tcool")
        tcool: float | None
        try:
            tcool = float(given) if given else None
        except ValueError:
            raise Refused(f"tcool: '{given}' is not a number") from None
        try:
            return jsonify(run=ws.rel(folder), kind=kind, **run_series(folder, kind, tcool))
        except TavrinError as error:
            raise Refused(str(error)) from None


def _load(path: Path, rel: str):
    from tavrin.case import loads_case

    try:
        return loads_case(path.read_text(encoding="utf-8"), rel)
    except (OSError, UnicodeDecodeError) as error:
        raise Refused(f"{rel}: the case file cannot be read ({error})") from None
    except TavrinError as error:
        raise Refused(str(error)) from None


def _replay_params(ws: Workspace, case, rel: str, data: dict) -> tuple[dict, str]:
    from tavrin.engine import replay
    from tavrin.measured.columns import parse_columns
    from tavrin.measured.station_log import read_station_log

    if case.kind != "fill":
        raise Refused(f"{rel}: a {case.kind} case; a station log replays a fill case")
    log = ws.path(data.get("log") or "", must_exist=True, suffixes=LOG_SUFFIXES)
    columns = data.get("columns") or ""
    if not isinstance(columns, str) or len(columns) > 500:
        raise Refused("columns: one line like time=t_s,p=P_station[bar],T=T_gas[degC]")
    try:
        chosen = parse_columns([columns] if columns.strip() else None)
        read_station_log(log, chosen, replay.tanks_initial_pressure(case))
    except TavrinError as error:
        raise Refused(str(error).replace(str(log), ws.rel(log))) from None
    out = replay.default_out_dir(case, Path(ws.rel(log))).as_posix()
    params = {"case": rel, "log": ws.rel(log), "columns": columns.strip(), "out": out}
    return params, out
