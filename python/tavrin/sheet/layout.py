"""The engines' parameter sheet: its header, parameter ids, scalar rows and the row itself.

Rows 1..24 are the scalar run parameters (fueling rows 1..19, defueling rows 20..24), rows from 25 on
set one parameter id of one element. The lines are numbered depth first along the flow path: each line
component is followed by the components it feeds, a tank directly after the line that feeds it, which is
the order the engines step them in and the topology their readers accept.
"""

from __future__ import annotations

from dataclasses import dataclass

HEADER = ("Name,Description,Value,Parameter ID,Component,Element,Unused 5,Unused 6,Unused 7,Children,"
          "Parent component,Unused 10")

FITTING_IDS = {"breakaway": 23, "tank valve": 23, "nozzle": 24, "manifold": 27, "receptacle": 28}
BRANCH_IDS = (23, 24, 27, 28)
# The engines give every end fitting this fixed geometry; defueling sheets carry it on the fitting rows.
FITTING_BORE = 0.006
FITTING_OUTER = 0.007

PIPE_IDS_FILL = (3, 4, 5, 6, 7, 8, 9, 10)
PIPE_IDS_DEFUEL = (3, 4, 5, 7, 8, 9, 10)
TANK_IDS_FILL = (2, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 70, 100)
TANK_IDS_DEFUEL = (2, 1, 70, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 100)

PARAM_TEXT = {
    1: "initial gas temperature [degC]", 2: "initial pressure [MPa]", 3: "inner diameter [m]",
    4: "outer diameter [m]", 5: "length [m]", 6: "90-degree bends [-]", 7: "wall density [kg/m3]",
    8: "wall conductivity [W/(m K)]", 9: "wall specific heat [J/(kg K)]",
    10: "outer heat-transfer coefficient [W/(m2 K)]", 11: "volume [m3]", 12: "inner surface area [m2]",
    14: "inner diameter [m]", 15: "liner thickness [m]", 16: "liner density [kg/m3]",
    17: "liner conductivity [W/(m K)]", 18: "liner specific heat [J/(kg K)]", 19: "CFRP thickness [m]",
    20: "CFRP density [kg/m3]", 21: "CFRP conductivity [W/(m K)]", 22: "CFRP specific heat [J/(kg K)]",
    23: "flow coefficient [-]", 24: "flow coefficient [-]", 27: "flow coefficient [-]", 28: "flow coefficient [-]",
    70: "vessel flag [-]", 100: "tank number [-]",
}


@dataclass
class Row:
    name: str
    description: str
    values: list  # the ten numbers: value, id, component, element, -, -, -, children, parent, -
    line: int = 0  # line in the sheet file (read sheets)

    @property
    def value(self) -> float:
        return self.values[0]

    @property
    def param_id(self) -> int:
        return int(self.values[1])

    @property
    def component(self) -> int:
        return int(self.values[2])

    @property
    def element(self) -> int:
        return int(self.values[3])
