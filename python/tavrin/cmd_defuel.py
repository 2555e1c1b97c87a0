"""``tavrin defuel CASE.yaml``: run a defueling case."""

from tavrin.cmd_run import add_case_arguments as add_arguments, run_kind  # noqa: F401


def run(args) -> int:
    return run_kind(args, "defuel")
