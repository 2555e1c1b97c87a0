"""The engines' result files: their names, the columns of the time series, the lines of the summary and the
fields of the record, as the engines write them.
"""

from __future__ import annotations

import re


# "%.1f" of the four quantities that name a fill's files.
NUM = r"-?\d+\.\d"
KEY = rf"CHSS(?P<chss>{NUM})L_Tamb=(?P<tamb>{NUM})C_Tcool=(?P<tcool>{NUM})C_Pini=(?P<pini>{NUM})MPa"
RECORD_NAME = re.compile(rf"^(?P<prefix>.*)__t-final_{KEY}\.dat$")
SUMMARY_NAME = re.compile(rf"^(?P<prefix>.*)t-final_{KEY}\.csv$")
SERIES_NAME = re.compile(rf"^(?P<prefix>.*){KEY}\.csv$")

FILL_HEAD = [
    "Time [s]",
    "Mass flow [g/s]",
    "Hose (breakaway) press [MPa]",
    "Hose (breakaway) temp [degC]",
    "MAT [degC]",
    "Receptacle press [MPa]",
    "Receptacle temp [degC]",
]
FILL_TANK = [
    "Vehicle tank #{n} inlet press [MPa]",
    "Vehicle tank #{n} inlet gas temp [degC]",
    "Vehicle tank #{n} gas press [MPa]",
    "Vehicle tank #{n} gas temp [degC]",
    "Vehicle tank #{n} liner surface temp [degC]",
    "Vehicle tank #{n} boundary temp between liner and CFRP [degC]",
    "Vehicle tank #{n} CFRP outer surface temp [degC]",
    "Vehicle tank #{n} SOC [-]",
    "Vehicle tank #{n} inejector velocity [m/s]",
]
FILL_TAIL = ["Ambient temp [degC]", "APRR[MPa/min]"]

DEFUEL_HEAD = [
    "Time [s]",
    "Mass flow [g/s]",
    "Regulator outlet press [MPa]",
    "Regulator outlet temp [degC]",
]
DEFUEL_TANK = [
    "Regulator inlet press for tank {n} [MPa]",
    "Regulator inlet temp for tank {n} [degC]",
    "Vehicle tank #{n} gas press [MPa]",
    "Vehicle tank #{n} gas temp [degC]",
    "Vehicle tank #{n} liner surface temp [degC]",
    "Vehicle tank #{n} boundary temp between liner and CFRP [degC]",
    "Vehicle tank #{n} CFRP outer surface temp [degC]",
    "Vehicle tank #{n} SOC [-]",
]
DEFUEL_TAIL = ["Ambient temp [degC]"]
DEFUEL_SIGNATURE = ",".join(DEFUEL_HEAD[:3])

# Summary lines, in the order the engine writes them; the maxima carry ", Tank #n" when there are
# several tanks.
SUMMARY_RESULTS = [
    "t-final [s]",
    "APRRoptimal [MPa/min]",
    "APRRstandard [MPa/min]",
    "APRRmfr [MPa/min]",
    "APRRhosepress [MPa/min]",
    "Peak mass flow rate [g/s]",
    "Ending hose press [MPa]",
    "Maximum gas press [MPa]",
    "Maximum gas temp [degC]",
    "Maximum SOC [-]",
    "MAT [degC]",
    "Maximum inejctor velocity [m/s]",
    "Ending inejctor velocity [m/s]",
    "Time-average inejctor velocity [m/s]",
]
SUMMARY_USER_INPUT = [
    "Ambient temp [degC]",
    "CHSS [L]",
    "Initial gas press [MPa]",
    "Initial gas temp [degC]",
    "Target temp [degC]",
    "Target SOC [-]",
    "Allowable peak mass flow rate [g/s]",
    "Upper limit of hose pressure [MPa]",
]
SUMMARY_WITH_TANK = {
    "Maximum gas press [MPa]",
    "Maximum gas temp [degC]",
    "Maximum SOC [-]",
    "Time-average inejctor velocity [m/s]",
}
RECORD_FIELDS = [
    ("CHSS [L]", float),
    ("Ambient temp [degC]", float),
    ("t-final [s]", float),
    ("MAT [degC]", float),
    ("Initial gas press [MPa]", float),
    ("Initial temp rule", int),
]

# Stop criterion codes of a defueling sheet (row 23): the stop quantity and its unit.
STOP_QUANTITIES = {
    0: ("gas pressure", "MPa"),
    1: ("gas temperature", "degC"),
    2: ("SOC (70 MPa reference)", "%"),
    3: ("SOC (50 MPa reference)", "%"),
    4: ("SOC (35 MPa reference)", "%"),
}

BOUND_BY = ("target temperature", "peak flow", "hose pressure")
NO_ANSWER = "no answer"  # "bound by" of a sweep point without an answer
UNANSWERED_NAME = "unanswered.txt"
UNANSWERED_LINE = re.compile(r"^Tprecool (?P<tcool>-?\d+(?:\.\d+)?) C, ")
