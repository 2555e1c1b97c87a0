"""``tavrin init fill|defuel [FILE]``: a commented starting case that runs as it is."""

from __future__ import annotations

from pathlib import Path

from tavrin.errors import TavrinError

_MATERIALS = """\
materials:                         # wall materials by name, used by the tanks and pipes below
  stainless steel:
    density: 7900 kg/m^3
    conductivity: 16.3 W/(m*K)
    specific_heat: 500 J/(kg*K)
  hose:
    density: 1200 kg/m^3
    conductivity: 0.3 W/(m*K)
    specific_heat: 1500 J/(kg*K)
  HDPE:                            # the liner of a Type IV tank
    density: 945 kg/m^3
    conductivity: 0.385 W/(m*K)
    specific_heat: 1584 J/(kg*K)
  CFRP:                            # its carbon-fibre shell
    density: 1500 kg/m^3
    conductivity: 0.5 W/(m*K)
    specific_heat: 1120 J/(kg*K)
"""

_TANK = """\
  {name}:
    number: {number}                      # shown in the results ("Vehicle tank #{number} ...")
    volume: 61 L                   # inner volume
    inner_area: 1.04 m^2           # inner surface; volume, area and diameter must fit one vessel
    inner_diameter: 260 mm
    liner: {{material: HDPE, thickness: 6 mm}}
    shell: {{material: CFRP, thickness: 20 mm}}
    outer_heat_transfer: 6 W/(m^2*K)   # to the ambient air
"""

FILL = f"""\
# A fill case for `tavrin fill` (see the README for every key). Every quantity carries its unit;
# any unit of the right kind works (25 degC or 298.15 K, 70 MPa or 700 bar, 60 g/s or 0.06 kg/s).
# Check it with `tavrin check FILE`, run it with `tavrin fill FILE --report`.
title: "70 MPa fill of a car with two tanks"
kind: fill
ambient_temperature: 25 degC

initial_state:
  pressure: 2 MPa                  # tanks, lines and station at the start; below the end pressures
  tank_temperature: ambient        # or: hot soak

station:
  precooling:                      # the sweep of delivered gas temperatures, one search each
    start: -40 degC
    end: -20 degC
    step: 10 K                     # a temperature difference: K or delta_degC
    ramp_from_ambient: false       # true: the gas falls from ambient over the first 30 s
  ramp_rate:
    maximum: 60 MPa/min            # the ceiling of the search: it starts here and only goes down
    lower_bound: 1 MPa/min         # the floor of the search
  limits:
    tank_temperature: 85 degC      # the target: hottest tank gas temperature
    peak_flow: 60 g/s              # allowable peak mass flow
    hose_pressure: 87.5 MPa        # upper limit of the hose pressure at the end
  valve_model: 4                   # flow formula of the fittings: 1, 2, 3 or 4

stop:
  soc: 100 %                       # the fill ends at this state of charge (or: pressure: 70 MPa)
  soc_reference: 70 MPa            # 70, 50 or 35 MPa
  decided_by: coldest tank         # or: hottest tank
  nominal_end_pressure: 70 MPa     # t-final counts from the initial pressure to this one

{_MATERIALS}
tanks:
{_TANK.format(name="Tank 1", number=1)}{_TANK.format(name="Tank 2", number=2)}
flow_path:                         # from the station outlet to the tanks; each line: pipes, an end
  name: Dispenser piping           # fitting, then one of next / branches / tank
  pipes:
    - {{inner_diameter: 8 mm, outer_diameter: 14.3 mm, length: 8 m, bends: 4,
       material: stainless steel, outer_heat_transfer: 5 W/(m^2*K)}}
  fitting: {{kind: breakaway, flow_coefficient: 1, name: Breakaway}}
  next:
    name: Hose
    pipes:
      - {{inner_diameter: 6.4 mm, outer_diameter: 19 mm, length: 4 m, bends: 0,
         material: hose, outer_heat_transfer: 5 W/(m^2*K)}}
    fitting: {{kind: nozzle, flow_coefficient: 1, name: Nozzle}}
    next:
      name: Vehicle piping         # a fill has exactly one receptacle
      pipes:
        - {{inner_diameter: 6 mm, outer_diameter: 9.5 mm, length: 2.5 m, bends: 3,
           material: stainless steel, outer_heat_transfer: 5 W/(m^2*K)}}
      fitting: {{kind: receptacle, flow_coefficient: 1, name: Receptacle}}
      next:
        name: Manifold line
        pipes:
          - {{inner_diameter: 6 mm, outer_diameter: 9.5 mm, length: 0.3 m, bends: 0,
             material: stainless steel, outer_heat_transfer: 5 W/(m^2*K)}}
        fitting: {{kind: manifold, flow_coefficient: 1, name: Manifold}}
        branches:                  # two or more lines in parallel, each ending at a tank valve
          - name: Tank 1 line
            pipes:
              - {{inner_diameter: 6 mm, outer_diameter: 9.5 mm, length: 0.5 m, bends: 1,
                 material: stainless steel, outer_heat_transfer: 5 W/(m^2*K)}}
            fitting: {{kind: tank valve, flow_coefficient: 0.5, name: Tank 1 valve}}
            tank: Tank 1
          - name: Tank 2 line
            pipes:
              - {{inner_diameter: 6 mm, outer_diameter: 9.5 mm, length: 1.2 m, bends: 2,
                 material: stainless steel, outer_heat_transfer: 5 W/(m^2*K)}}
            fitting: {{kind: tank valve, flow_coefficient: 0.5, name: Tank 2 valve}}
            tank: Tank 2
"""

DEFUEL = f"""\
# A defueling case for `tavrin defuel` (see the README for every key). Every quantity carries its unit.
# Check it with `tavrin check FILE`, run it with `tavrin defuel FILE --report`.
title: "Defueling one 61 L tank from 70 MPa"
kind: defuel
ambient_temperature: 25 degC

initial_state:
  pressure: 70 MPa                 # above the stop pressure
  gas_temperature: 25 degC         # a tank may give its own initial_temperature

control:
  flow: 2 g/s                      # a flow target (or: ramp_rate: 2 MPa/min, the regulator pressure's fall)

stop:
  pressure: 5 MPa                  # ends when the largest tank value falls to it (or: temperature, soc)

limits:
  lowest_gas_temperature: -40 degC # flagged in the summary and the report when the gas goes below it

{_MATERIALS}
tanks:
{_TANK.format(name="Tank 1", number=1)}
flow_path:                         # from the regulator side to the tank; pipes have no bends here
  name: Regulator line
  pipes:
    - {{inner_diameter: 5 mm, outer_diameter: 6.35 mm, length: 1 m,
       material: stainless steel, outer_heat_transfer: 6 W/(m^2*K)}}
  fitting: {{kind: breakaway, flow_coefficient: 0.2}}
  next:
    name: Tank line
    pipes:
      - {{inner_diameter: 5 mm, outer_diameter: 6.35 mm, length: 0.5 m,
         material: stainless steel, outer_heat_transfer: 6 W/(m^2*K)}}
    fitting: {{kind: tank valve, flow_coefficient: 0.2}}
    tank: Tank 1
"""

TEMPLATES = {"fill": FILL, "defuel": DEFUEL}


def add_arguments(parser) -> None:
    parser.add_argument("kind", choices=sorted(TEMPLATES), help="fill or defuel")
    parser.add_argument("file", nargs="?", metavar="FILE", help="the case file to write (default: KIND.yaml)")
    parser.add_argument("--force", action="store_true", help="overwrite FILE if it exists")


def run(args) -> int:
    path = Path(args.file or f"{args.kind}.yaml")
    if path.exists() and not args.force:
        raise TavrinError(f"{path}: exists already; give another FILE, or --force to overwrite it")
    try:
        path.write_text(TEMPLATES[args.kind], encoding="utf-8")
    except OSError as error:
        raise TavrinError(f"{path}: cannot be written ({error.strerror})") from None
    print(f"wrote {path}: a {args.kind} case; check it with `tavrin check {path}`, run it with "
          f"`tavrin {args.kind} {path}`")
    return 0
