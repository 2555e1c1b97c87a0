"""The validation suite: published laboratory fills and a discharge, run through the engines.

Each experiment is a folder of ``examples/validation`` with a case file, the measured curves and a
``validation.yaml`` that says how the engines are driven and what is compared:

- a fill is replayed through ``tavrin_replay``. The station log is corrected until the simulated tank
  pressure follows the tank pressure of the experiment (measured, or the published constant ramp):
  the station pressure of each second is raised or lowered by the tank's shortfall or excess of the
  previous run at that second. The line between station and tank responds within a fraction of a
  second, so a few runs make the tank follow within a few kPa; no controller is needed in the engine,
  and the replay stays the plain engine run that users make with their own logs.
- the discharge is run through ``tavrin_defueling`` at its published mass flow.

The deviations are simulated minus measured, at the measured points: at the measured peak (the
highest gas temperature of a fill, the lowest of a discharge), at the last compared point and as the
RMS over all compared points. Points outside the simulated span (or after ``compare_until``) are shown
but not compared.
"""

from __future__ import annotations

import math
import os
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np
import pandas as pd
import yaml

from tavrin import units
from tavrin.errors import TavrinError
from tavrin.heat_transfer import HeatTransfer

SIM_GAS = "Vehicle tank #1 gas temp [degC]"
SIM_PRESSURE = "Vehicle tank #1 gas press [MPa]"
SECOND = units.Dimension("time", "second", "240 s")

# Following of the measured tank pressure: stop when every second of the fill is within this of the
# target, or after MAX_RUNS replays (the page shows the remaining difference).
FOLLOW_TOLERANCE = 0.02  # MPa
MAX_RUNS = 8
# The station stops delivering this long after the end of the fill: its pressure drops to the
# initial pressure, below the tank's, and the engine lets no gas flow back.
STOP_STEP = 0.05  # s


def find_suite(path: str | Path | None = None) -> Path:
    """The folder of the experiments: ``path``, $TAVRIN_VALIDATION_DIR, the installed copy, the source tree."""
    places = []
    if path:
        places.append(Path(path))
    elif os.environ.get("TAVRIN_VALIDATION_DIR"):
        places.append(Path(os.environ["TAVRIN_VALIDATION_DIR"]))
    else:
        here = Path(__file__).resolve().parent  # <prefix>/lib/python3.X/dist-packages/tavrin/validate
        if len(here.parents) > 4:
            places.append(here.parents[4] / "share" / "tavrin" / "validation")
        places.append(here.parents[2] / "examples" / "validation")  # python/tavrin/validate in the source tree
    for place in places:
        if place.is_dir() and any((p / "validation.yaml").is_file() for p in place.iterdir() if p.is_dir()):
            return place
    looked = ", ".join(str(p) for p in places)
    raise TavrinError(f"the validation suite was not found (looked in {looked}); give its folder with --suite")


@dataclass
class Experiment:
    name: str
    folder: Path
    title: str
    source: str
    kind: str  # "fill" or "defuel"
    case_file: Path
    measured: pd.DataFrame
    time_column: str
    gas_column: str
    band_columns: list[str]
    drive: dict
    compare_until: float | None  # s


def _quantity(value, dim, where: str) -> float:
    try:
        return units.to_sheet(value, dim)
    except units.UnitProblem as problem:
        raise TavrinError(f"{where}: '{value}' {problem}") from None


def _require(path: Path, setup: dict, keys: list[str]) -> None:
    """Every dotted key must be present; a missing one stops with the file and the key."""
    for key in keys:
        node = setup
        for part in key.split("."):
            if not isinstance(node, dict) or part not in node:
                raise TavrinError(f"{path}: missing key '{key}'")
            node = node[part]


def load_experiment(folder: Path) -> Experiment:
    path = folder / "validation.yaml"
    try:
        setup = yaml.safe_load(path.read_text(encoding="utf-8"))
    except (OSError, yaml.YAMLError) as error:
        raise TavrinError(f"{path}: cannot be read ({error})") from None
    from tavrin.case import load_case

    if not isinstance(setup, dict):
        raise TavrinError(f"{path}: must be a mapping of keys (experiment, title, source, case, measured, drive)")
    case_file = folder / setup.get("case", "case.yaml")
    kind = load_case(case_file).kind
    _require(path, setup, ["measured", "measured.file", "measured.time", "measured.gas"])
    if kind == "fill":
        _require(path, setup, ["drive", "drive.tank_pressure", "drive.tank_pressure.fill_time",
                               "drive.delivered_temperature", "drive.end"])
    m = setup["measured"]
    measured = pd.read_csv(folder / m["file"])
    for column in [m["time"], m["gas"], *m.get("band", [])]:
        if column not in measured.columns:
            raise TavrinError(f"{path}: measured column '{column}' is not in {m['file']}")
    until = setup.get("compare_until")
    return Experiment(
        name=setup.get("experiment", folder.name), folder=folder, title=setup.get("title", folder.name),
        source=setup.get("source", ""), kind=kind, case_file=case_file, measured=measured,
        time_column=m["time"], gas_column=m["gas"], band_columns=list(m.get("band", [])),
        drive=setup.get("drive", {}),
        compare_until=_quantity(until, SECOND, f"{path}: compare_until") if until is not None else None,
    )


def load_suite(folder: Path, names: list[str] | None = None) -> list[Experiment]:
    found = sorted(p for p in folder.iterdir() if (p / "validation.yaml").is_file())
    if names:
        by_name = {p.name: p for p in found}
        unknown = [n for n in names if n not in by_name]
        if unknown:
            raise TavrinError(f"{folder}: no experiment {', '.join(unknown)}; the suite has {', '.join(by_name)}")
        found = [by_name[n] for n in names]
    return [load_experiment(p) for p in found]


@dataclass
class Simulation:
    time: np.ndarray  # s
    gas: np.ndarray  # degC, the tank gas temperature
    pressure: np.ndarray  # MPa, the tank pressure
    runs: int = 1  # engine runs made (fills: station-log corrections + 1)
    follow_error: float | None = None  # MPa, largest tank-pressure difference over the fill (fills)
    target: tuple[np.ndarray, np.ndarray] | None = None  # the tank pressure followed (fills)


@dataclass
class Deviation:
    peak: float  # K, at the measured peak
    end: float  # K, at the last compared point
    rms: float  # K
    peak_time: float  # s
    end_time: float  # s


@dataclass
class Outcome:
    experiment: Experiment
    model: str  # label of the heat-transfer choice
    simulation: Simulation
    deviation: Deviation
    extras: dict = field(default_factory=dict)


def _fill_targets(exp: Experiment, initial_pressure: float):
    """Seconds 0..end, the tank pressure to follow over the fill, the delivered temperature, fill time."""
    d = exp.drive
    where = f"{exp.folder / 'validation.yaml'}: drive"
    end = _quantity(d["end"], SECOND, f"{where}.end")
    tp = d["tank_pressure"]
    fill_time = _quantity(tp["fill_time"], SECOND, f"{where}.tank_pressure.fill_time")
    times = np.arange(0.0, math.floor(fill_time) + 1.0)
    if fill_time > times[-1]:
        times = np.append(times, fill_time)
    t_m = exp.measured[exp.time_column].to_numpy(float)
    if "column" in tp:
        target = np.interp(times, t_m, exp.measured[tp["column"]].to_numpy(float))
    else:
        rate = _quantity(tp["ramp_rate"], units.RAMP_RATE, f"{where}.tank_pressure.ramp_rate")
        start = _quantity(tp["start"], units.PRESSURE, f"{where}.tank_pressure.start")
        target = start + rate * times / 60.0
    target[0] = initial_pressure  # the tank starts where the case says; row 0 of a record already holds flow
    dt = d["delivered_temperature"]
    if isinstance(dt, dict):
        delivered = lambda t: np.interp(t, t_m, exp.measured[dt["column"]].to_numpy(float))  # noqa: E731
    else:
        value = _quantity(dt, units.TEMPERATURE, f"{where}.delivered_temperature")
        delivered = lambda t: np.full_like(np.asarray(t, float), value)  # noqa: E731
    return times, target, delivered, fill_time, end


def _write_log(path: Path, times, station, delivered, fill_time, end, initial_pressure) -> None:
    rest = np.arange(math.floor(fill_time) + 1.0, end + 1.0)
    t = np.concatenate([times, [fill_time + STOP_STEP], rest])
    p = np.concatenate([station, [initial_pressure], np.full(len(rest), initial_pressure)])
    temps = delivered(t)
    lines = ["time [s],station pressure [MPa],delivered temperature [degC]"]
    lines += [f"{a!r},{b!r},{c!r}" for a, b, c in zip(t, p, temps)]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


# The last corrected station pressures per experiment: the next model starts from them, since the line's
# pressure drop depends on the flow far more than on the tank's heat transfer.
_STATION_GUESS: dict[str, np.ndarray] = {}


def simulate_fill(exp: Experiment, heat: HeatTransfer, work: Path) -> Simulation:
    from tavrin.case import load_case
    from tavrin.engine.replay import replay

    case = load_case(exp.case_file)
    case.heat_transfer = heat
    p0 = case.fill_settings.initial_pressure
    times, target, delivered, fill_time, end = _fill_targets(exp, p0)
    work.mkdir(parents=True, exist_ok=True)
    guess = _STATION_GUESS.get(str(exp.folder))
    if guess is not None and len(guess) == len(target):
        station = guess.copy()
    else:
        station = target.copy()
        station[1:] += 0.3  # a first guess of the line's pressure drop; the corrections do the rest
    for run in range(1, MAX_RUNS + 1):
        log = work / "station_log.csv"
        _write_log(log, times, station, delivered, fill_time, end, p0)
        result = replay(case, log, out_dir=work / "run", progress=False)
        series = result.series
        sim_t = series["Time [s]"].to_numpy(float)
        sim_p = np.interp(times, sim_t, series[SIM_PRESSURE].to_numpy(float))
        error = target - sim_p
        follow = float(np.max(np.abs(error[1:])))
        if follow <= FOLLOW_TOLERANCE or run == MAX_RUNS:
            break
        station[1:] = np.maximum(station[1:] + error[1:], p0)
    _STATION_GUESS[str(exp.folder)] = station
    return Simulation(series["Time [s]"].to_numpy(float), series[SIM_GAS].to_numpy(float),
                      series[SIM_PRESSURE].to_numpy(float), run, follow, (times, target))


def simulate_discharge(exp: Experiment, heat: HeatTransfer, work: Path) -> Simulation:
    from tavrin.case import load_case
    from tavrin.engine.run import defuel

    case = load_case(exp.case_file)
    case.heat_transfer = heat
    results = defuel(case, work / "run", progress=False)
    s = results.series
    return Simulation(s["Time [s]"].to_numpy(float), s[SIM_GAS].to_numpy(float), s[SIM_PRESSURE].to_numpy(float))


def deviation(exp: Experiment, sim: Simulation) -> Deviation:
    m = exp.measured[[exp.time_column, exp.gas_column]].dropna()
    t = m[exp.time_column].to_numpy(float)
    T = m[exp.gas_column].to_numpy(float)
    last = sim.time[-1] if exp.compare_until is None else min(sim.time[-1], exp.compare_until)
    keep = (t >= sim.time[0]) & (t <= last + 1e-9)
    if not keep.any():
        raise TavrinError(f"{exp.name}: no measured point lies within the simulated span")
    t, T = t[keep], T[keep]
    diff = np.interp(t, sim.time, sim.gas) - T
    i_peak = int(np.argmin(T)) if exp.kind == "defuel" else int(np.argmax(T))
    return Deviation(float(diff[i_peak]), float(diff[-1]), float(np.sqrt(np.mean(diff**2))), float(t[i_peak]),
                     float(t[-1]))


def run_experiment(exp: Experiment, heat: HeatTransfer, work: Path) -> Outcome:
    folder = work / exp.name / heat.label.replace("/", "_").replace(" ", "_")
    sim = simulate_fill(exp, heat, folder) if exp.kind == "fill" else simulate_discharge(exp, heat, folder)
    return Outcome(exp, heat.label, sim, deviation(exp, sim))
