"""The engines (tavrin_optimal, tavrin_defueling, tavrin_replay, tavrin_grids) run through their file contract:
finding the programs, the property grids, the run folder, the process and its progress, and running a case.
"""
