// Validity tests of the exported routine families (internal units: K, Pa, m3/mol, J/mol, J/(mol K)).
#include "hyprop/validity.h"

#include <cmath>

#include "hyprop/constants.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/pt_properties.h"
#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {
namespace {

// Range-test quantities and ranges of I_VALIDITY_CHECK.
constexpr int QUANTITY_PRESSURE = 1;
constexpr int QUANTITY_TEMPERATURE = 2;
constexpr int RANGE_SATURATION = 2;  // [0, pc] and [13.957 K, Tc]
constexpr int RANGE_FULL = 1;        // [0, 2.0e9 Pa] and [13.957 K, 1000 K]

// True when x is not inside [lo, hi]; the bounds belong to the range and a NaN never does.
bool outside(double x, double lo, double hi) {
  return !(lo <= x && x <= hi);
}

// The library range test, made to reject NaN as well.
bool fails_range(int quantity, int range, double x) {
  return std::isnan(x) || I_VALIDITY_CHECK(quantity, range, x) != 0;
}

// Saturated liquid (lower) and vapour (upper) values at pressure p of the quantity named by kind.
// The status of the saturation routines is not examined: p has passed the saturation range test.
bool wet_bounds_p(double p, int kind, double& lower, double& upper) {
  int status = 0;
  double vL = 0.0;
  double vV = 0.0;
  switch (kind) {
    case VALID_VOLUME:
      F_TS_P(status, p, lower, upper);
      return true;
    case VALID_ENTHALPY:
      S_HS_P(status, p, lower, upper);
      return true;
    case VALID_INTERNAL_ENERGY:
      // u = h - p v on both sides, at the saturation pressure p itself.
      F_TS_P(status, p, vL, vV);
      S_HS_P(status, p, lower, upper);
      lower -= p * vL;
      upper -= p * vV;
      return true;
    case VALID_ENTROPY:
      S_SS_P(status, p, lower, upper);
      return true;
    default:
      return false;
  }
}

// As wet_bounds_p on the saturation line at temperature T.
bool wet_bounds_t(double T, int kind, double& lower, double& upper) {
  int status = 0;
  double vL = 0.0;
  double vV = 0.0;
  switch (kind) {
    case VALID_VOLUME:
      F_PS_T(status, T, lower, upper);
      return true;
    case VALID_ENTHALPY:
      S_HS_T(status, T, lower, upper);
      return true;
    case VALID_INTERNAL_ENERGY: {
      // u = h - ps v with ps the saturation pressure at T.
      const double ps = F_PS_T(status, T, vL, vV);
      S_HS_T(status, T, lower, upper);
      lower -= ps * vL;
      upper -= ps * vV;
      return true;
    }
    case VALID_ENTROPY:
      S_SS_T(status, T, lower, upper);
      return true;
    default:
      return false;
  }
}

// Pressure over the full range, then y between the property at the melting temperature and at the
// highest temperature of the library (the property rises with T at constant p for h, s and v).
template <class Property>
int valid_p_and_property(double p, double y, int code, Property property) {
  if (fails_range(QUANTITY_PRESSURE, RANGE_FULL, p)) return VALID_PRESSURE;
  int status = 0;
  const double lower = property(status, p, F_TM_P(p));
  const double upper = property(status, p, F_TMAX());
  return outside(y, lower, upper) ? code : 0;
}

}  // namespace

char VALID_ARG_NAME(int code) {
  switch (code) {
    case VALID_PRESSURE:
      return 'P';
    case VALID_TEMPERATURE:
      return 'T';
    case VALID_VOLUME:
      return 'V';
    case VALID_ENTHALPY:
      return 'H';
    case VALID_INTERNAL_ENERGY:
      return 'U';
    case VALID_ENTROPY:
      return 'S';
    case VALID_QUALITY:
      return 'X';
    default:
      return '?';
  }
}

int I_VALID_P(double p) {
  return fails_range(QUANTITY_PRESSURE, RANGE_SATURATION, p) ? 1 : 0;
}

int I_VALID_T(double T) {
  return fails_range(QUANTITY_TEMPERATURE, RANGE_SATURATION, T) ? 1 : 0;
}

int I_VALID_PT(double p, double T) {
  if (fails_range(QUANTITY_PRESSURE, RANGE_FULL, p)) return VALID_PRESSURE;
  // The melting temperature rises with the pressure, to 164.57 K at the highest pressure of the range:
  // above 165 K it need not be evaluated.
  if (T > 165.0 && T <= F_TMAX()) return 0;
  return outside(T, F_TM_P(p), F_TMAX()) ? VALID_TEMPERATURE : 0;
}

int I_VALID_PH(double p, double h) {
  return valid_p_and_property(p, h, VALID_ENTHALPY,
                              [](int& status, double pp, double T) { return F_H_PT(status, pp, T); });
}

int I_VALID_PS(double p, double s) {
  return valid_p_and_property(p, s, VALID_ENTROPY,
                              [](int& status, double pp, double T) { return F_S_PT(status, pp, T); });
}

int I_VALID_PV(double p, double v) {
  return valid_p_and_property(p, v, VALID_VOLUME,
                              [](int& status, double pp, double T) { return F_V_PT(status, pp, T); });
}

int I_VALID_PX(double p, double x) {
  if (I_VALID_P(p) != 0) return VALID_PRESSURE;
  return outside(x, 0.0, 1.0) ? VALID_QUALITY : 0;
}

int I_VALID_TX(double T, double x) {
  if (I_VALID_T(T) != 0) return VALID_TEMPERATURE;
  return outside(x, 0.0, 1.0) ? VALID_QUALITY : 0;
}

int I_VALID_WET_P(double p, double y, int kind) {
  if (I_VALID_P(p) != 0) return VALID_PRESSURE;
  double lower = 0.0;
  double upper = 0.0;
  if (!wet_bounds_p(p, kind, lower, upper)) return kind;
  return outside(y, lower, upper) ? kind : 0;
}

int I_VALID_WET_T(double T, double y, int kind) {
  if (I_VALID_T(T) != 0) return VALID_TEMPERATURE;
  double lower = 0.0;
  double upper = 0.0;
  if (!wet_bounds_t(T, kind, lower, upper)) return kind;
  return outside(y, lower, upper) ? kind : 0;
}

int I_VALID_TMELT(double T) {
  return outside(T, F_TTRIP(), F_TMAX()) ? 1 : 0;
}

int I_VALID_PMELT(double p) {
  return outside(p, F_PTRIP(), F_PMAX()) ? 1 : 0;
}

}  // namespace hyprop
