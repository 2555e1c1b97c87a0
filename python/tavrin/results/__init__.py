"""Result folders of the engines read into pandas tables: ``read(folder)`` returns a ``FillResults`` (one
``SweepPoint`` per precooling temperature) or a ``DefuelResults``.
"""

from tavrin.results.model import DefuelResults, FillResults, SweepPoint
from tavrin.results.read import read

__all__ = ["DefuelResults", "FillResults", "SweepPoint", "read"]
