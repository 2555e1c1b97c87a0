"""``tavrin defuel CASE.yaml``: run a defueling case."""

from tavrin.cli.fill import add_arguments, run_kind  # noqa: F401  (the same arguments as fill)


def run(args) -> int:
    return run_kind(args, "defuel")
