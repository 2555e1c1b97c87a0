"""The package's structure: no import cycle between its modules, and no module reaching into another's
private names. Imports inside functions count too: a cycle hidden in a function is still a cycle."""

import ast
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1] / "tavrin"


def module_name(path: Path) -> str:
    parts = list(path.relative_to(PACKAGE.parent).with_suffix("").parts)
    return ".".join(parts[:-1] if parts[-1] == "__init__" else parts)


MODULES = {module_name(path): path for path in sorted(PACKAGE.rglob("*.py"))}


def imported(tree: ast.AST) -> list[tuple[str, str, int]]:
    """(module, name or "", line) of every import of the package in ``tree``."""
    found = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            found += [(alias.name, "", node.lineno) for alias in node.names if alias.name.startswith("tavrin")]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and (node.module or "").startswith("tavrin"):
            found += [(node.module or "", alias.name, node.lineno) for alias in node.names]
    return found


def target(module: str, name: str) -> str:
    """The module an import loads: ``from tavrin.case import rules`` loads tavrin.case.rules."""
    if name and f"{module}.{name}" in MODULES:
        return f"{module}.{name}"
    return module


def import_graph() -> dict[str, set[str]]:
    graph: dict[str, set[str]] = {name: set() for name in MODULES}
    for name, path in MODULES.items():
        for module, imported_name, _ in imported(ast.parse(path.read_text(encoding="utf-8"))):
            assert target(module, imported_name) in MODULES, f"{path}: imports {module} {imported_name}"
            if target(module, imported_name) != name:
                graph[name].add(target(module, imported_name))
    return graph


def cycles(graph: dict[str, set[str]]) -> list[list[str]]:
    """The strongly connected components of more than one module (Tarjan's algorithm), and self-loops."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    found: list[list[str]] = []

    def visit(v: str) -> None:
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in graph[v]:
                found.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def test_no_module_imports_another_in_a_cycle():
    assert cycles(import_graph()) == []


@pytest.mark.parametrize("graph, expected", [
    ({"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}}, [["a", "b", "c"]]),
    ({"a": {"b"}, "b": set()}, []),
    ({"a": {"a"}}, [["a"]]),
])
def test_the_cycle_finder_finds_cycles(graph, expected):
    assert cycles(graph) == expected


def test_the_import_walk_sees_imports_inside_functions():
    tree = ast.parse("def f():\n    from tavrin.case import rules\n    import tavrin.units\n")
    assert [target(m, n) for m, n, _ in imported(tree)] == ["tavrin.case.rules", "tavrin.units"]


def private(name: str) -> bool:
    return name.startswith("_") and not name.startswith("__")


def reaches(tree: ast.AST) -> list[str]:
    """Private names used from outside their object: ``from tavrin.x import _name``, ``other._name`` (only
    ``self`` and ``cls`` have their own), ``getattr(other, "_name")``."""
    found = [f"{line}: {module}.{name}" for module, name, line in imported(tree) if private(name)]
    for node in ast.walk(tree):
        if isinstance(node, ast.Attribute) and private(node.attr):
            if not (isinstance(node.value, ast.Name) and node.value.id in ("self", "cls")):
                found.append(f"{node.lineno}: {ast.unparse(node)}")
        elif (isinstance(node, ast.Call) and isinstance(node.func, ast.Name)
              and node.func.id in ("getattr", "hasattr", "setattr") and len(node.args) > 1
              and isinstance(node.args[1], ast.Constant) and isinstance(node.args[1].value, str)
              and private(node.args[1].value)):
            found.append(f"{node.lineno}: {ast.unparse(node)}")
    return found


@pytest.mark.parametrize("text, expected", [
    ("from tavrin.engine.programs import _hash\n", ["1: tavrin.engine.programs._hash"]),
    ("self.checker._unknown(value)\n", ["1: self.checker._unknown"]),
    ("x = getattr(pool, '_processes', {})\n", ["1: getattr(pool, '_processes', {})"]),
    ("self._cache = cls._made\nname = type(x).__name__\n", []),
])
def test_the_reach_finder_finds_reaches(text, expected):
    assert reaches(ast.parse(text)) == expected


def test_no_module_reaches_into_private_names_of_another():
    found = [f"{path.relative_to(PACKAGE)}:{reach}" for path in MODULES.values()
             for reach in reaches(ast.parse(path.read_text(encoding="utf-8")))]
    assert found == []
