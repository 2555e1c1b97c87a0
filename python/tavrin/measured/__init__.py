"""Measured data: naming log columns, station logs that drive a replay, measured logs and their comparison
with the simulated curves.
"""
