"""Names of the curves of a fill report, from the case when it is known: the station side is called what the
case calls its first line, the receptacle and the tanks by their own names. Without a case the names are
generic, and name nothing the flow path may not have."""

from __future__ import annotations

from dataclasses import dataclass, field


@dataclass
class Labels:
    station: str = "station outlet (hose)"  # the station pressure and delivered gas temperature
    receptacle: str = "receptacle"
    tank_names: dict[int, str] = field(default_factory=dict)  # display number -> the case's tank name

    def tank(self, number: int) -> str:
        name = self.tank_names.get(number)
        if not name or name.lower() in (f"tank {number}", f"tank #{number}"):
            return f"tank #{number}"
        return f"{name} (#{number})"


def labels_from_case(case) -> Labels:
    """The labels of a fill case (tavrin.case.Case); generic ones for anything else."""
    if case is None or case.kind != "fill":
        return Labels()
    first = case.flow_path
    station = f"station outlet ({first.name})" if first.name else "station outlet"
    receptacle = next((line.fitting for line in case.lines() if line.fitting.kind == "receptacle"), None)
    receptacle_name = receptacle.name if receptacle is not None and receptacle.name else "receptacle"
    return Labels(station, receptacle_name, {t.number: t.name for t in case.tanks.values()})
