"""YAML read with the safe loader only, keeping the line of every key and value for messages."""

from __future__ import annotations

from pathlib import Path

import yaml

from tavrin.errors import TavrinError


class Mapping(dict):
    """A YAML mapping; ``line`` is where it starts, ``key_line``/``value_line`` per key (1-based lines)."""

    def __init__(self, line: int = 0):
        super().__init__()
        self.line = line
        self.key_line: dict = {}
        self.value_line: dict = {}


class Sequence(list):
    """A YAML sequence; ``line`` is where it starts, ``item_line`` per item."""

    def __init__(self, line: int = 0):
        super().__init__()
        self.line = line
        self.item_line: list[int] = []


class _Loader(yaml.SafeLoader):
    pass


# A case file has a few hundred nodes; aliases that expand into millions are refused.
MAX_NODES = 100_000


def _build(node: yaml.Node, loader: _Loader, source: str):
    loader.node_count += 1
    if loader.node_count > MAX_NODES:
        raise TavrinError(f"{source}:{node.start_mark.line + 1}: the document expands to more than {MAX_NODES} "
                          "values (through aliases); a case file is far smaller")
    if isinstance(node, yaml.MappingNode):
        loader.flatten_mapping(node)  # merge keys ("<<") as the safe loader resolves them
        out = Mapping(node.start_mark.line + 1)
        for key_node, value_node in node.value:
            key = loader.construct_object(key_node, deep=True)
            if not isinstance(key, (str, int, float)) or isinstance(key, bool):
                raise TavrinError(f"{source}:{key_node.start_mark.line + 1}: a key must be a plain name, got {key!r}")
            if key in out:
                raise TavrinError(
                    f"{source}:{key_node.start_mark.line + 1}: key '{key}' appears twice "
                    f"(first on line {out.key_line[key]}); give each key once"
                )
            out[key] = _build(value_node, loader, source)
            out.key_line[key] = key_node.start_mark.line + 1
            out.value_line[key] = value_node.start_mark.line + 1
        return out
    if isinstance(node, yaml.SequenceNode):
        items = Sequence(node.start_mark.line + 1)
        for item in node.value:
            items.append(_build(item, loader, source))
            items.item_line.append(item.start_mark.line + 1)
        return items
    return loader.construct_object(node, deep=True)


def load_yaml(path: str | Path, text: str | None = None):
    """The document of ``path`` as Mapping/Sequence/scalars; any YAML error is one TavrinError."""
    source = str(path)
    if text is None:
        try:
            text = Path(path).read_text(encoding="utf-8")
        except FileNotFoundError as error:
            raise TavrinError(f"{source}: the case file does not exist") from error
        except (OSError, UnicodeDecodeError) as error:
            raise TavrinError(f"{source}: the case file cannot be read ({error})") from error
    try:
        loader = _Loader(text)
    except yaml.reader.ReaderError as error:
        line = text[: error.position].count("\n") + 1
        raise TavrinError(f"{source}:{line}: not valid YAML: the character #x{error.character:04x} is not allowed "
                          "in a case file") from error
    loader.node_count = 0
    try:
        node = loader.get_single_node()
        if node is None:
            raise TavrinError(f"{source}: the case file is empty")
        return _build(node, loader, source)
    except yaml.MarkedYAMLError as error:
        mark = error.problem_mark or error.context_mark
        line = mark.line + 1 if mark else 0
        raise TavrinError(f"{source}:{line}: not valid YAML: {error.problem or error.context}") from error
    except yaml.reader.ReaderError as error:
        line = text[: error.position].count("\n") + 1
        raise TavrinError(f"{source}:{line}: not valid YAML: the character #x{error.character:04x} is not allowed "
                          "in a case file") from error
    except yaml.YAMLError as error:
        reason = " ".join(str(error).split())
        raise TavrinError(f"{source}: not valid YAML: {reason}") from error
    finally:
        loader.dispose()
