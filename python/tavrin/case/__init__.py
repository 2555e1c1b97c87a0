"""Case files: the case model, the schema and rules of the input files, loading and writing YAML.

The public names: ``load_case(path)`` and ``loads_case(text)`` read and check a case file;
``with_overrides(case, ...)`` returns a copy with run conditions changed.
"""

from tavrin.case.load import load_case, loads_case, with_overrides
from tavrin.case.model import Case

__all__ = ["Case", "load_case", "loads_case", "with_overrides"]
