"""Measured against simulated: the differences at the measured times."""

import math

import numpy as np
import pytest

from tavrin.measured.compare import compare


@pytest.mark.parametrize(
    "meas_time, meas_values, expected",
    [
        # Midpoints of a line 2t: interpolation is exact, the offsets are the differences.
        ([0.5, 1.5, 2.5, 3.5], [1.1, 2.7, 5.2, 7.0],
         dict(max_abs=0.3, at_time=1.5, rms=math.sqrt((0.01 + 0.09 + 0.04 + 0.0) / 4), used=4, outside=0, empty=0)),
        # Samples before and after the simulated span, and a blank one, are counted but not compared.
        ([-1.0, 1.0, 2.0, 5.0, 9.0], [0.0, 2.5, math.nan, 9.0, 100.0],
         dict(max_abs=1.0, at_time=5.0, rms=math.sqrt((0.25 + 1.0) / 2), used=2, outside=2, empty=1)),
        ([7.0, 8.0], [1.0, 2.0], dict(max_abs=math.nan, at_time=math.nan, rms=math.nan, used=0, outside=2, empty=0)),
    ],
)
def test_compare_interpolates_the_simulation_at_the_measured_times(meas_time, meas_values, expected):
    sim_time = np.array([0.0, 1.0, 2.0, 3.0, 4.0, 6.0])
    got = compare(sim_time, 2.0 * sim_time, meas_time, meas_values)
    assert got.keys() == expected.keys()
    for key, value in expected.items():
        if isinstance(value, float) and math.isnan(value):
            assert math.isnan(got[key]), key
        else:
            assert got[key] == pytest.approx(value, rel=1e-12, abs=1e-12), key
