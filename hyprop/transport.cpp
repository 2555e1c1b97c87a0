#include "hyprop/transport.h"

#include <cmath>

#include "crmath/crmath.h"
#include "hyprop/constants.h"
#include "hyprop/pt_properties.h"

namespace hyprop {

namespace {

// Amount density in mol/dm3 with the molar mass 2.01588 g/mol of the conductivity correlation.
double rho_n(double v) {
  return (1.0 / v) * F_MW() / 2.01588 * 0.001;
}
// Mass density in g/cm3.
double rho_g(double v) {
  return (1.0 / v) * F_MW() * 0.001 * 0.001;
}

}  // namespace

double F_LAMBDA_PT(int& status, double p, double T) {
  const double v = F_V_PT(status, p, T);
  return F_LAMBDA_TVX(T, v, 0.25);
}

double F_LAMBDA_TVX(double T, double v, double x) {
  return F_LAMBDA_0_TX(T, x) + F_LAMBDA_EX_TV(T, v) + F_LAMBDA_CRIT_TV(T, v);
}

// Dilute gas: polynomials in ln T inside exponentials; x is the para fraction (0.25 for normal H2).
double F_LAMBDA_0_TX(double T, double x) {
  constexpr double AI[10] = {7.4275, 31.42,  -79.711, 66.183,     -28.891,
                             7.5243, -1.212, 0.11863, -0.0064758, 0.00015138};
  constexpr double BI[5] = {-167.03, 98.567, -23.775, 2.8859, -0.15329};
  const double L = tavrin::cr::log(T);
  double sumA = 0.0, sumB = 0.0, Lk = 1.0;
  for (int k = 0; k < 10; ++k) {
    sumA += AI[k] * Lk;
    if (k < 5) sumB += BI[k] * Lk;
    Lk *= L;
  }
  const double lamA = tavrin::cr::exp(sumA);
  const double lamB = tavrin::cr::exp(sumB);
  return (7.0588e-05 * T + 0.971516) * lamA + ((x - 0.25) / 0.75) * ((lamA + lamB) - lamA);
}

double F_LAMBDA_EX_TV(double T, double v) {
  const double rn = rho_n(v);
  return 0.0015843 * rn +
         (1.0664e-07 * T + 3.8611e-05) * (tavrin::cr::exp(2.1 * tavrin::cr::pow(rn, 0.36)) - 1.0);
}

double F_LAMBDA_CRIT_TV(double T, double v) {
  if (!(T >= 77.0 && T <= 108.35658)) return 0.0;
  const double rho_star = 15.556 - 0.008229 * tavrin::cr::pow(T - 32.938, 1.5);
  const double a = 0.138 * (rho_n(v) - rho_star);
  return (0.00635363 - 5.863e-05 * T) * tavrin::cr::exp(-a * a);
}

double F_MU_PT(int& status, double p, double T) {
  const double v = F_V_PT(status, p, T);
  return F_MU_TV(T, v);
}

double F_MU_TV(double T, double v) {
  return F_MU_0_T(T) + F_MU_EX_TV(T, v);
}

// Dilute gas from a collision integral S(ln(T/44.9)); the raw result is in micropoise.
double F_MU_0_T(double T) {
  const double a = tavrin::cr::log(T / 44.9);
  const double S = tavrin::cr::exp(0.354125 - 0.427581 * a + 0.149251 * a * a - 0.037174 * a * a * a +
                                   0.003176 * a * a * a * a);
  return 266.93 * std::sqrt(F_MW() * T) / 8.363664 / S * 0.1 * 1.0e-7;
}

double F_MU_EX_TV(double T, double v) {
  const double rg = rho_g(v);
  const double A = tavrin::cr::exp(tavrin::cr::log(rg) + 5.7694 + 65.0 * tavrin::cr::pow(rg, 1.5) -
                                   6.0e-06 * tavrin::cr::exp(127.2 * rg));
  const double theta = rg / 0.07;
  // The single-precision value of 0.07 enters only the cube of the last term.
  const double theta3 = rg / 0.07000000029802322;
  const double E = 7.2 * (tavrin::cr::pow(theta, 6) - tavrin::cr::pow(theta, 1.5)) + 10.0 -
                   17.63 * tavrin::cr::exp(-58.75 * theta3 * theta3 * theta3);
  return A * tavrin::cr::exp(E / T) * 1.0e-7;
}

}  // namespace hyprop
