"""A case: one fill or defueling run, as the case file describes it and the sheet needs it.

All values are held in the units of the parameter sheet (m, m^2, m^3, MPa, degC, K for differences,
MPa/min, kg/s for the fill's peak flow, g/s for the defueling flow target, % for SOC).
"""

from __future__ import annotations

from dataclasses import dataclass, field
from pathlib import Path
from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from tavrin.heat_transfer import HeatTransfer


@dataclass
class Material:
    name: str
    density: float  # kg/m^3
    conductivity: float  # W/(m K)
    specific_heat: float  # J/(kg K)


@dataclass
class Layer:
    material: Material
    thickness: float  # m


@dataclass
class Pipe:
    inner_diameter: float  # m
    outer_diameter: float  # m
    length: float  # m
    material: Material
    outer_heat_transfer: float  # W/(m^2 K)
    bends: int = 0
    line: int = 0


@dataclass
class Fitting:
    kind: str  # one of schema.FITTING_KINDS
    flow_coefficient: float
    name: str | None = None
    line: int = 0


@dataclass
class Tank:
    name: str
    number: int
    volume: float  # m^3
    inner_area: float  # m^2
    inner_diameter: float  # m
    liner: Layer
    shell: Layer
    outer_heat_transfer: float  # W/(m^2 K)
    initial_pressure: float | None = None  # MPa; None: the case's initial pressure
    initial_temperature: float | None = None  # degC (defueling); None: the case's gas temperature
    line: int = 0


@dataclass
class Line:
    """A line component: pipes, then its end fitting, feeding one line, several lines or one tank."""

    pipes: list[Pipe]
    fitting: Fitting
    name: str | None = None
    next: Line | None = None
    branches: list[Line] = field(default_factory=list)
    tank: Tank | None = None
    line: int = 0

    @property
    def children(self) -> list[Line]:
        return [self.next] if self.next is not None else list(self.branches)


@dataclass
class FillSettings:
    initial_pressure: float  # MPa
    tank_temperature: str  # "ambient" or "hot soak"
    temperature_offset: float  # K
    precool_start: float  # degC
    precool_end: float  # degC
    precool_step: float  # K
    ramp_from_ambient: bool
    aprr_initial: float  # MPa/min
    aprr_lower_bound: float  # MPa/min
    target_temperature: float  # degC
    peak_flow: float  # kg/s
    hose_pressure: float  # MPa
    valve_model: int
    stop_quantity: str  # "soc" or "pressure"
    stop_value: float  # % or MPa
    soc_reference: float  # MPa
    decided_by: str  # "coldest tank" or "hottest tank"
    nominal_end_pressure: float  # MPa

    @property
    def sweep(self) -> list[float]:
        """Precooling temperatures of the sweep, as the engine steps them (end included within 0.1 K)."""
        points, t = [], self.precool_start
        while t <= self.precool_end + 0.1:
            points.append(t)
            t += self.precool_step
        return points


@dataclass
class DefuelSettings:
    initial_pressure: float  # MPa
    gas_temperature: float  # degC
    control: str  # "flow" (g/s) or "ramp_rate" (MPa/min)
    control_value: float
    stop_quantity: str  # "pressure", "temperature" or "soc"
    stop_value: float  # MPa, degC or %
    soc_reference: float  # MPa
    lowest_gas_temperature: float = -40.0  # degC, flagged when crossed (schema.LOWEST_GAS_TEMPERATURE)


@dataclass
class Case:
    kind: str  # "fill" or "defuel"
    ambient_temperature: float  # degC
    materials: dict[str, Material]
    tanks: dict[str, Tank]
    flow_path: Line
    fill: FillSettings | None = None
    defuel: DefuelSettings | None = None
    title: str | None = None
    source: Path | None = None
    measured: object = None  # kept as written (Mapping with lines) for the report
    heat_transfer: HeatTransfer | None = None  # None: the engines' built-in models

    @property
    def fill_settings(self) -> FillSettings:
        """The settings of a fill case; a defueling case has none (ValueError)."""
        if self.fill is None:
            raise ValueError(f"{self.source}: a {self.kind} case has no fill settings")
        return self.fill

    @property
    def defuel_settings(self) -> DefuelSettings:
        """The settings of a defueling case; a fill case has none (ValueError)."""
        if self.defuel is None:
            raise ValueError(f"{self.source}: a {self.kind} case has no defueling settings")
        return self.defuel

    @property
    def settings(self) -> FillSettings | DefuelSettings:
        """The settings of the case's kind."""
        return self.fill_settings if self.kind == "fill" else self.defuel_settings

    def lines(self) -> list[Line]:
        """Every line of the flow path in component order (depth first, as the sheet numbers them)."""
        out: list[Line] = []

        def visit(line: Line):
            out.append(line)
            for child in line.children:
                visit(child)

        visit(self.flow_path)
        return out

    def tanks_in_order(self) -> list[Tank]:
        return [line.tank for line in self.lines() if line.tank is not None]
