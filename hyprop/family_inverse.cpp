// Family members that solve for the state from pressure and enthalpy, entropy or volume (input codes
// PH, PS, PV), from internal energy and volume (UV) and from temperature and volume (TV).
#include "hyprop/energy_volume.h"
#include "hyprop/family.h"
#include "hyprop/family_frame.h"
#include "hyprop/inverse_solvers.h"
#include "hyprop/pt_properties.h"

namespace hyprop {

using frame::Out;

namespace {

// Member with arguments (P, Y), Y a per-amount quantity (h, s or v) tested by valid(p, y):
// compute(status, p, y) in internal units.
template <class Valid, class Compute>
double with_p_and(std::string_view name, double P, double Y, Valid valid, Out out, Compute&& compute) {
  const double p = frame::in_p(P);
  const double y = frame::in_a(Y);
  if (const int code = valid(p, y); code != 0) return frame::out_of_range(name, code, code == 1 ? P : Y);
  return frame::finish(name, out, [&](int& st) { return compute(st, p, y); });
}

// State (T, u, v) and enthalpy from pressure and entropy.
struct PsState {
  double h, T, u, v;
};
PsState solve_ps(int& status, double p, double s) {
  PsState r{};
  r.h = F_H_PS(status, p, s, r.T, r.u, r.v);
  return r;
}

}  // namespace

double DHPS(double P, double S) {
  return with_p_and("DHPS", P, S, I_VALID_PS, Out::AMOUNT,
                    [](int& st, double p, double s) { return solve_ps(st, p, s).h; });
}

double DUPS(double P, double S) {
  return with_p_and("DUPS", P, S, I_VALID_PS, Out::AMOUNT,
                    [](int& st, double p, double s) { return solve_ps(st, p, s).u; });
}

double DVPS(double P, double S) {
  return with_p_and("DVPS", P, S, I_VALID_PS, Out::AMOUNT,
                    [](int& st, double p, double s) { return solve_ps(st, p, s).v; });
}

double DTPH(double P, double H) {
  return with_p_and("DTPH", P, H, I_VALID_PH, Out::TEMPERATURE, [](int& st, double p, double h) {
    double T = 0.0;
    F_S_PH(st, p, h, T);
    return T;
  });
}

double DTPS(double P, double S) {
  return with_p_and("DTPS", P, S, I_VALID_PS, Out::TEMPERATURE,
                    [](int& st, double p, double s) { return solve_ps(st, p, s).T; });
}

double DTPV(double P, double V) {
  return with_p_and("DTPV", P, V, I_VALID_PV, Out::TEMPERATURE,
                    [](int& st, double p, double v) { return F_T_PV(st, p, v); });
}

// The UV and TV members have no validity test.
double DTUV(double U, double V) {
  const double u = frame::in_a(U);
  const double v = frame::in_a(V);
  return frame::finish("DTUV", Out::TEMPERATURE, [&](int& st) { return F_T_UV(st, u, v); });
}

double DPUV(double U, double V) {
  const double u = frame::in_a(U);
  const double v = frame::in_a(V);
  return frame::finish("DPUV", Out::PRESSURE, [&](int& st) { return F_P_UV(st, u, v); });
}

double DPTV(double T, double V) {
  const double t = frame::in_t(T);
  const double v = frame::in_a(V);
  return frame::finish("DPTV", Out::PRESSURE, [&](int& st) { return F_P_TV(st, t, v); });
}

}  // namespace hyprop
