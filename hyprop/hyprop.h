/* hyprop: thermodynamic and transport properties of normal hydrogen, C interface.
 *
 * The 27 routines of the library's export table. Arguments are passed by value; results are double
 * precision or 32-bit integers. Units at this boundary:
 *   - pressure and temperature follow the unit code set by KPAMES (initially 3):
 *       1: bar and degC, 2: bar and K, 3: Pa and degC, any other value: Pa and K;
 *   - enthalpy, internal energy, entropy, heat capacities and specific volume are per kilogram
 *     (J/kg, J/(kg K), m3/kg);
 *   - the other results are SI: W/(m K), Pa s, 1/K, m/s.
 * A routine that cannot answer returns -1.0e20 (argument out of range), -1.0e10 (no convergence) or
 * -1.0e30 (not available) and, when the message switch is 1, prints one "****" line on standard output.
 * The settings are process-wide and not synchronised between threads.
 */
#ifndef HYPROP_HYPROP_H
#define HYPROP_HYPROP_H

#include <stdint.h>

/* Calling convention of the exported routines: the standard convention of a 32-bit Windows DLL,
 * the platform default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define HYPROP_CALL __stdcall
#else
#define HYPROP_CALL
#endif

/* Symbol visibility, set while the library itself is built. */
#if defined(HYPROP_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define HYPROP_API __attribute__((visibility("default")))
#else
#define HYPROP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Properties of the single-phase state at pressure P and temperature T. */
HYPROP_API double HYPROP_CALL DALMPT(double P, double T); /* thermal conductivity, W/(m K) */
HYPROP_API double HYPROP_CALL DAMUPT(double P, double T); /* viscosity, Pa s */
HYPROP_API double HYPROP_CALL DBPPT(double P, double T);  /* isobaric expansion coefficient, 1/K */
HYPROP_API double HYPROP_CALL DCPPT(double P, double T);  /* isobaric heat capacity, J/(kg K) */
HYPROP_API double HYPROP_CALL DCVPT(double P, double T);  /* isochoric heat capacity, J/(kg K) */
HYPROP_API double HYPROP_CALL DHPT(double P, double T);   /* enthalpy, J/kg */
HYPROP_API double HYPROP_CALL DSPT(double P, double T);   /* entropy, J/(kg K) */
HYPROP_API double HYPROP_CALL DUPT(double P, double T);   /* internal energy, J/kg */
HYPROP_API double HYPROP_CALL DVPT(double P, double T);   /* specific volume, m3/kg */
HYPROP_API double HYPROP_CALL DWPT(double P, double T);   /* speed of sound, m/s */

/* Inverse routines. */
HYPROP_API double HYPROP_CALL DTPH(double P, double H); /* temperature from pressure and enthalpy */
HYPROP_API double HYPROP_CALL DTPS(double P, double S); /* temperature from pressure and entropy */
HYPROP_API double HYPROP_CALL DTPV(double P, double V); /* temperature from pressure and volume */
HYPROP_API double HYPROP_CALL DTUV(double U, double V); /* temperature from internal energy and volume */
HYPROP_API double HYPROP_CALL DPUV(double U, double V); /* pressure from internal energy and volume */
HYPROP_API double HYPROP_CALL DPTV(double T, double V); /* pressure from temperature and volume */

/* Settings: unit code for pressure and temperature, message switch (1 prints, any other value not). */
HYPROP_API void HYPROP_CALL KPAMES(int32_t unit_code, int32_t message_switch);

/* Equation-of-state internals: reduced variables tau = Tc/T (T in K) and delta = 1/(v rho_c)
 * (v in m3/mol), the molar gas constant in J/(mol K), and dimensionless combinations at (tau, delta):
 * h/(RT), s/R, cv/R and the residual derivatives d(phi_r)/d(delta), d2(phi_r)/d(delta)d(tau). */
/* Their names, double underscore included, are part of the export table that callers link against.
 * NOLINTBEGIN(bugprone-reserved-identifier) */
HYPROP_API double HYPROP_CALL f__tau(double T);
HYPROP_API double HYPROP_CALL f__delta(double v);
HYPROP_API double HYPROP_CALL f__gascon(void);
HYPROP_API double HYPROP_CALL f__h(double tau, double delta);
HYPROP_API double HYPROP_CALL f__s(double tau, double delta);
HYPROP_API double HYPROP_CALL f__cv(double tau, double delta);
HYPROP_API double HYPROP_CALL f__phi_r_d(double tau, double delta);
HYPROP_API double HYPROP_CALL f__phi_r_td(double tau, double delta);
/* NOLINTEND(bugprone-reserved-identifier) */

/* Test routines: USERFUNC prints "In USERFUNC with argument <n>" and returns 3 n; FUNC returns n. */
HYPROP_API int32_t HYPROP_CALL USERFUNC(int32_t n);
HYPROP_API int32_t HYPROP_CALL FUNC(int32_t n);

#ifdef __cplusplus
}
#endif

#endif /* HYPROP_HYPROP_H */
