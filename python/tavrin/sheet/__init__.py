"""The engines' parameter sheet: its layout, a case written as a sheet, and a sheet read back into a case."""
