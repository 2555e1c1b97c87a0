"""``tavrin.h2``: hydrogen properties by name in SI units, against the raw routines of tavrin.hyprop."""

import os
import warnings

import numpy as np
import pytest

if os.environ.get("TAVRIN_HYPROP_MODULE", "built") != "built":
    pytest.skip("tavrin.hyprop is not built", allow_module_level=True)

from tavrin import h2, hyprop  # noqa: E402

P = np.array([[1e5], [35e6], [70e6], [87.5e6]])  # Pa, a column
T = np.array([233.15, 288.15, 358.15])  # K, a row: (4, 3) states

# name -> (raw routine of (p, T) with the switch at Pa and K, transform of its value)
BY_P_T = {
    "density": ("DVPT", lambda v: 1.0 / v),
    "enthalpy": ("DHPT", None),
    "entropy": ("DSPT", None),
    "cp": ("DCPPT", None),
    "cv": ("DCVPT", None),
    "speed_of_sound": ("DWPT", None),
    "viscosity": ("DAMUPT", None),
    "conductivity": ("DALMPT", None),
}
# Unit switch of the library: 0 Pa and K, 1 bar and degC, 2 bar and K, 3 Pa and degC (its initial one).
SWITCHES = (0, 1, 2, 3)
# Under a switch other than Pa and K the arguments are converted, which moves them by a rounding; the
# density solver's bisection then may end on a neighbouring volume within its tolerance, |p_calc/p - 1|
# below 1e-8, so values through it agree to 1e-8 relative (plus rounding).
CONVERTED_RTOL = 2e-8


@pytest.fixture(autouse=True)
def initial_settings():
    before = hyprop.current_settings()
    yield
    hyprop.KPAMES(*before)


def raw_si(routine, *args):
    with hyprop.settings(0):
        return getattr(hyprop, routine)(*args)


@pytest.mark.parametrize("name", BY_P_T)
@pytest.mark.parametrize("switch", SWITCHES)
def test_properties_of_p_and_t_are_si_under_every_switch(name, switch):
    routine, transform = BY_P_T[name]
    expected = raw_si(routine, P, T)
    expected = transform(expected) if transform else expected
    hyprop.KPAMES(switch, 0)
    got = getattr(h2, name)(p=P, T=T)
    assert got.shape == (4, 3)
    if switch == 0:
        assert np.array_equal(got, expected)  # the raw routine itself, bit for bit
    else:
        np.testing.assert_allclose(got, expected, rtol=CONVERTED_RTOL, atol=0)
    assert hyprop.current_settings() == (switch, 0)  # the switch is left as it was


def test_the_issue_example_is_read_in_kelvin_under_the_initial_switch():
    hyprop.KPAMES(3, 0)  # the library's initial switch: Pa and degC
    assert abs(h2.density(p=70e6, T=288.15) - 40.288) < 0.001
    assert abs(1.0 / hyprop.DVPT(70e6, 288.15) - 40.288) > 10  # the raw routine reads 288.15 degC


@pytest.mark.parametrize("switch", SWITCHES)
def test_inverse_routines(switch):
    hyprop.KPAMES(switch, 0)
    t = np.array([233.15, 288.15, 358.15])
    h = h2.enthalpy(p=70e6, T=t)
    s = h2.entropy(p=70e6, T=t)
    found_h, found_s = h2.temperature(p=70e6, h=h), h2.temperature(p=70e6, s=s)
    if switch == 0:
        assert np.array_equal(found_h, hyprop.DTPH(70e6, h)) and np.array_equal(found_s, hyprop.DTPS(70e6, s))
    # The solvers stop when the enthalpy (entropy) is within 1e-8 relative of the one asked for.
    np.testing.assert_allclose(h2.enthalpy(p=70e6, T=found_h), h, rtol=1.1e-8, atol=0)
    np.testing.assert_allclose(h2.entropy(p=70e6, T=found_s), s, rtol=1.1e-8, atol=0)
    rho = h2.density(p=P, T=T)
    p = h2.pressure(rho=rho, T=T)
    if switch == 0:
        assert np.array_equal(p, raw_si("DPTV", T, 1.0 / rho))
    # The density solver's own tolerance: p_calc within 1e-8 relative of p.
    np.testing.assert_allclose(p, np.broadcast_to(P, p.shape), rtol=CONVERTED_RTOL, atol=0)


def test_scalars_give_floats_and_lists_broadcast():
    assert isinstance(h2.cp(p=70e6, T=288.15), float)
    assert h2.cp(p=[35e6, 70e6], T=288.15).shape == (2,)
    with pytest.raises(TypeError):
        h2.density(70e6, 288.15)  # keywords only: which is which must be visible
    with pytest.raises(TypeError, match="exactly one of h= or s="):
        h2.temperature(p=70e6)


def test_pint_quantities_in_and_out():
    pint = pytest.importorskip("pint")
    ureg = pint.UnitRegistry()
    rho = h2.density(p=700 * ureg.bar, T=ureg.Quantity(15, "degC"))
    assert isinstance(rho, ureg.Quantity)
    assert rho.units == ureg.Unit("kilogram / meter ** 3")
    assert rho.magnitude == pytest.approx(h2.density(p=70e6, T=288.15), rel=1e-14)
    t = h2.temperature(p=70 * ureg.MPa, h=h2.enthalpy(p=70e6, T=288.15) * ureg("J/kg"))
    assert t.to("degC").magnitude == pytest.approx(15.0, abs=1e-5)
    p = h2.pressure(rho=rho, T=288.15)  # one quantity is enough for a quantity out
    assert p.to("MPa").magnitude == pytest.approx(70.0, rel=2e-8)
    assert isinstance(h2.viscosity(p=70e6, T=288.15), float)  # plain numbers in, a plain number out


def test_failures_are_nan_with_one_warning():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        rho = h2.density(p=[70e6, 1e12, -5.0], T=288.15)
    assert np.isfinite(rho[0]) and np.isnan(rho[1:]).all()
    found = [w for w in caught if issubclass(w.category, hyprop.HypropWarning)]
    assert len(found) == 1 and "2 of 3 results are NaN" in str(found[0].message)
    assert not [w for w in caught if not issubclass(w.category, hyprop.HypropWarning)]
