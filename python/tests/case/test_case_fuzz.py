"""Property-based tests of the case-file loader: whatever a case file holds, loading it ends either in a
case that converts to a sheet or in one clear message naming the file; never in another exception.

The examples are drawn in a fixed order (derandomize), so every run checks the same cases and a result
never depends on the day's luck."""

from __future__ import annotations

import copy
from pathlib import Path

import pytest
import yaml
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from tavrin.case import loads_case
from tavrin.errors import TavrinError
from tavrin.sheet.write import format_rows, sheet_rows

EXAMPLES = Path(__file__).resolve().parents[3] / "examples"
SOURCE = "case.yaml"
BASES = {
    name: yaml.safe_load((EXAMPLES / name / "case.yaml").read_text())
    for name in ("fueling_quick_2tank", "defueling_fast")
}

# Values a person could plausibly mistype into a case file, with and without units.
scalars = st.one_of(
    st.none(),
    st.booleans(),
    st.integers(min_value=-10**6, max_value=10**6),
    st.floats(allow_nan=True, allow_infinity=True),
    st.sampled_from(["8 mm", "25 degC", "-300 degC", "30 MPa/min", "60 g/s", "0 L", "-1 m", "1e400 Pa",
                     "nan MPa", "inf K", "5 K", "12 delta_degC", "3 kg", "mm", "", " ", "MPa 30",
                     "1 furlong", "hot soak", "ambient", "tank valve", "manifold", "HDPE", "Tank 3", "a,b",
                     "1 m / 0 s", "2 ** 2000 m", "__import__('os')"]),
    st.text(max_size=20),
)
values = st.recursive(scalars, lambda inner: st.one_of(st.lists(inner, max_size=3),
                                                       st.dictionaries(st.text(max_size=8), inner, max_size=3)),
                      max_leaves=6)


def _paths(tree, prefix=()):
    """Every key path into the tree (mapping keys and list indices)."""
    yield prefix
    if isinstance(tree, dict):
        for key, value in tree.items():
            yield from _paths(value, prefix + (key,))
    elif isinstance(tree, list):
        for index, value in enumerate(tree):
            yield from _paths(value, prefix + (index,))


def _mutate(tree, path, action, value):
    if not path:
        return value if action == "replace" else tree
    parent = tree
    for key in path[:-1]:
        parent = parent[key]
    last = path[-1]
    if action == "delete":
        del parent[last]
    elif action == "replace":
        parent[last] = value
    elif action == "add" and isinstance(parent, dict):
        parent[f"{last}_extra"] = value
    return tree


def _check(text: str) -> None:
    try:
        case = loads_case(text, SOURCE)
    except TavrinError as error:
        message = str(error)
        assert message and "\n" not in message, repr(message)
        assert message.startswith(SOURCE), message
        return
    # A case that loads must also convert: the sheet has ten finite numbers on every row.
    assert format_rows(sheet_rows(case))


@pytest.mark.parametrize("base", sorted(BASES))
@settings(max_examples=150, deadline=None, derandomize=True, suppress_health_check=[HealthCheck.too_slow])
@given(data=st.data())
def test_a_mutated_case_loads_or_is_refused_with_one_line(base, data):
    tree = copy.deepcopy(BASES[base])
    for _ in range(data.draw(st.integers(min_value=1, max_value=3))):
        paths = list(_paths(tree))
        path = data.draw(st.sampled_from(paths))
        action = data.draw(st.sampled_from(["delete", "replace", "add"]))
        if action == "delete" and not path:
            continue
        tree = _mutate(tree, path, action, data.draw(values))
    _check(yaml.safe_dump(tree, allow_unicode=True))


@settings(max_examples=150, deadline=None, derandomize=True)
@given(text=st.text(max_size=200))
def test_any_text_loads_or_is_refused_with_one_line(text):
    _check(text)


@settings(max_examples=100, deadline=None, derandomize=True)
@given(cut=st.integers(min_value=0, max_value=4000), junk=st.text(max_size=10))
def test_a_truncated_or_spliced_example_is_refused_with_one_line(cut, junk):
    text = (EXAMPLES / "fueling_quick_2tank" / "case.yaml").read_text()
    cut = min(cut, len(text))
    _check(text[:cut] + junk + text[cut:][: len(junk)])
