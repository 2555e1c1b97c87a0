"""The engines (tavrin_optimal, tavrin_defueling, tavrin_replay, tavrin_grids) run through their file contract:
finding the programs, the property grids, the run folder, the process and its progress, and running a case.

The public names: ``find_program(name)``, ``ensure_grids()`` (the grid folder of this engine version),
``run_engine(kind, folder)`` and ``result_files(folder, kind)``; running a case is ``tavrin.engine.run``.
"""

from tavrin.engine.folder import result_files
from tavrin.engine.grids import GRID_FILES, ensure_grids
from tavrin.engine.process import EngineRun, run_engine
from tavrin.engine.programs import PROGRAMS, find_program

__all__ = ["GRID_FILES", "PROGRAMS", "EngineRun", "ensure_grids", "find_program", "result_files", "run_engine"]
