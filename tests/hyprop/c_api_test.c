/* Calls the shared library through its C header, as a C program would. Prints "FAILED: ..." and
 * exits non-zero on any wrong answer. */
#include <math.h>
#include <stdio.h>

#include "hyprop/hyprop.h"

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

static int close_to(double got, double expected, double rtol) {
  return fabs(got - expected) <= rtol * fabs(expected);
}

typedef double(HYPROP_CALL* pair_routine)(double, double);
typedef double(HYPROP_CALL* one_routine)(double);

int main(void) {
  /* Every export of the table, with the signature the header gives it. */
  const pair_routine pairs[] = {DALMPT, DAMUPT, DBPPT, DCPPT, DCVPT, DHPT,       DSPT,
                                DUPT,   DVPT,   DWPT,  DTPH,  DTPS,  DTPV,       DTUV,
                                DPUV,   DPTV,   f__h,  f__s,  f__cv, f__phi_r_d, f__phi_r_td};
  const one_routine ones[] = {f__tau, f__delta};
  double(HYPROP_CALL* const gascon)(void) = f__gascon;
  void(HYPROP_CALL* const settings)(int32_t, int32_t) = KPAMES;
  int32_t(HYPROP_CALL* const tests[])(int32_t) = {USERFUNC, FUNC};
  size_t i;
  double h_celsius;
  double h_kelvin;

  for (i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) check(pairs[i] != 0, "pair routine bound");
  for (i = 0; i < sizeof ones / sizeof ones[0]; ++i) check(ones[i] != 0, "single routine bound");
  check(gascon != 0 && settings != 0 && tests[0] != 0 && tests[1] != 0, "routines bound");

  /* Initial settings: Pa and degC, per kilogram; h = u + p v holds in J/kg, Pa and m3/kg. */
  h_celsius = DHPT(1.0e6, 25.0);
  check(h_celsius > -1.0e9, "DHPT(1.0e6, 25) is a property value");
  check(close_to(h_celsius, DUPT(1.0e6, 25.0) + 1.0e6 * DVPT(1.0e6, 25.0), 1e-9), "h = u + p v");
  check(DHPT(-1.0, 25.0) == -1.0e20, "DHPT(-1, 25) is out of range");
  check(DHPT(1.0e6, 1000.0) == -1.0e20, "DHPT(1.0e6, 1000 degC) is out of range");

  /* Unit code 0: Pa and K; message switch on. */
  KPAMES(0, 1);
  h_kelvin = DHPT(1.0e6, 298.15);
  check(close_to(h_kelvin, h_celsius, 1e-9), "DHPT in kelvin equals DHPT in degC");
  check(close_to(DTPH(1.0e6, h_kelvin), 298.15, 1e-6), "DTPH inverts DHPT");
  check(DHPT(-1.0, 298.15) == -1.0e20, "DHPT(-1, 298.15) is out of range (with its message)");
  KPAMES(3, 0);

  check(f__tau(33.145) == 1.0, "f__tau(Tc) = 1");
  check(close_to(f__delta(1.0 / 15508.0), 1.0, 1e-15), "f__delta(1/rho_c) = 1");
  check(f__gascon() == 8.314472, "f__gascon");
  check(USERFUNC(5) == 15, "USERFUNC(5) = 15");
  check(FUNC(-7) == -7, "FUNC(-7) = -7");

  if (failures == 0) printf("hyprop C interface: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
