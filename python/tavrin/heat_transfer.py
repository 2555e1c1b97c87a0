"""The ``heat_transfer`` key of a case file: the tank gas's inner heat-transfer model.

A case may choose the model of a filling tank and of a discharging tank::

    heat_transfer: {fill: woodfield_natural, discharge: churchill_chu}
    heat_transfer: {fill: constant, constant: 250 W/(m^2*K)}
    heat_transfer: accuracy

Without the key (or with ``design``) the engines run their built-in models and nothing is added to
their inputs, so the results do not change by a bit. A chosen model reaches the engine as the line
``heat_transfer fill=NAME discharge=NAME [constant=H]`` after the seven entries of its run
configuration. The correlations and their sources are in the engines' ``common/heat_transfer.h``
and the README.
"""

from __future__ import annotations

from dataclasses import dataclass

from tavrin import units
from tavrin.case.rules import Quantity, shown
from tavrin.case.yaml_source import Mapping

MODELS = ("design", "woodfield", "woodfield_natural", "turbulent_natural", "churchill_chu", "constant")

# The combination of models that agrees best with the whole validation suite (examples/validation,
# `tavrin validate`): natural convection alone on the tank diameter, 0.13 Ra^(1/3), for fills and
# discharges. The jet term of any published fill correlation as strong as the built-in one drives the
# fast Type I fills too cold, and the discharges need a larger coefficient than the built-in laminar
# law gives at their Rayleigh numbers. Nothing in it is fitted to one experiment.
ACCURACY = {"fill": "turbulent_natural", "discharge": "woodfield_natural"}

NAMED = ("design", "accuracy")
# How often a filling tank's gas state is updated: every 500 time steps (100 near the end), as built
# in, or every step (see README: the noise of the line flows).
TANK_UPDATES = ("interval", "every_step")

_CONSTANT_RULE = Quantity(help="inner heat-transfer coefficient, e.g. '250 W/(m^2*K)'", dim=units.HEAT_TRANSFER,
                          low=0.0, high=1.0e5)


@dataclass(frozen=True)
class HeatTransfer:
    fill: str = "design"
    discharge: str = "design"
    constant: float | None = None  # W/(m^2 K), for the model 'constant'
    name: str | None = None  # 'accuracy' or 'design' when chosen by that name
    tank_update: str = "interval"  # "every_step": a filling tank's gas state is updated every time step

    @property
    def label(self) -> str:
        """Short name for tables: the chosen name, or fill/discharge models."""
        if self.name:
            return self.name
        text = self.fill if self.fill == self.discharge else f"{self.fill}/{self.discharge}"
        if self.constant is not None:
            text += f" {units.format_number(self.constant)} W/(m^2*K)"
        if self.tank_update != "interval":
            text += f" {self.tank_update}"
        return text

    def config_line(self) -> str | None:
        """The run-configuration line, or None for the built-in models (nothing is written)."""
        if self.fill == "design" and self.discharge == "design" and self.tank_update == "interval":
            return None
        line = f"heat_transfer fill={self.fill} discharge={self.discharge}"
        if self.constant is not None:
            line += f" constant={self.constant!r}"
        if self.tank_update != "interval":
            line += f" tank_update={self.tank_update}"
        return line


DESIGN = HeatTransfer(name="design")


EVERY_STEP = "+every_step"


def named(name: str) -> HeatTransfer:
    """``design``, ``accuracy`` or one model name used for both fill and discharge; with the suffix
    ``+every_step`` a filling tank is updated every time step."""
    if name.endswith(EVERY_STEP) and name != EVERY_STEP:
        base = named(name[: -len(EVERY_STEP)])
        return HeatTransfer(base.fill, base.discharge, base.constant, name, tank_update="every_step")
    if name == "design":
        return DESIGN
    if name == "accuracy":
        return HeatTransfer(ACCURACY["fill"], ACCURACY["discharge"], name="accuracy")
    if name in MODELS and name != "constant":
        return HeatTransfer(name, name, name=name)
    raise ValueError(name)


def check(checker, value, path: str, line: int) -> HeatTransfer:
    """The checked ``heat_transfer`` value of a case file (schema.Custom rule)."""
    if not isinstance(value, Mapping):
        if value in NAMED:
            return named(value)
        allowed = "'design', 'accuracy' or a mapping {fill: MODEL, discharge: MODEL, constant: H}"
        checker.fail(line, path, f"{shown(value)} is not {allowed}")
    fields = {"fill": None, "discharge": None, "constant": None, "tank_update": None}
    for key in value:
        if key not in fields:
            checker.unknown(value, key, list(fields), path)
    models = {}
    for key in ("fill", "discharge"):
        if key in value:
            got = value[key]
            if got not in MODELS:
                checker.fail(value.value_line[key], f"{path}.{key}",
                             f"{shown(got)} is not a model; allowed: {', '.join(MODELS)}")
            models[key] = got
    tank_update = "interval"
    if "tank_update" in value:
        tank_update = value["tank_update"]
        if tank_update not in TANK_UPDATES:
            checker.fail(value.value_line["tank_update"], f"{path}.tank_update",
                         f"{shown(tank_update)} is not one of {', '.join(TANK_UPDATES)}")
    if not models and "tank_update" not in value:
        checker.fail(value.line, path,
                     "give 'fill' or 'discharge' (or both): the model of a filling or a discharging tank")
    constant = None
    if "constant" in value:
        constant = checker.check(value["constant"], _CONSTANT_RULE, f"{path}.constant", value.value_line["constant"])
    uses_constant = "constant" in models.values()
    if uses_constant and constant is None:
        checker.fail(value.line, path,
                     "the model 'constant' needs 'constant', the coefficient, e.g. '250 W/(m^2*K)'")
    if constant is not None and not uses_constant:
        checker.fail(value.key_line["constant"], f"{path}.constant",
                     "a coefficient is given but no model is 'constant'")
    return HeatTransfer(models.get("fill", "design"), models.get("discharge", "design"), constant,
                        tank_update=tank_update)
