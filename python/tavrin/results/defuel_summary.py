"""What a defueling came to, for the terminal and the report: duration, end pressure, lowest gas
temperature, SOC, and whether the gas went below the lowest allowed temperature."""

from __future__ import annotations

from dataclasses import dataclass

from tavrin.case.schema import LOWEST_GAS_TEMPERATURE


@dataclass
class DefuelSummary:
    duration: float  # s, time of the last result row
    end_pressure: float  # MPa, highest tank gas pressure at the last row
    end_pressure_tank: int
    lowest_gas: float  # degC, over all tanks and rows
    lowest_gas_tank: int
    lowest_gas_at: float  # s
    end_soc: list[tuple[int, float]]  # (tank, % of the reference density) at the last row
    lowest_allowed: float  # degC
    crossed_at: float | None  # s, first row below the lowest allowed gas temperature; None when never

    @property
    def crossed(self) -> bool:
        return self.crossed_at is not None

    def lines(self) -> list[str]:
        """The terminal summary, two-space indented."""
        soc = ", ".join(f"tank #{n} {v:.1f} %" for n, v in self.end_soc)
        out = [
            f"  duration {self.duration:g} s",
            f"  end pressure {self.end_pressure:.2f} MPa (tank #{self.end_pressure_tank})",
            f"  lowest gas temperature {self.lowest_gas:.1f} degC (tank #{self.lowest_gas_tank}, t = "
            f"{self.lowest_gas_at:g} s); lowest allowed {self.lowest_allowed:g} degC",
            f"  end SOC {soc}",
        ]
        if self.crossed:
            out.append(f"  WARNING: the gas went below the lowest allowed temperature of {self.lowest_allowed:g} degC "
                       f"from t = {self.crossed_at:g} s, down to {self.lowest_gas:.1f} degC")
        return out


def summarize(defuel, lowest_allowed: float | None = None) -> DefuelSummary:
    """The summary of ``defuel`` (tavrin.results.DefuelResults); ``lowest_allowed`` in degC, default -40."""
    lowest_allowed = LOWEST_GAS_TEMPERATURE if lowest_allowed is None else float(lowest_allowed)
    s = defuel.series
    t = s["Time [s]"]
    last = s.iloc[-1]
    pressures = [(float(last[f"Vehicle tank #{n} gas press [MPa]"]), n) for n in defuel.tanks]
    end_pressure, end_tank = max(pressures)
    lowest, lowest_tank, lowest_at, crossed_at = float("inf"), defuel.tanks[0], 0.0, None
    for n in defuel.tanks:
        gas = s[f"Vehicle tank #{n} gas temp [degC]"]
        i = int(gas.to_numpy().argmin())
        if gas.iloc[i] < lowest:
            lowest, lowest_tank, lowest_at = float(gas.iloc[i]), n, float(t.iloc[i])
        below = t[gas < lowest_allowed]
        if len(below) and (crossed_at is None or below.iloc[0] < crossed_at):
            crossed_at = float(below.iloc[0])
    soc = [(n, float(last[f"Vehicle tank #{n} SOC [-]"])) for n in defuel.tanks]
    return DefuelSummary(float(t.iloc[-1]), end_pressure, end_tank, lowest, lowest_tank, lowest_at, soc,
                         lowest_allowed, crossed_at)
