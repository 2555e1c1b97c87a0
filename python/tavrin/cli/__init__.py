"""The ``tavrin`` command: each subcommand is a few lines over a library function."""

from __future__ import annotations

import argparse
import importlib
import sys

from tavrin import __version__
from tavrin.errors import TavrinError

# Subcommand name -> module that provides ``add_arguments(parser)`` and ``run(args) -> int``.
# Modules are imported only when their subcommand runs, so a missing optional dependency of one
# subcommand never breaks the others.
COMMANDS: dict[str, tuple[str, str]] = {}
COMMANDS["fill"] = ("tavrin.cli.fill", "run a fill case: the ramp-rate search over the precooling sweep")
COMMANDS["defuel"] = ("tavrin.cli.defuel", "run a defueling case")
COMMANDS["convert"] = ("tavrin.cli.convert", "convert a case file to a parameter sheet or a sheet to a case file")
COMMANDS["grids"] = ("tavrin.cli.grids", "make the property grids (per-user cache, or a folder)")
COMMANDS["report"] = ("tavrin.cli.report", "write the HTML report of a results folder (figures, summary, inputs)")
COMMANDS["replay"] = ("tavrin.cli.replay", "replay a measured station log through the vehicle of a fill case")
COMMANDS["table"] = ("tavrin.cli.table", "a fueling table: a matrix of fill cases on a local pool or a Dask cluster")
COMMANDS["app"] = ("tavrin.cli.app", "a local web app: set up a case, run it, watch it and read the results")
COMMANDS["validate"] = ("tavrin.validate.cli",
                        "run the validation suite against published experiments: page and validation.csv")
COMMANDS["check"] = ("tavrin.cli.check", "check case files without running them, every fault of a file at once")
COMMANDS["init"] = ("tavrin.cli.init", "write a commented starting case file: tavrin init fill|defuel [FILE]")


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="tavrin", description="Hydrogen fueling and defueling simulations.")
    parser.add_argument("--version", action="version", version=f"tavrin {__version__}")
    sub = parser.add_subparsers(dest="command", metavar="COMMAND")
    for name, (module_name, help_text) in COMMANDS.items():
        module = importlib.import_module(module_name)
        module.add_arguments(sub.add_parser(name, help=help_text, description=help_text))
    return parser


def main(argv: list[str] | None = None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    if args.command is None:
        parser.print_help()
        return 2
    module = importlib.import_module(COMMANDS[args.command][0])
    try:
        return int(module.run(args) or 0)
    except TavrinError as error:
        print(f"tavrin: {error}", file=sys.stderr)
        return error.exit_status


if __name__ == "__main__":
    sys.exit(main())
