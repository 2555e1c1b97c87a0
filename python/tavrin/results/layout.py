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

# What set APRRoptimal. The temperature search accepts its starting ramp rate when the first run of a
# sweep point stays cooler than the target, and its lower bound when even that is too hot: the target
# temperature then bound nothing, and the label says so.
TARGET = "target temperature"
STARTING_RATE = "starting ramp rate (target not reached)"
LOWER_BOUND = "lower bound of the search (target exceeded)"
BOUND_BY = (TARGET, "peak flow", "hose pressure", STARTING_RATE, LOWER_BOUND)
# The search takes the hottest gas as on target within 0.001 degC of (target - 0.001 degC); a gap beyond
# 0.002 degC means the target did not set the ramp rate.
TARGET_GAP = 0.002  # degC
# The peak-flow search accepts a peak flow p with 0 <= (limit - 0.25 g/s) - p < 0.25 g/s: a peak from
# 0.25 to 0.5 g/s below the allowable peak, never at it.
PEAK_FLOW_BAND = (0.25, 0.5)  # g/s below the limit
# Summary and table entries of a limit whose search was not needed (the engine writes 0.000).
NOT_BOUND = "-"
NO_ANSWER = "no answer"  # "bound by" of a sweep point without an answer
UNANSWERED_NAME = "unanswered.txt"
UNANSWERED_LINE = re.compile(r"^Tprecool (?P<tcool>-?\d+(?:\.\d+)?) C, ")
