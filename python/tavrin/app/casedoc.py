"""A case file as text in the app: its form fields read from the YAML nodes, a field changed in place (the
rest of the text, comments included, stays as written), and every version checked by the case loader.

The text is the case file: the form only rewrites the value of one key at a time, so what the user saves
is what the command line reads.
"""

from __future__ import annotations

import json
import re

import yaml

from tavrin.case import loads_case, schema
from tavrin.case.rules import Rule
from tavrin.errors import TavrinError

# The common keys shown as a form, in order: (group, path, label). "*" stands for each tank's name.
# Keys that are alternatives (stop on soc or pressure, control by flow or ramp rate) are shown when present.
_FILL_FIELDS = [
    ("Ambient", "ambient_temperature", "Ambient temperature"),
    ("Initial state", "initial_state.pressure", "Initial pressure"),
    ("Initial state", "initial_state.tank_temperature", "Tank temperature"),
    ("Initial state", "initial_state.temperature_offset", "Temperature offset"),
    ("Precooling sweep", "station.precooling.start", "Start"),
    ("Precooling sweep", "station.precooling.end", "End"),
    ("Precooling sweep", "station.precooling.step", "Step"),
    ("Precooling sweep", "station.precooling.ramp_from_ambient", "Ramp from ambient"),
    ("Ramp rate", "station.ramp_rate.initial", "Initial ramp rate"),
    ("Ramp rate", "station.ramp_rate.lower_bound", "Lower bound"),
    ("Limits", "station.limits.tank_temperature", "Tank temperature"),
    ("Limits", "station.limits.peak_flow", "Peak flow"),
    ("Limits", "station.limits.hose_pressure", "Hose pressure"),
    ("Stop", "stop.soc", "State of charge"),
    ("Stop", "stop.pressure", "Pressure"),
    ("Stop", "stop.soc_reference", "SOC reference"),
    ("Stop", "stop.decided_by", "Decided by"),
    ("Stop", "stop.nominal_end_pressure", "Nominal end pressure"),
]
_DEFUEL_FIELDS = [
    ("Ambient", "ambient_temperature", "Ambient temperature"),
    ("Initial state", "initial_state.pressure", "Initial pressure"),
    ("Initial state", "initial_state.gas_temperature", "Gas temperature"),
    ("Control", "control.flow", "Mass flow"),
    ("Control", "control.ramp_rate", "Ramp rate"),
    ("Stop", "stop.pressure", "Pressure"),
    ("Stop", "stop.temperature", "Temperature"),
    ("Stop", "stop.soc", "State of charge"),
    ("Stop", "stop.soc_reference", "SOC reference"),
]
_TANK_FIELDS = {
    "fill": [("volume", "Volume"), ("inner_area", "Inner area"), ("inner_diameter", "Inner diameter"),
             ("outer_heat_transfer", "Outer heat transfer"), ("initial_pressure", "Initial pressure")],
    "defuel": [("volume", "Volume"), ("inner_area", "Inner area"), ("inner_diameter", "Inner diameter"),
               ("outer_heat_transfer", "Outer heat transfer"), ("initial_pressure", "Initial pressure"),
               ("initial_temperature", "Initial temperature")],
}
# Optional keys the form offers even when the file leaves them out (empty: the case's own default).
_OPTIONAL = {"initial_state.temperature_offset", "*.initial_pressure", "*.initial_temperature"}
_MESSAGE = re.compile(r"^(?P<source>[^:]*)(?::(?P<line>\d+))?: (?P<rest>.*)$", re.S)
MAX_VALUE = 200  # characters of one form value


class EditError(TavrinError):
    """A form edit that cannot be made (no such key, a value over several lines)."""


def compose(text: str):
    """The YAML node tree of ``text`` (safe loader, no objects built), or None when it is no mapping."""
    node = yaml.compose(text, Loader=yaml.SafeLoader)
    return node if isinstance(node, yaml.MappingNode) else None


def _child(node, key: str):
    if not isinstance(node, yaml.MappingNode):
        return None, None
    for key_node, value_node in node.value:
        if isinstance(key_node, yaml.ScalarNode) and key_node.value == key:
            return key_node, value_node
    return None, None


def _find(root, keys: list[str]):
    """(parent mapping node, key node, value node) of the path ``keys``; key and value None when absent."""
    node = root
    for key in keys[:-1]:
        _, node = _child(node, key)
        if node is None:
            return None, None, None
    key_node, value_node = _child(node, keys[-1])
    return node, key_node, value_node


def _rule(kind: str, keys: list[str]) -> Rule | None:
    """The schema rule of a key path (tank names skipped), for help texts and choices."""
    top, _ = schema.case_schema(kind)
    rule: Rule = top
    for key in keys:
        if isinstance(rule, schema.MapOf):
            rule = rule.item
            continue
        if not isinstance(rule, schema.Map) or key not in rule.fields:
            return None
        rule = rule.fields[key]
    return rule


def form_fields(text: str) -> dict:
    """The kind and the form fields of a case text: [{group, keys, path, label, value, present, choices,
    help}]. A text that is not a YAML mapping (yet) has no fields; the text editor still shows it."""
    try:
        root = compose(text)
    except yaml.YAMLError:
        return {"kind": None, "fields": []}
    if root is None:
        return {"kind": None, "fields": []}
    _, _, kind_node = _find(root, ["kind"])
    kind = kind_node.value if isinstance(kind_node, yaml.ScalarNode) else None
    if kind not in ("fill", "defuel"):
        return {"kind": None, "fields": []}
    listed = _FILL_FIELDS if kind == "fill" else _DEFUEL_FIELDS
    wanted = [(group, path.split("."), label) for group, path, label in listed]
    _, _, tanks = _find(root, ["tanks"])
    if isinstance(tanks, yaml.MappingNode):
        for key_node, _ in tanks.value:
            if isinstance(key_node, yaml.ScalarNode):
                for key, label in _TANK_FIELDS[kind]:
                    name = key_node.value
                    group = name if "tank" in name.lower() else f"Tank {name}"
                    wanted.append((group, ["tanks", name, key], label))
    fields = []
    for group, keys, label in wanted:
        parent, _, value_node = _find(root, keys)
        optional = ".".join(keys) in _OPTIONAL or (keys[0] == "tanks" and f"*.{keys[-1]}" in _OPTIONAL)
        if value_node is None and not (optional and isinstance(parent, yaml.MappingNode)
                                       and parent.flow_style is not True):
            continue
        if value_node is not None and not isinstance(value_node, yaml.ScalarNode):
            continue  # written as a mapping or list: the text editor is the place for it
        rule = _rule(kind, keys)
        choices = []
        if isinstance(rule, schema.Choice):
            choices = [str(v) for v in rule.values]
        elif isinstance(rule, schema.Boolean):
            choices = ["true", "false"]
        fields.append({
            "group": group, "keys": keys, "path": ".".join(keys), "label": label,
            "value": value_node.value if value_node is not None else "",
            "present": value_node is not None, "optional": optional, "choices": choices,
            "help": rule.help if rule is not None else "",
            "line": value_node.start_mark.line + 1 if value_node is not None else None,
        })
    return {"kind": kind, "fields": fields}


def _scalar_text(value: str) -> str:
    """``value`` as a YAML scalar: plain where YAML reads it as one scalar (text, number, true/false), else
    quoted, so that ``a: b``, ``#1`` or ``[1]`` typed into a field stay the text typed."""
    try:
        loaded = yaml.safe_load(f"k: {value}")
        plain = (isinstance(loaded, dict) and list(loaded) == ["k"] and isinstance(loaded["k"], (str, int, float, bool))
                 and (not isinstance(loaded["k"], str) or loaded["k"] == value))
    except yaml.YAMLError:
        plain = False
    return value if plain else json.dumps(value)


def set_value(text: str, keys: list[str], value: str) -> str:
    """``text`` with the value of ``keys`` replaced by ``value`` (added at the end of its mapping when absent,
    removed with its line when ``value`` is empty and the key is optional)."""
    value = value.strip()
    if "\n" in value or "\r" in value or len(value) > MAX_VALUE:
        raise EditError(f"{'.'.join(keys)}: a form value is one line of at most {MAX_VALUE} characters")
    if not keys or any(not isinstance(k, str) or not k for k in keys):
        raise EditError("no key given")
    try:
        root = compose(text)
    except yaml.YAMLError as error:
        raise EditError(f"the text is not valid YAML, so the form cannot change it: {error}") from None
    if root is None:
        raise EditError("the text is not a mapping of keys")
    parent, key_node, value_node = _find(root, keys)
    path = ".".join(keys)
    if parent is None:
        raise EditError(f"{path}: the text has no '{'.'.join(keys[:-1])}' to hold it")
    if value_node is not None and not isinstance(value_node, yaml.ScalarNode):
        raise EditError(f"{path}: written as a mapping or a list; change it in the text")
    if value_node is not None and value:
        if (value_node.style is None and value_node.value == ""
                and value_node.start_mark.index == value_node.end_mark.index):
            # "key:" with nothing after it: the value goes right behind the colon
            at = text.index(":", key_node.end_mark.index) + 1
            return text[:at] + " " + _scalar_text(value) + text[at:]
        start, end = value_node.start_mark.index, value_node.end_mark.index
        return text[:start] + _scalar_text(value) + text[end:]
    if value_node is not None:  # emptied: remove the key's line
        if parent.flow_style:
            raise EditError(f"{path}: inside a {{...}} mapping; remove it in the text")
        line_start = text.rfind("\n", 0, key_node.start_mark.index) + 1
        line_end = text.find("\n", value_node.end_mark.index)
        line_end = len(text) if line_end < 0 else line_end + 1
        if text[line_start:key_node.start_mark.index].strip():
            raise EditError(f"{path}: shares its line with another key; remove it in the text")
        return text[:line_start] + text[line_end:]
    if not value:
        return text
    if parent.flow_style or not isinstance(parent, yaml.MappingNode):
        raise EditError(f"{path}: its mapping is written as {{...}}; add the key in the text")
    # Add the key after the last one of its mapping, at the column of the mapping's keys.
    indent = parent.value[0][0].start_mark.column
    last_value = parent.value[-1][1]
    end = last_value.end_mark.index
    # A block value ends at the start of the next line; a scalar at its last character.
    line_end = text.find("\n", end - 1 if end and text[end - 1] == "\n" else end)
    if line_end < 0:
        return text + ("" if text.endswith("\n") else "\n") + " " * indent + f"{keys[-1]}: {_scalar_text(value)}\n"
    return text[:line_end + 1] + " " * indent + f"{keys[-1]}: {_scalar_text(value)}\n" + text[line_end + 1:]


def check(text: str, source: str) -> dict | None:
    """None when ``text`` is a valid case, else the loader's message split into line, key path and text."""
    try:
        loads_case(text, source)
    except TavrinError as error:
        return split_message(str(error), source)
    return None


def split_message(message: str, source: str) -> dict:
    """"case.yaml:14: station.limits.peak_flow: '60 g' is not ..." as {line, path, text, message}."""
    out: dict[str, str | int | None] = {"line": None, "path": None, "text": message, "message": message}
    if message.startswith(source):
        rest = message[len(source):]
        m = re.match(r"^:(\d+): (.*)$", rest, re.S) or re.match(r"^(): (.*)$", rest, re.S)
        if m:
            out["line"] = int(m.group(1)) if m.group(1) else None
            body = m.group(2)
            path, sep, text = body.partition(": ")
            if sep and (" " not in path or "." in path) and not path.startswith("not valid YAML"):
                out["path"], out["text"] = path, text
            else:
                out["text"] = body
    return out
