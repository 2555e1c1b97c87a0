"""Finding the engine programs, and the content hash that versions their results and grids."""

from __future__ import annotations

import hashlib
import os
import shutil
from pathlib import Path

from tavrin.errors import TavrinError

PROGRAMS = {"fill": "tavrin_optimal", "defuel": "tavrin_defueling", "grids": "tavrin_grids"}


def find_program(name: str) -> Path:
    """An engine by name: under $TAVRIN_BIN_DIR (a build or bin folder), next to the installed package, on PATH."""
    places: list[Path] = []
    bin_dir = os.environ.get("TAVRIN_BIN_DIR")
    if bin_dir:
        base = Path(bin_dir)
        places += [base / name, base / "fueling" / name, base / "defueling" / name, base / "tools" / name]
    here = Path(__file__).resolve().parents[1]  # the tavrin package folder
    # <prefix>/lib/python3/dist-packages/tavrin -> <prefix>/bin
    if len(here.parents) > 3:
        places.append(here.parents[3] / "bin" / name)
    for place in places:
        if place.is_file() and os.access(place, os.X_OK):
            return place
    found = shutil.which(name)
    if found:
        return Path(found)
    where = f" (looked under TAVRIN_BIN_DIR={bin_dir})" if bin_dir else ""
    raise TavrinError(f"the engine {name} was not found{where}; install Tavrin or set TAVRIN_BIN_DIR to its build "
                      "folder")


def file_hash(path: Path) -> str:
    """The first 16 hex digits of the file's SHA-256: the version key of a program."""
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()[:16]
