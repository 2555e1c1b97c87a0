"""One cell of a table run where the engine is: a scratch folder, the sheet, the engine, the result files back.

This is what a local pool process or a cluster worker executes. It needs nothing of the caller but the
sheet text: the worker finds its own engines (TAVRIN_BIN_DIR, next to its installed package, or on PATH)
and its own property grids (its per-user grid cache, made once per engine version), and returns the
result files' contents, so the caller and the worker share no file system.
"""

from __future__ import annotations

import socket
import tempfile
import time
from pathlib import Path

from tavrin.engine.folder import SHEET_NAME, result_files, write_run_config
from tavrin.engine.grids import ensure_grids
from tavrin.engine.process import run_engine
from tavrin.engine.programs import PROGRAMS, file_hash, find_program
from tavrin.errors import TavrinError
from tavrin.files import write_atomic

_VERSION: dict[str, str] = {}


def engine_version() -> str:
    """The version key of the results: the fill engine's and the grid maker's content hashes.

    The grid cache is keyed by the grid maker's hash; the fill results depend on both programs.
    """
    key = "fill"
    if key not in _VERSION:
        fill = file_hash(find_program(PROGRAMS["fill"]))
        grids = file_hash(find_program(PROGRAMS["grids"]))
        _VERSION[key] = f"{fill}-{grids}"
    return _VERSION[key]


def run_cell(sheet_text: str, scratch_dir: str | None = None) -> dict:
    """Run tavrin_optimal on ``sheet_text`` in a scratch folder (under ``scratch_dir`` when given); never raises
    for a failed run.

    Returns {"ok": bool, "message": str, "files": {name: bytes}, "version": str, "seconds": float,
    "host": str}. A failed run (input error, guard stop, missing engine) has ok False and the one-line
    message of the front end or the engine. A sweep with precooling temperatures without an answer (the
    engine's exit status 4) is a finished run: ok True, its files include the engine's lines in
    "unanswered.txt".
    """
    started = time.monotonic()
    out = {"ok": False, "message": "", "files": {}, "version": "", "seconds": 0.0, "host": socket.gethostname()}
    try:
        out["version"] = engine_version()
        grid_dir = ensure_grids()
        with tempfile.TemporaryDirectory(prefix="tavrin-cell-", dir=scratch_dir) as tmp:
            folder = Path(tmp)
            write_atomic(folder / SHEET_NAME, sheet_text)
            write_run_config(folder, "fill", grid_dir)
            run_engine("fill", folder)
            out["files"] = {path.name: path.read_bytes() for path in result_files(folder, "fill")}
        out["ok"] = True
    except TavrinError as error:
        out["message"] = str(error)
    except OSError as error:
        out["message"] = f"the scratch folder of the run failed: {error}"
    out["seconds"] = time.monotonic() - started
    return out
