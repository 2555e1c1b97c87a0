"""The rules of the input files (keys, types, dimensions, ranges) and the checker that applies them.

Each check failure is one TavrinError: "case.yaml:14: station.limits.peak_flow: '60 g' is not a mass flow
(unit 'g'); write it like '60 g/s'". Values come out in the units of the parameter sheet.
"""

from __future__ import annotations

import difflib
import math
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

from tavrin import units
from tavrin.case.yaml_source import Mapping, Sequence
from tavrin.errors import TavrinError


MISSING = object()


@dataclass
class Rule:
    help: str = ""  # what is allowed, in words
    default: object = MISSING

    @property
    def required(self) -> bool:
        return self.default is MISSING


@dataclass
class Quantity(Rule):
    dim: units.Dimension = units.LENGTH
    low: float | None = None  # in the sheet unit
    high: float | None = None
    low_open: bool = True  # low itself not allowed
    high_open: bool = False
    bare: bool = False  # a plain number is taken in the sheet unit


@dataclass
class Number(Rule):
    """A plain number without unit (flow coefficient)."""

    low: float | None = None
    high: float | None = None
    low_open: bool = True
    high_open: bool = False


@dataclass
class Integer(Rule):
    low: int | None = None
    high: int | None = None


@dataclass
class Boolean(Rule):
    pass


@dataclass
class Choice(Rule):
    values: tuple = ()
    # Words people use for a value, to suggest it where spelling alone would suggest another one
    # ("fueling" is closer in letters to "defuel" than to "fill").
    aliases: dict = field(default_factory=dict)


@dataclass
class Text(Rule):
    """A name; names end up in the sheet's first column, so no commas or line breaks (``free``: any line)."""

    free: bool = False


@dataclass
class Anything(Rule):
    """Kept as written, with its lines (checked later, as a whole, by the rules of what it changes)."""


@dataclass
class Empty(Rule):
    """A key given without a value."""


@dataclass
class FilePath(Rule):
    """The name of an existing file, relative to the file being checked; checked into its ``Path``."""


@dataclass(kw_only=True)
class Custom(Rule):
    """A value checked by a function ``check(checker, value, path, line)`` that returns the checked value."""

    check: Callable[[Checker, Any, str, int], Any]


@dataclass
class Map(Rule):
    fields: dict = field(default_factory=dict)
    exactly_one: tuple = ()  # groups of keys of which exactly one must be given


@dataclass
class MapOf(Rule):
    """A mapping of user names to items (materials, tanks)."""

    item: Rule = field(default_factory=Anything)
    key: Rule = field(default_factory=Text)
    min_items: int = 1


@dataclass
class ListOf(Rule):
    item: Rule = field(default_factory=Anything)
    min_items: int = 1
    single: bool = False  # one item may be written without the list around it


@dataclass
class Either(Rule):
    """One of several forms, told apart by their shape: a mapping, a list, an empty value or a single value."""

    choices: tuple = ()


@dataclass
class Ref(Rule):
    """A rule defined later by name (the flow path is recursive)."""

    name: str = ""


def _number_text(value: float, dim: units.Dimension | None) -> str:
    text = units.format_number(value)
    return f"{text} {units.sheet_unit_text(dim)}" if dim is not None else text


def range_text(low, high, low_open, high_open, dim=None) -> str:
    parts = []
    if low is not None:
        parts.append(f"{'above' if low_open else 'at least'} {_number_text(low, dim)}")
    if high is not None:
        parts.append(f"{'below' if high_open else 'at most'} {_number_text(high, dim)}")
    return " and ".join(parts)


def _in_range(v, low, high, low_open, high_open) -> bool:
    if low is not None and (v <= low if low_open else v < low):
        return False
    if high is not None and (v >= high if high_open else v > high):
        return False
    return True


def _plain_number(value) -> bool:
    if isinstance(value, bool) or not isinstance(value, (int, float, str)):
        return False
    try:
        return math.isfinite(float(value))
    except ValueError:
        return False


def one_line(text: str) -> str:
    """``text`` with line breaks and control characters written as escapes, so a message stays one line."""
    if text.isprintable():
        return text
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def shown(value) -> str:
    """A value as the message quotes it."""
    if isinstance(value, (Mapping, dict)):
        return "a mapping"
    if isinstance(value, (Sequence, list)):
        return "a list"
    if value is None:
        return "an empty value"
    text = str(value)
    if not text.isprintable():
        return repr(text)  # line breaks and control characters as escapes, so the message stays one line
    return f"'{text}'"


class _Collected(Exception):
    """A fault recorded by a collecting checker: the value that holds it is skipped, its siblings checked."""


def _shape(value) -> str:
    if isinstance(value, Mapping):
        return "mapping"
    if isinstance(value, Sequence):
        return "list"
    return "empty" if value is None else "single"


def _rule_shape(rule: Rule) -> str:
    if isinstance(rule, (Map, MapOf)):
        return "mapping"
    if isinstance(rule, ListOf):
        return "list"
    return "empty" if isinstance(rule, Empty) else "single"


class Checker:
    """Checks a YAML tree (``tavrin.case.yaml_source``) against rules; every fault is one TavrinError naming the
    file, line, key and value. ``root`` names the whole document in messages, ``base`` is the folder that
    file names are relative to (default: the source's folder). With ``collect`` every fault is recorded in
    ``errors`` and the checking goes on with the values beside it, instead of stopping at the first."""

    def __init__(self, source: str, rules: dict[str, Rule], root: str = "case", base: Path | None = None,
                 collect: bool = False):
        self.source = source
        self.rules = rules  # named rules for Ref
        self.root = root
        self.base = base if base is not None else Path(source).parent
        self.errors: list[str] | None = [] if collect else None

    def fail(self, line: int, path: str, text: str):
        where = f"{self.source}:{line}" if line else self.source
        message = f"{where}: {one_line(path)}: {one_line(text)}"
        if self.errors is not None:
            self.errors.append(message)
            raise _Collected
        raise TavrinError(message)

    def note(self, line: int, path: str, text: str):
        """A fault after which the checking of the same mapping can go on (unknown or missing keys)."""
        try:
            self.fail(line, path, text)
        except _Collected:
            pass

    def check(self, value, rule: Rule, path: str, line: int):
        if isinstance(rule, Ref):
            rule = self.rules[rule.name]
        method = getattr(self, "_" + type(rule).__name__.lower())
        if self.errors is None:
            return method(value, rule, path, line)
        try:
            return method(value, rule, path, line)
        except _Collected:
            return None

    def _quantity(self, value, rule: Quantity, path, line):
        try:
            v = float(value) if rule.bare and _plain_number(value) else units.to_sheet(value, rule.dim)
        except units.UnitProblem as problem:
            self.fail(line, path, f"{shown(value)} {problem}")
        if not _in_range(v, rule.low, rule.high, rule.low_open, rule.high_open):
            allowed = range_text(rule.low, rule.high, rule.low_open, rule.high_open, rule.dim)
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {allowed}")
        return v

    def _number(self, value, rule: Number, path, line):
        if isinstance(value, str):
            try:
                value = float(value)
            except ValueError:
                self.fail(line, path, f"{shown(value)} is not a number; {rule.help}")
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(line, path, f"{shown(value)} is not a number; {rule.help}")
        v = float(value)
        if v != v or v in (float("inf"), float("-inf")) or not _in_range(
            v, rule.low, rule.high, rule.low_open, rule.high_open
        ):
            allowed = range_text(rule.low, rule.high, rule.low_open, rule.high_open)
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {allowed}")
        return v

    def _integer(self, value, rule: Integer, path, line):
        if isinstance(value, bool) or not isinstance(value, int):
            self.fail(line, path, f"{shown(value)} is not a whole number; {rule.help}")
        if (rule.low is not None and value < rule.low) or (rule.high is not None and value > rule.high):
            self.fail(line, path, f"{shown(value)} is out of range; allowed: {rule.help}")
        return value

    def _boolean(self, value, rule: Boolean, path, line):
        if not isinstance(value, bool):
            self.fail(line, path, f"{shown(value)} is not true or false; {rule.help}")
        return value

    def _choice(self, value, rule: Choice, path, line):
        if value not in rule.values:
            allowed = ", ".join(f"'{v}'" for v in rule.values)
            hint = ""
            if isinstance(value, str):
                close = difflib.get_close_matches(value, [str(v) for v in rule.values], n=1)
                alias = rule.aliases.get(value.strip().lower())
                close = [alias] if alias else close
                hint = f"; did you mean '{close[0]}'?" if close else ""
            self.fail(line, path, f"{shown(value)} is not one of {allowed}{hint}")
        return value

    def _text(self, value, rule: Text, path, line):
        if isinstance(value, bool) or not isinstance(value, (str, int, float)):
            self.fail(line, path, f"{shown(value)} is not a text; {rule.help}")
        value = str(value)
        if rule.free and "\n" not in value:
            return value
        if "," in value or "\n" in value or "\r" in value or not value.strip():
            self.fail(line, path, f"{shown(value)} cannot be used: a name must be non-empty, without commas or line "
                      "breaks")
        return value

    def _anything(self, value, rule, path, line):
        return value

    def _empty(self, value, rule: Empty, path, line):
        if value is not None:
            self.fail(line, path, f"{shown(value)} must be empty; {rule.help}")
        return None

    def _filepath(self, value, rule: FilePath, path, line):
        if not isinstance(value, str) or not value.strip() or "\n" in value:
            self.fail(line, path, f"{shown(value)} is not a file name; {rule.help}")
        found = Path(value)
        if not found.is_absolute():
            found = self.base / found
        if not found.is_file():
            self.fail(line, path, f"'{value}' does not exist (looked for {found})")
        return found

    def _either(self, value, rule: Either, path, line):
        for choice in rule.choices:
            resolved = self.rules[choice.name] if isinstance(choice, Ref) else choice
            if _rule_shape(resolved) == _shape(value):
                return self.check(value, resolved, path, line)
        self.fail(line, path, f"{shown(value)} must be {rule.help}")

    def _custom(self, value, rule: Custom, path, line):
        return rule.check(self, value, path, line)

    def _map(self, value, rule: Map, path, line):
        if not isinstance(value, Mapping):
            self.fail(line, path, f"{shown(value)} must be a mapping of keys ({', '.join(rule.fields)})")
        out = Mapping(value.line)
        for key in value:
            if key not in rule.fields:
                self.unknown(value, key, list(rule.fields), path)
        for key, sub in rule.fields.items():
            sub_path = f"{path}.{key}" if path else str(key)
            if key in value:
                out[key] = self.check(value[key], sub, sub_path, value.value_line[key])
                out.key_line[key] = value.key_line[key]
                out.value_line[key] = value.value_line[key]
            elif sub.required:
                if any(key in group for group in rule.exactly_one):
                    continue
                resolved = self.rules[sub.name] if isinstance(sub, Ref) else sub
                self.note(value.line, path or self.root, f"missing key '{key}' ({resolved.help})")
            elif sub.default is not None:
                out[key] = sub.default
        for group in rule.exactly_one:
            given = [k for k in group if k in value]
            if len(given) != 1:
                names = ", ".join(f"'{k}'" for k in group)
                if given:
                    self.fail(value.key_line[given[1]], path or self.root,
                              f"give only one of {names}, not both '{given[0]}' and '{given[1]}'")
                self.fail(value.line, path or self.root, f"missing one of the keys {names}")
        return out

    def unknown(self, value: Mapping, key, allowed: list, path: str):
        close = difflib.get_close_matches(str(key), allowed, n=1)
        hint = f"did you mean '{close[0]}'? " if close else ""
        key_path = f"{path}.{key}" if path else str(key)
        self.note(value.key_line[key], key_path, f"unknown key; {hint}allowed keys: {', '.join(allowed)}")

    def _mapof(self, value, rule: MapOf, path, line):
        if not isinstance(value, Mapping):
            self.fail(line, path, f"{shown(value)} must be a mapping of names to entries ({rule.help})")
        if len(value) < rule.min_items:
            self.fail(line, path, f"has no entries; give at least {rule.min_items} ({rule.help})")
        out = Mapping(value.line)
        for key in value:
            name = self.check(key, rule.key, path, value.key_line[key])
            out[name] = self.check(value[key], rule.item, f"{path}.{name}", value.value_line[key])
            out.key_line[name] = value.key_line[key]
            out.value_line[name] = value.value_line[key]
        return out

    def _listof(self, value, rule: ListOf, path, line):
        if rule.single and not isinstance(value, Sequence):
            one = Sequence(line)
            one.append(value)
            one.item_line.append(line)
            value = one
        if not isinstance(value, Sequence):
            self.fail(line, path, f"{shown(value)} must be a list ({rule.help})")
        if len(value) < rule.min_items:
            n = len(value)
            self.fail(line, path, f"has {n} {'entry' if n == 1 else 'entries'}; allowed: {rule.help}")
        out = Sequence(value.line)
        for i, item in enumerate(value):
            out.append(self.check(item, rule.item, f"{path}[{i + 1}]", value.item_line[i]))
            out.item_line.append(value.item_line[i])
        return out
