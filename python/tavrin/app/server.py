"""The app's HTTP side: a Flask application over the workspace, the case checker, the jobs and the results.

Every request carries the access token (a cookie set from ``?token=`` on the first visit, or the header
``X-Tavrin-Token``); without it the answer is 403. Paths from requests are checked by Workspace.path.
The pages of the results folders are served with a sandboxing Content-Security-Policy: they show, they run
no script and cannot call the app. The routes of runs, jobs and results are added by tavrin.app.runs.
"""

from __future__ import annotations

import hashlib
import os
import re
import secrets
from pathlib import Path

from flask import Flask, jsonify, redirect, request, send_file, send_from_directory
from werkzeug.exceptions import HTTPException, RequestEntityTooLarge
from werkzeug.utils import secure_filename

from tavrin.app import casedoc
from tavrin.app.api import Refused, json_body, matrix_error
from tavrin.app.jobs import Jobs
from tavrin.app.runs import add_run_routes
from tavrin.app.workspace import (CASE_SUFFIXES, LOG_SUFFIXES, LOGS, RESULTS, TEMPLATES, PathRefused, Workspace,
                                  examples_dir, file_kind)
from tavrin.errors import TavrinError

STATIC = Path(__file__).resolve().parent / "static"
HEADER = "X-Tavrin-Token"
MAX_UPLOAD = 32 * 1024 * 1024  # bytes of one request: a station log of hours at 10 Hz is a few MB
MAX_CASE_TEXT = 1024 * 1024  # characters of a case text
SERVED = {".html": "text/html", ".png": "image/png", ".svg": "image/svg+xml", ".csv": "text/plain",
          ".txt": "text/plain", ".yaml": "text/plain", ".yml": "text/plain", ".dat": "text/plain"}
PAGE_POLICY = "sandbox; default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:"
APP_POLICY = ("default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
              "frame-src 'self'; connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'self'")


def create_app(workspace: str | Path, token: str | None = None, cores: int | None = None) -> Flask:
    """The app over ``workspace``; ``token`` is made with secrets.token_urlsafe when not given."""
    ws = Workspace(workspace)
    app = Flask(__name__, static_folder=None)
    app.config["MAX_CONTENT_LENGTH"] = MAX_UPLOAD
    app.config["TAVRIN_TOKEN"] = token or secrets.token_urlsafe(24)
    # Cookies are kept per host, not per port: each app's cookie has a name of its own, so two apps on one
    # machine do not overwrite each other's token.
    cookie = "tavrin_" + hashlib.sha256(app.config["TAVRIN_TOKEN"].encode()).hexdigest()[:12]
    app.config["TAVRIN_WORKSPACE"] = ws
    jobs = Jobs(ws, cores)
    app.config["TAVRIN_JOBS"] = jobs

    def token_ok() -> bool:
        expected = app.config["TAVRIN_TOKEN"]
        for given in (request.headers.get(HEADER), request.cookies.get(cookie), request.args.get("token")):
            if given and secrets.compare_digest(given.encode(), expected.encode()):
                return True
        return False

    @app.before_request
    def guard():
        if not token_ok():
            message = "403: this app answers only with its access token; open the address it printed when it started"
            if request.path.startswith("/api/"):
                return jsonify(message=message), 403
            return message, 403, {"Content-Type": "text/plain; charset=utf-8"}
        if request.method == "POST" and request.path.startswith("/api/") and not request.path.startswith("/api/upload"):
            if not request.is_json:
                return jsonify(message="a JSON request is expected"), 415
        return None

    @app.after_request
    def headers(response):
        response.headers.setdefault("Content-Security-Policy", APP_POLICY)
        response.headers["X-Content-Type-Options"] = "nosniff"
        response.headers["Referrer-Policy"] = "no-referrer"
        response.headers["Cache-Control"] = "no-store"
        return response

    @app.errorhandler(Refused)
    def refused(error):
        return jsonify(message=str(error)), error.status

    @app.errorhandler(PathRefused)
    def path_refused(error):
        return jsonify(message=str(error)), 403

    @app.errorhandler(TavrinError)
    def front_end_error(error):
        return jsonify(message=str(error)), 400

    @app.errorhandler(RequestEntityTooLarge)
    def too_large(error):
        return jsonify(message=f"the upload is larger than {MAX_UPLOAD // (1024 * 1024)} MB"), 413

    @app.errorhandler(HTTPException)
    def http_error(error):
        return jsonify(message=f"{error.code}: {error.description}"), error.code

    def text_of(data: dict) -> str:
        text = data.get("text")
        if not isinstance(text, str):
            raise Refused("the case text is missing")
        if len(text) > MAX_CASE_TEXT:
            raise Refused(f"the case text is longer than {MAX_CASE_TEXT} characters")
        return text

    def case_name(data: dict) -> str:
        name = data.get("path") or "case.yaml"
        if not isinstance(name, str):
            raise Refused("the case file name must be text")
        return name

    def checked(text: str, name: str) -> dict:
        return {"error": casedoc.check(text, name), "form": casedoc.form_fields(text)}

    # --- pages ---------------------------------------------------------------------------------------------

    @app.get("/")
    def index():
        if "token" in request.args:  # the printed address: keep the token as a cookie, drop it from the URL
            response = redirect("/", 303)
            response.set_cookie(cookie, app.config["TAVRIN_TOKEN"], httponly=True, samesite="Strict", path="/")
            return response
        return send_from_directory(STATIC, "index.html")

    @app.get("/static/<path:name>")
    def static_file(name):
        return send_from_directory(STATIC, name)

    @app.get("/files/<path:rel>")
    def workspace_file(rel):
        path = ws.path(rel, must_exist=True)
        if not path.is_file() or path.suffix.lower() not in SERVED:
            raise Refused(f"'{rel}': not a file the app shows", 404)
        response = send_file(path, mimetype=SERVED[path.suffix.lower()])
        response.headers["Content-Security-Policy"] = PAGE_POLICY
        return response

    # --- case files ----------------------------------------------------------------------------------------

    @app.get("/api/state")
    def state():
        examples = examples_dir()
        listed = []
        if examples:
            for folder in sorted(p for p in examples.iterdir() if p.is_dir()):
                for name in ("case.yaml", "matrix.yaml"):
                    if (folder / name).is_file():
                        listed.append({"name": folder.name, "kind": file_kind(folder / name),
                                       "title": _title(folder / name)})
                        break
        templates = [{"name": p.stem, "kind": file_kind(p), "title": _title(p)}
                     for p in sorted(TEMPLATES.glob("*.yaml"))]
        return jsonify(workspace=str(ws.root), cores=jobs.cores, examples=listed, templates=templates,
                       files=ws.case_files())

    @app.post("/api/open")
    def open_case():
        data = json_body()
        source, name = data.get("source"), data.get("name")
        if not isinstance(name, str) or not name:
            raise Refused("no name given")
        if source == "example":
            path = ws.copy_example(name)
            saved = True
        elif source == "template":
            if not re.fullmatch(r"[\w-]+", name) or not (TEMPLATES / f"{name}.yaml").is_file():
                raise Refused(f"'{name}': no such template", 404)
            text = (TEMPLATES / f"{name}.yaml").read_text(encoding="utf-8")
            rel = _free_name(ws, f"new_{name}")
            return jsonify(path=rel, text=text, saved=False, kind=file_kind(TEMPLATES / f"{name}.yaml"),
                           **checked(text, rel))
        elif source == "file":
            path = ws.path(name, must_exist=True, suffixes=CASE_SUFFIXES)
            saved = True
        else:
            raise Refused("source is one of example, template, file")
        rel = ws.rel(path)
        text = path.read_text(encoding="utf-8", errors="replace")
        kind = file_kind(path)
        out = {"path": rel, "text": text, "saved": saved, "kind": kind}
        if kind == "table":
            out.update(error=matrix_error(path, rel), form={"kind": "table", "fields": []})
        else:
            out.update(checked(text, rel))
        return jsonify(out)

    @app.post("/api/check")
    def check_case():
        data = json_body()
        text, name = text_of(data), case_name(data)
        if file_kind_of_text(text) == "table":
            return jsonify(error=_matrix_text_error(ws, text, name), form={"kind": "table", "fields": []})
        return jsonify(**checked(text, name))

    @app.post("/api/edit")
    def edit_case():
        data = json_body()
        text, name = text_of(data), case_name(data)
        keys, value = data.get("keys"), data.get("value", "")
        if not isinstance(keys, list) or not isinstance(value, str):
            raise Refused("keys (a list) and value (text) are expected")
        try:
            text = casedoc.set_value(text, keys, value)
        except casedoc.EditError as error:
            raise Refused(str(error)) from None
        return jsonify(text=text, **checked(text, name))

    @app.post("/api/save")
    def save_case():
        data = json_body()
        text, rel = text_of(data), data.get("path")
        path = ws.path(rel, suffixes=CASE_SUFFIXES)
        if ws.rel(path).split("/")[0] in (RESULTS, LOGS):
            raise Refused(f"'{rel}': results/ and logs/ hold the app's outputs; save the case beside them")
        try:
            path.parent.mkdir(parents=True, exist_ok=True)
            part = path.with_name(f".{path.name}.part")
            part.write_text(text, encoding="utf-8")
            os.replace(part, path)
        except OSError as error:
            raise Refused(f"'{rel}': cannot be written ({error.strerror})", 500) from None
        out = {"path": ws.rel(path), "saved": True}
        if file_kind_of_text(text) == "table":
            out.update(error=matrix_error(path, ws.rel(path)), form={"kind": "table", "fields": []})
        else:
            out.update(checked(text, ws.rel(path)))
        return jsonify(out)

    @app.post("/api/upload")
    def upload():
        file = request.files.get("log")
        if file is None or not file.filename:
            raise Refused("no station log in the upload (field 'log')")
        name = secure_filename(file.filename)
        if not name or Path(name).suffix.lower() not in LOG_SUFFIXES:
            raise Refused(f"'{file.filename}': a station log is a .csv or .txt file")
        path = ws.path(f"{LOGS}/{name}")
        path.parent.mkdir(parents=True, exist_ok=True)
        part = path.with_name(f".{path.name}.part")
        file.save(part)
        os.replace(part, path)
        return jsonify(path=ws.rel(path), size=path.stat().st_size)

    @app.get("/api/logs")
    def logs():
        folder = ws.root / LOGS
        found = sorted(ws.rel(p) for p in folder.iterdir() if p.is_file() and p.suffix.lower() in LOG_SUFFIXES) \
            if folder.is_dir() else []
        return jsonify(logs=found)

    add_run_routes(app, ws, jobs)
    return app


def file_kind_of_text(text: str) -> str | None:
    if re.search(r"^axes\s*:", text, re.M) and re.search(r"^base\s*:", text, re.M):
        return "table"
    return None


def _title(path: Path) -> str:
    m = re.search(r"^title\s*:\s*(.+)$", path.read_text(encoding="utf-8", errors="replace"), re.M)
    return m.group(1).strip().strip("\"'") if m else path.parent.name


def _free_name(ws: Workspace, stem: str) -> str:
    for n in range(1, 1000):
        rel = f"{stem}.yaml" if n == 1 else f"{stem}_{n}.yaml"
        if not ws.path(rel).exists():
            return rel
    raise Refused("no free file name")


def _matrix_text_error(ws: Workspace, text: str, rel: str) -> dict | None:
    """The matrix checks of an unsaved matrix text: written to a hidden file beside where it will be saved
    (its base case is named relative to it), checked, removed."""
    import tempfile

    path = ws.path(rel, suffixes=CASE_SUFFIXES)
    if not path.parent.is_dir():
        return None
    with tempfile.NamedTemporaryFile("w", suffix=".yaml", prefix=".check-", dir=path.parent, encoding="utf-8") as file:
        file.write(text)
        file.flush()
        error = matrix_error(Path(file.name), rel)
    if error:
        error["message"] = error["message"].replace(file.name, rel)
    return error
