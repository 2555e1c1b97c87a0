"""``tavrin grids [DIR]``: make the property grid files (into the per-user cache, or into DIR)."""

from pathlib import Path

from tavrin.engine.grids import ensure_grids


def add_arguments(parser) -> None:
    parser.add_argument("folder", nargs="?", help="write the grids here instead of the per-user cache")


def run(args) -> int:
    print(ensure_grids(Path(args.folder) if args.folder else None))
    return 0
