"""The version of the front end, shown on its report pages."""

__version__ = "0.1.0"
