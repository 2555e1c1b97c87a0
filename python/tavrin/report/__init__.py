"""The HTML reports: one self-contained page per results folder (fill or defueling), per replay and per table.

``write_report(folder)`` writes the page of a results folder; ``Measured`` names a measured log to lay over
its curves.
"""

from tavrin.measured.compare import Measured
from tavrin.report.results_page import write_report

__all__ = ["Measured", "write_report"]
