#!/usr/bin/python3
"""Reference values of the hydrogen property library, recomputed at 50 significant digits.

The expected values that tests/hyprop pins (transport properties at dense states, absolute enthalpy and
entropy, the saturated-density correlations, the melting line) come from this script. It is written from
the equations and coefficients of the library's models, with Python's decimal arithmetic, and shares no
code with the library, so a changed coefficient in the library shows as a difference. Run it with
/usr/bin/python3; it prints every value with 16 significant digits.
"""
from decimal import Decimal as D, getcontext

getcontext().prec = 50

TC = D("33.145")  # K
RHOC = D("15508")  # mol/m3
R = D("8.314472")  # J/(mol K)
M = D("2.01594")  # g/mol


def power(x, e):
    return (D(e) * x.ln()).exp()


# Virial form of the residual Helmholtz energy: B, C, D of tau in dm3/mol, dm6/mol2, dm9/mol3, with
# their tau-derivatives; r*delta is the density in mol/dm3.
VIRIAL = {
    "B": [("0.0161777", "0"), ("0.129501", "0.0612"), ("0.0628764", "2.71")],
    "C": [("0.000288234", "0"), ("0.00203867", "2.53"), ("-0.000779969", "4.85")],
    "D": [("7.16809e-05", "1.09")],
}
B_EXP = D("-0.102798")  # coefficient of e^tau in B
RR = RHOC * D("0.001")


def virial(name, tau, order=0):
    total = D(0)
    for a, e in VIRIAL[name]:
        a, e = D(a), D(e)
        if order == 0:
            total += a * power(tau, e) if e != 0 else a
        elif e != 0:
            total += a * e * power(tau, e - 1)
    if name == "B":
        total += B_EXP * tau.exp()
    return total


def phi_r_d(tau, delta):
    B, C, Dv = virial("B", tau), virial("C", tau), virial("D", tau)
    return B * RR + C * RR**2 * delta + Dv * RR**3 * delta**2


def phi_r_dd(tau, delta):
    C, Dv = virial("C", tau), virial("D", tau)
    return C * RR**2 + 2 * Dv * RR**3 * delta


def phi_r(tau, delta):
    B, C, Dv = virial("B", tau), virial("C", tau), virial("D", tau)
    rd = RR * delta
    return B * rd + C * rd**2 / 2 + Dv * rd**3 / 3


def phi_r_t(tau, delta):
    B, C, Dv = virial("B", tau, 1), virial("C", tau, 1), virial("D", tau, 1)
    rd = RR * delta
    return B * rd + C * rd**2 / 2 + Dv * rd**3 / 3


# Ideal-gas part.
AI = [D(x) for x in ("-5.58976710819106", "-273.837599217168", "1.5", "1.616", "-0.4117", "-0.792", "0.758",
                     "1.217")]
ANI = {3: D("16.0205159149193"), 4: D("22.6580178005732"), 5: D("60.009051138935"), 6: D("74.9434303816564"),
       7: D("206.93920651682")}


def phi_0(tau, delta):
    total = delta.ln() + AI[0] + AI[1] * tau + AI[2] * tau.ln()
    for k in range(3, 8):
        total += AI[k] * ((ANI[k] * tau).exp() - 1).ln()
    return total


def phi_0_t(tau):
    total = AI[1] + AI[2] / tau
    for k in range(3, 8):
        total += AI[k] * ANI[k] / (1 - (-ANI[k] * tau).exp())
    return total


def density(p, T):
    """Density (mol/m3) at p (Pa) and T (K) from the virial form (tau < 1), by Newton's method."""
    tau = TC / T
    assert tau < 1
    rho = p / (R * T)
    for _ in range(200):
        delta = rho / RHOC
        f = rho * R * T * (1 + delta * phi_r_d(tau, delta)) - p
        df = R * T * (1 + 2 * delta * phi_r_d(tau, delta) + delta**2 * phi_r_dd(tau, delta))
        step = f / df
        rho -= step
        if abs(step) < rho * D("1e-45"):
            return rho
    raise RuntimeError("density did not converge")


def enthalpy_entropy(p, T):
    tau = TC / T
    rho = density(p, T)
    delta = rho / RHOC
    tphi_t = tau * (phi_0_t(tau) + phi_r_t(tau, delta))
    h = R * T * (tphi_t + 1 + delta * phi_r_d(tau, delta))
    s = R * (tphi_t - phi_0(tau, delta) - phi_r(tau, delta))
    return h, s


# Transport properties (rho in mol/m3).
def conductivity(T, rho):
    L = T.ln()
    ai = [D(x) for x in ("7.4275", "31.42", "-79.711", "66.183", "-28.891", "7.5243", "-1.212", "0.11863",
                         "-0.0064758", "0.00015138")]
    lam_a = sum(a * L**k for k, a in enumerate(ai)).exp()
    lam_0 = (D("7.0588e-05") * T + D("0.971516")) * lam_a  # para fraction 0.25: no lambda_B term
    rn = rho * M / D("2.01588") * D("0.001")
    lam_ex = D("0.0015843") * rn + (D("1.0664e-07") * T + D("3.8611e-05")) * ((D("2.1") * power(rn, "0.36")).exp() - 1)
    lam_crit = D(0)
    if D(77) <= T <= D("108.35658"):
        rho_star = D("15.556") - D("0.008229") * power(T - D("32.938"), "1.5")
        a = D("0.138") * (rn - rho_star)
        lam_crit = (D("0.00635363") - D("5.863e-05") * T) * (-a * a).exp()
    return lam_0 + lam_ex + lam_crit


def viscosity(T, rho):
    a = (T / D("44.9")).ln()
    S = (D("0.354125") - D("0.427581") * a + D("0.149251") * a**2 - D("0.037174") * a**3 + D("0.003176") * a**4).exp()
    mu_0 = D("266.93") * (M * T).sqrt() / D("8.363664") / S * D("0.1") * D("1e-7")
    rg = rho * M * D("1e-6")
    A = (rg.ln() + D("5.7694") + 65 * power(rg, "1.5") - D("6.0e-06") * (D("127.2") * rg).exp()).exp()
    theta = rg / D("0.07")
    theta3 = rg / D("0.07000000029802322")
    E = D("7.2") * (theta**6 - power(theta, "1.5")) + 10 - D("17.63") * (D("-58.75") * theta3**3).exp()
    return mu_0 + A * (E / T).exp() * D("1e-7")


# Saturated-density correlations (mol/m3).
def liquid_density(T):
    theta = power(1 - T / TC, D(1) / 3)
    b = [(D("1.38701439"), 1), (D("-21.17915449"), 7), (D("117.5131474"), 9), (D("-141.7405295"), 10),
         (D("47.65207046"), 12), (D("-6.276110866"), 18)]
    return RHOC * (1 + sum(c * theta**m for c, m in b) + D("-1.408646142") * (T / TC).ln())


def vapour_density(T):
    theta = power(1 - T / TC, D(1) / 3)
    e = [(D("-0.4811949449"), 1), (D("-6.736636891"), 2), (D("-1561.816825"), 3), (D("-829.4884875"), 6),
         (D("-827.8837888"), 10), (D("-176.8191565"), 15), (D("-6685.328516"), 21), (D("19942.05618"), 23),
         (D("-14812.22583"), 24)]
    return RHOC * (sum(c * theta**m for c, m in e) + D("-1569.8827") * (T / TC).ln()).exp()


# Melting line: p = (c1 + c2 T^c3) MPa, high branch above 22 K.
HIGH = (D("-26.5289115"), D("0.248578596"), D("1.764739"))
LOW = (D("-21.2814844"), D("0.125746643"), D("1.955"))


def melting_pressure(T, branch):
    c1, c2, c3 = branch
    return (c1 + c2 * power(T, c3)) * D("1e6")


def melting_temperature(p, branch):
    c1, c2, c3 = branch
    return power((p * D("1e-6") - c1) / c2, D(1) / c3)


def show(what, x):
    print(f"{what:<44} {x:.16e}")


def main():
    for p, T in ((D("70e6"), D(300)), (D("10e6"), D(90))):
        rho = density(p, T)
        label = f"{p / D('1e6'):g} MPa, {T} K"
        show(f"density at {label}, mol/m3", rho)
        show(f"viscosity at {label}, Pa s", viscosity(T, rho))
        show(f"conductivity at {label}, W/(m K)", conductivity(T, rho))
    show("density at 0.1 MPa, 300 K, mol/m3", density(D("0.1e6"), D(300)))
    h, s = enthalpy_entropy(D("0.1e6"), D(300))
    show("enthalpy at 0.1 MPa, 300 K, J/mol", h)
    show("entropy at 0.1 MPa, 300 K, J/(mol K)", s)
    show("saturated liquid density at 20 K, mol/m3", liquid_density(D(20)))
    show("saturated vapour density at 20 K, mol/m3", vapour_density(D(20)))
    for T in (D(14), D(18), D(22)):
        show(f"melting pressure at {T} K (low branch), Pa", melting_pressure(T, LOW))
    for T in (D(22), D(30), D(100), D(300)):
        show(f"melting pressure at {T} K (high branch), Pa", melting_pressure(T, HIGH))
    for p in (D("1e7"), D("3e7")):
        show(f"melting temperature at {p:g} Pa (low branch), K", melting_temperature(p, LOW))
    for p in (D("5e7"), D("5e8"), D("2e9")):
        show(f"melting temperature at {p:g} Pa (high branch), K", melting_temperature(p, HIGH))


if __name__ == "__main__":
    main()
