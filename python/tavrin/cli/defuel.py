"""``tavrin defuel CASE.yaml``: run a defueling case."""

from tavrin.cli.fill import add_case_arguments as add_arguments, run_kind  # noqa: F401  (fill's, without --workers)


def run(args) -> int:
    return run_kind(args, "defuel")
