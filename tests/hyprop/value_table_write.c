/* Writes the value table of the hyprop exports: calls the library of this build through its C header
 * at a fixed list of arguments and unit codes and writes one line per call (format in load_checks.c),
 * with every double as its IEEE-754 bit pattern in hexadecimal and, after '#', in decimal for the
 * reader. The Windows DLL test compares the DLL with this table, so the two builds cannot drift apart.
 *
 * Usage: hyprop_value_table_write <table file>. The table is written to <table file>.tmp and renamed
 * when complete. Exit status 0, or 1 with a message on standard error. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "hyprop/hyprop.h"

typedef double(HYPROP_CALL* pair_routine)(double, double);
typedef double(HYPROP_CALL* one_routine)(double);

static FILE* table = NULL;

static uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}

static void pair(int32_t unit, const char* name, pair_routine f, double a, double b) {
  double r;
  KPAMES(unit, 0);
  r = f(a, b);
  fprintf(table, "%" PRId32 " %s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "  # (%.17g, %.17g) = %.17g\n",
          unit, name, bits_of(a), bits_of(b), bits_of(r), a, b, r);
}

static void one(int32_t unit, const char* name, one_routine f, double a) {
  double r;
  KPAMES(unit, 0);
  r = f(a);
  fprintf(table, "%" PRId32 " %s %016" PRIx64 " %016" PRIx64 "  # (%.17g) = %.17g\n", unit, name, bits_of(a),
          bits_of(r), a, r);
}

/* The routine's own name goes into the line, so a line cannot name one export and hold another's value. */
#define PAIR(unit, f, a, b) pair(unit, #f, f, a, b)
#define ONE(unit, f, a) one(unit, #f, f, a)

/* Caller's states: unit code, pressure and temperature in that code's units (1: bar, degC; 2: bar, K;
 * 3: Pa, degC; any other: Pa, K). Gas, supercritical fluid, compressed liquid and cold vapour. */
struct state {
  int32_t unit;
  double P, T;
};

static const struct state states[] = {
    {3, 1.0e6, 25.0},    /* 1 MPa, 298.15 K */
    {3, 7.0e7, 85.0},    /* 70 MPa, 358.15 K */
    {3, 5.0e6, -253.15}, /* 5 MPa, 20 K: compressed liquid */
    {0, 3.5e7, 233.15},  /* 35 MPa, 233.15 K */
    {0, 1.0e5, 300.0},   /* 1 bar, 300 K: nearly ideal gas */
    {0, 5.0e5, 30.0},    /* 0.5 MPa, 30 K: vapour below the critical temperature */
    {1, 350.0, 15.0},    /* 35 MPa, 288.15 K */
    {1, 875.0, 85.0},    /* 87.5 MPa, 358.15 K */
    {2, 10.0, 298.15},   /* 1 MPa, 298.15 K: the first state in bar and K */
    {2, 200.0, 50.0},    /* 20 MPa, 50 K: dense supercritical fluid */
    {4, 2.0e8, 500.0},   /* 200 MPa, 500 K */
    {-1, 1.0e6, 298.15}, /* the first state again in Pa and K */
};

/* States outside the range: each gives -1.0e20. */
static const struct state out_of_range[] = {
    {3, -1.0, 25.0},     /* negative pressure */
    {3, 1.0e6, 1000.0},  /* 1273.15 K, above 1000 K */
    {1, 10.0, -273.15},  /* 0 K */
    {2, 25000.0, 300.0}, /* 2.5e9 Pa, above 2.0e9 Pa */
};

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static void properties_of_pressure_and_temperature(const struct state* s) {
  PAIR(s->unit, DALMPT, s->P, s->T);
  PAIR(s->unit, DAMUPT, s->P, s->T);
  PAIR(s->unit, DBPPT, s->P, s->T);
  PAIR(s->unit, DCPPT, s->P, s->T);
  PAIR(s->unit, DCVPT, s->P, s->T);
  PAIR(s->unit, DHPT, s->P, s->T);
  PAIR(s->unit, DSPT, s->P, s->T);
  PAIR(s->unit, DUPT, s->P, s->T);
  PAIR(s->unit, DVPT, s->P, s->T);
  PAIR(s->unit, DWPT, s->P, s->T);
}

/* The inverse routines at the state, from its own h, s, u and v. */
static void inverse_routines(const struct state* s) {
  double h, entropy, u, v;
  KPAMES(s->unit, 0);
  h = DHPT(s->P, s->T);
  entropy = DSPT(s->P, s->T);
  u = DUPT(s->P, s->T);
  v = DVPT(s->P, s->T);
  PAIR(s->unit, DTPH, s->P, h);
  PAIR(s->unit, DTPS, s->P, entropy);
  PAIR(s->unit, DTPV, s->P, v);
  PAIR(s->unit, DTUV, u, v);
  PAIR(s->unit, DPUV, u, v);
  PAIR(s->unit, DPTV, s->T, v);
}

static void integer_line(const char* name, int32_t(HYPROP_CALL* f)(int32_t), int32_t n) {
  int32_t r;
  KPAMES(3, 0);
  r = f(n);
  fprintf(table, "3 %s %" PRId32 " %" PRId32 "\n", name, n, r);
}

static void write_table(void) {
  size_t i;
  const double taus[] = {1.0, 0.11, 1.5, 0.05};
  const double deltas[] = {1.0, 0.002, 2.0, 1.0e-5};
  fprintf(
      table,
      "# hyprop value table: <unit code> <export> <arguments> <expected result>; doubles as IEEE-754 bit\n"
      "# patterns in hexadecimal, integers in decimal. KPAMES(<unit code>, 0) is set before each call.\n");
  for (i = 0; i < COUNT(states); ++i) properties_of_pressure_and_temperature(&states[i]);
  for (i = 0; i < COUNT(out_of_range); ++i) properties_of_pressure_and_temperature(&out_of_range[i]);
  for (i = 0; i < COUNT(states); ++i) inverse_routines(&states[i]);
  PAIR(3, DTPH, 1.0e6, 1.0e9); /* enthalpy above its value at 1000 K: -1.0e20 */
  PAIR(0, DTPV, 1.0e6, 1.0e3); /* volume above its value at 1000 K: -1.0e20 */
  PAIR(0, DTUV, 0.0, 1.0);     /* zero internal energy: the relative residual never falls, -1.0e10 */

  /* Reduced variables, gas constant and the dimensionless equation-of-state combinations. */
  ONE(3, f__tau, 33.145);
  ONE(3, f__tau, 300.0);
  ONE(3, f__tau, 13.957);
  ONE(3, f__delta, 1.0 / 15508.0);
  ONE(3, f__delta, 1.0e-3);
  ONE(3, f__delta, 2.5e-5);
  KPAMES(3, 0);
  fprintf(table, "3 f__gascon %016" PRIx64 "  # () = %.17g\n", bits_of(f__gascon()), f__gascon());
  for (i = 0; i < COUNT(taus); ++i) {
    PAIR(3, f__h, taus[i], deltas[i]);
    PAIR(3, f__s, taus[i], deltas[i]);
    PAIR(3, f__cv, taus[i], deltas[i]);
    PAIR(3, f__phi_r_d, taus[i], deltas[i]);
    PAIR(3, f__phi_r_td, taus[i], deltas[i]);
  }

  integer_line("FUNC", FUNC, 0);
  integer_line("FUNC", FUNC, -7);
  integer_line("FUNC", FUNC, 123456);
  integer_line("USERFUNC", USERFUNC, 5);
  integer_line("USERFUNC", USERFUNC, -40);
  KPAMES(3, 0);
}

int main(int argc, char** argv) {
  char temporary[4096];
  if (argc != 2) {
    fprintf(stderr, "usage: %s <table file>\n", argv[0]);
    return 1;
  }
  if (snprintf(temporary, sizeof temporary, "%s.tmp", argv[1]) >= (int)sizeof temporary) {
    fprintf(stderr, "%s: path too long\n", argv[1]);
    return 1;
  }
  table = fopen(temporary, "w");
  if (table == NULL) {
    fprintf(stderr, "%s: cannot be written\n", temporary);
    return 1;
  }
  write_table();
  if (ferror(table) != 0 || fclose(table) != 0) {
    fprintf(stderr, "%s: write error\n", temporary);
    remove(temporary);
    return 1;
  }
  if (rename(temporary, argv[1]) != 0) {
    fprintf(stderr, "%s: cannot be renamed to %s\n", temporary, argv[1]);
    remove(temporary);
    return 1;
  }
  return 0;
}
