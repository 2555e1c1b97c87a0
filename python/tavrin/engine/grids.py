"""The property grids: made once per engine version into a per-user cache (or into a given folder)."""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from tavrin.engine.programs import PROGRAMS, file_hash, find_program
from tavrin.errors import TavrinError

GRID_FILES = ("Darray.csv", "Tarray.csv", "Earray.csv", "Parray.csv")


def cache_dir() -> Path:
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "tavrin" / "grids"


def ensure_grids(target: Path | None = None) -> Path:
    """The folder of the four grid files for this engine version, made once (atomically) if missing.

    With ``target`` the grids are written there instead of the cache. Concurrent runs each build into
    their own temporary folder and rename it into place; the first rename wins and the others discard
    theirs, so no run ever reads a half-written grid.
    """
    program = find_program(PROGRAMS["grids"])
    if target is not None:
        _make_grids(program, Path(target))
        return Path(target)
    final = cache_dir() / file_hash(program)
    if all((final / name).is_file() for name in GRID_FILES):
        return final
    try:
        final.parent.mkdir(parents=True, exist_ok=True)
        tmp = Path(tempfile.mkdtemp(prefix=".making-", dir=final.parent))
    except OSError as error:
        raise TavrinError(f"{final.parent}: the grid cache cannot be created ({error.strerror})") from error
    try:
        _make_grids(program, tmp)
        try:
            os.rename(tmp, final)
        except OSError:
            if not all((final / name).is_file() for name in GRID_FILES):
                raise
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return final


def _make_grids(program: Path, folder: Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    done = subprocess.run([str(program), str(folder) + os.sep], capture_output=True, text=True)
    if done.returncode != 0:
        message = (done.stderr.strip().splitlines() or [f"exit status {done.returncode}"])[-1]
        raise TavrinError(f"{program.name}: the property grids could not be made: {message}", done.returncode)
