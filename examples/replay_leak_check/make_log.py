#!/usr/bin/python3
"""Writes the station log of the leak-check example: a front-loaded 70 MPa fill with a 10 s pause
for a leak check at 20 MPa, sampled once a second.

Usage: make_log.py [OUTPUT]   (default: results/replay_leak_check/leak_check.csv, folders made)

Columns: time [s], station outlet pressure [MPa], delivered gas temperature [degC], and a fourth
column naming the phase, which the replay does not read.
"""
import math
import os
import sys

P_START = 2.0        # MPa, the tanks' initial pressure
P_CHECK = 20.0       # MPa, pressure held for the leak check
T_PULSE = 15.0       # s, ramp to the leak-check pressure (72 MPa/min)
T_CHECK = 10.0       # s, the pause
RATE_START = 40.0    # MPa/min at the start of the main fill
RATE_END = 10.0      # MPa/min at its end: the ramp slows as the tanks fill (front-loaded)
P_END = 85.0         # MPa at the end of the main fill
T_HOLD = 20.0        # s, the station holds the end pressure before it stops
T_AMBIENT = 25.0     # degC, gas in the dispenser at the start
T_PRECOOL = -40.0    # degC, what the precooler reaches
TAU_PRECOOL = 25.0   # s, time constant of the precooler catching up (while gas flows)


def main_fill_duration():
    # The rate falls linearly from RATE_START to RATE_END over D seconds; its mean covers P_END - P_CHECK.
    return (P_END - P_CHECK) / ((RATE_START + RATE_END) / 2.0 / 60.0)


def pressure(t):
    if t <= T_PULSE:
        return P_START + (P_CHECK - P_START) * t / T_PULSE
    if t <= T_PULSE + T_CHECK:
        return P_CHECK
    duration = main_fill_duration()
    tau = min(t - T_PULSE - T_CHECK, duration)
    rate_drop = (RATE_START - RATE_END) / duration  # MPa/min per s
    return P_CHECK + (RATE_START * tau - rate_drop * tau * tau / 2.0) / 60.0


def flowing_time(t):
    # Seconds of flow before t: the precooler gains on the warm gas only while gas flows.
    if t <= T_PULSE:
        return t
    if t <= T_PULSE + T_CHECK:
        return T_PULSE
    return t - T_CHECK


def temperature(t):
    cooled = T_PRECOOL + (T_AMBIENT - T_PRECOOL) * math.exp(-flowing_time(t) / TAU_PRECOOL)
    if T_PULSE < t <= T_PULSE + T_CHECK:
        # The standing gas at the dispenser outlet warms by up to 4 K during the pause.
        cooled += 4.0 * (t - T_PULSE) / T_CHECK
    return cooled


def phase(t):
    if t <= T_PULSE:
        return "pressure pulse"
    if t <= T_PULSE + T_CHECK:
        return "leak check"
    if t <= T_PULSE + T_CHECK + main_fill_duration():
        return "main fill"
    return "hold"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("results", "replay_leak_check", "leak_check.csv")
    folder = os.path.dirname(out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    end = T_PULSE + T_CHECK + main_fill_duration() + T_HOLD
    with open(out, "w", encoding="ascii") as f:
        f.write("time [s],station pressure [MPa],gas temperature [degC],phase\n")
        t = 0
        while t <= end:
            f.write("%d,%.4f,%.3f,%s\n" % (t, pressure(t), temperature(t), phase(t)))
            t += 1
    print(out)


if __name__ == "__main__":
    main()
