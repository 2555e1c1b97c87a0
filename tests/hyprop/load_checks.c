/* Checks of a loaded hyprop library through its exported names (see load_checks.h).
 *
 * Value table format, one call per line (text after '#' is a comment):
 *   <unit code> <export name> <argument>... <expected result>
 * Double-precision arguments and results are written as the 16 hexadecimal digits of their IEEE-754
 * bit pattern, so they pass between the platforms without any decimal conversion; 32-bit integers are
 * written in decimal. Before a call the checker sets the unit code with KPAMES (message switch 0).
 *
 * Every value is compared exactly: the result must have the bits of the table's. The 32-bit build does
 * its arithmetic in SSE2 double precision, so additions, multiplications, divisions and square roots
 * round as on the native build, and exp, log, pow and cbrt are the library's own correctly rounded
 * functions in both builds (not the C runtimes', which differed in the last bit). NaN matches NaN.
 * The largest relative deviation met is printed (0 when all agree). */
#include "tests/hyprop/load_checks.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hyprop/hyprop.h"

typedef double(HYPROP_CALL* pair_routine)(double, double);
typedef double(HYPROP_CALL* one_routine)(double);
typedef double(HYPROP_CALL* none_routine)(void);
typedef int32_t(HYPROP_CALL* integer_routine)(int32_t);
typedef void(HYPROP_CALL* settings_routine)(int32_t, int32_t);

const char* const hyprop_export_names[HYPROP_EXPORT_COUNT] = {
    "DALMPT",   "DAMUPT", "DBPPT",    "DCPPT",     "DCVPT", "DHPT",       "DPTV",        "DPUV", "DSPT",
    "DTPH",     "DTPS",   "DTPV",     "DTUV",      "DUPT",  "DVPT",       "DWPT",        "FUNC", "KPAMES",
    "USERFUNC", "f__cv",  "f__delta", "f__gascon", "f__h",  "f__phi_r_d", "f__phi_r_td", "f__s", "f__tau"};

enum signature { PAIR, ONE, NONE, INTEGER, SETTINGS };

/* Signature of each export, by position in hyprop_export_names. */
static enum signature signature_of(const char* name) {
  if (strcmp(name, "f__tau") == 0 || strcmp(name, "f__delta") == 0) return ONE;
  if (strcmp(name, "f__gascon") == 0) return NONE;
  if (strcmp(name, "FUNC") == 0 || strcmp(name, "USERFUNC") == 0) return INTEGER;
  if (strcmp(name, "KPAMES") == 0) return SETTINGS;
  return PAIR;
}

/* Temperature results in degC: the inverse routines with unit code 1 or 3. */
static int celsius_result(const char* name, int32_t unit) {
  return (unit == 1 || unit == 3) && (strcmp(name, "DTPH") == 0 || strcmp(name, "DTPS") == 0 ||
                                      strcmp(name, "DTPV") == 0 || strcmp(name, "DTUV") == 0);
}

static int export_index(const char* name) {
  int i;
  for (i = 0; i < HYPROP_EXPORT_COUNT; ++i)
    if (strcmp(hyprop_export_names[i], name) == 0) return i;
  return -1;
}

static int failed(const char* what) {
  printf("FAILED: %s\n", what);
  return 1;
}

/* Binds the export called name; prints a failure and returns NULL when it is missing. */
static hyprop_routine bound(hyprop_binder bind, void* context, const char* name) {
  hyprop_routine r = bind(context, name);
  if (r == NULL) printf("FAILED: %s is not exported\n", name);
  return r;
}

static int close_to(double got, double expected, double rtol) {
  return fabs(got - expected) <= rtol * fabs(expected);
}

int hyprop_check_exports(hyprop_binder bind, void* context) {
  int failures = 0;
  int i;
  pair_routine dhpt;
  pair_routine dtph;
  pair_routine dtuv;
  settings_routine kpames;
  double h;
  for (i = 0; i < HYPROP_EXPORT_COUNT; ++i)
    if (bound(bind, context, hyprop_export_names[i]) == NULL) ++failures;
  dhpt = (pair_routine)bind(context, "DHPT");
  dtph = (pair_routine)bind(context, "DTPH");
  dtuv = (pair_routine)bind(context, "DTUV");
  kpames = (settings_routine)bind(context, "KPAMES");
  if (dhpt == NULL || dtph == NULL || dtuv == NULL || kpames == NULL) return failures;

  /* Unit code 3 (Pa, degC), per kilogram; the same state, 1 MPa and 298.15 K, in every unit code. */
  kpames(3, 0);
  h = dhpt(1.0e6, 25.0);
  if (!(h > 4.0e6 && h < 4.5e6)) failures += failed("DHPT(1.0e6, 25) in J/kg with unit code 3");
  if (!close_to(dtph(1.0e6, h), 25.0, 1e-6)) failures += failed("DTPH returns degC with unit code 3");
  kpames(0, 0);
  if (!close_to(dhpt(1.0e6, 298.15), h, 1e-9)) failures += failed("KPAMES(0): DHPT in Pa and K");
  if (!close_to(dtph(1.0e6, h), 298.15, 1e-9)) failures += failed("KPAMES(0): DTPH returns K");
  kpames(1, 0);
  if (!close_to(dhpt(10.0, 25.0), h, 1e-9)) failures += failed("KPAMES(1): DHPT in bar and degC");
  kpames(2, 0);
  if (!close_to(dhpt(10.0, 298.15), h, 1e-9)) failures += failed("KPAMES(2): DHPT in bar and K");

  /* Failure values: an argument out of range, a solver that does not converge. */
  kpames(3, 0);
  if (dhpt(-1.0, 25.0) != -1.0e20) failures += failed("DHPT(-1, 25) returns -1.0e20");
  if (dhpt(1.0e6, 1000.0) != -1.0e20) failures += failed("DHPT(1.0e6, 1000 degC) returns -1.0e20");
  kpames(0, 0);
  if (dtuv(0.0, 1.0) != -1.0e10) failures += failed("DTUV(0, 1) returns -1.0e10");

  /* Message switch 1: one "**** OUT OF RANGE" line on standard output, checked by the test's regular
   * expression; 2 prints nothing. */
  kpames(0, 1);
  if (dhpt(-1.0, 298.15) != -1.0e20) failures += failed("DHPT(-1, 298.15) returns -1.0e20");
  fflush(stdout);
  kpames(0, 2);
  if (dhpt(-2.0, 298.15) != -1.0e20) failures += failed("DHPT(-2, 298.15) returns -1.0e20");
  kpames(3, 0);
  return failures;
}

int hyprop_check_userfunc(hyprop_binder bind, void* context) {
  integer_routine userfunc = (integer_routine)bound(bind, context, "USERFUNC");
  int32_t r;
  if (userfunc == NULL) return 1;
  fflush(stdout);
  r = userfunc(5);
  fflush(stdout);
  return r == 15 ? 0 : failed("USERFUNC(5) returns 15");
}

/* 16 hexadecimal digits of an IEEE-754 bit pattern to the double; 0 on a malformed token. */
static int parse_double(const char* token, double* x) {
  uint64_t bits = 0;
  int n;
  for (n = 0; token[n] != '\0'; ++n) {
    const char c = token[n];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = (unsigned)(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = (unsigned)(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = (unsigned)(c - 'A' + 10);
    } else {
      return 0;
    }
    bits = (bits << 4) | digit;
  }
  if (n != 16) return 0;
  memcpy(x, &bits, sizeof *x);
  return 1;
}

/* Decimal 32-bit integer; 0 on a malformed token. */
static int parse_integer(const char* token, int32_t* x) {
  char* end = NULL;
  const long long v = strtoll(token, &end, 10);
  if (end == token || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return 0;
  *x = (int32_t)v;
  return 1;
}

static int is_failure_value(double x) {
  return x == -1.0e20 || x == -1.0e10 || x == -1.0e30;
}

#define MAX_TOKENS 6

/* One table line, already split into tokens. */
struct line {
  int number;
  const char* token[MAX_TOKENS];
  int count;
};

struct table_state {
  int calls[HYPROP_EXPORT_COUNT];
  int unit_codes_seen[2]; /* the first two distinct unit codes */
  int distinct_units;
  int failure_values;
  int compared;
  double largest_deviation;
  char largest_where[96];
};

static int malformed(const struct line* l, const char* why) {
  printf("FAILED: value table line %d: %s\n", l->number, why);
  return 1;
}

/* Runs one line; returns the number of failures (0 or 1). */
static int check_line(hyprop_binder bind, void* context, settings_routine kpames, const struct line* l,
                      struct table_state* state) {
  int32_t unit;
  int index;
  int nargs;
  hyprop_routine routine;
  double args[2] = {0.0, 0.0};
  double expected = 0.0;
  double got = 0.0;
  int a;
  const char* name;
  if (l->count < 3) return malformed(l, "fewer than three fields");
  if (!parse_integer(l->token[0], &unit)) return malformed(l, "unit code is not an integer");
  name = l->token[1];
  index = export_index(name);
  if (index < 0) return malformed(l, "not an export name");
  switch (signature_of(name)) {
    case PAIR:
      nargs = 2;
      break;
    case ONE:
    case INTEGER:
      nargs = 1;
      break;
    case NONE:
      nargs = 0;
      break;
    default:
      return malformed(l, "KPAMES is set through the unit code column, not called from a line");
  }
  if (l->count != 3 + nargs) return malformed(l, "wrong number of fields for this export");
  routine = bound(bind, context, name);
  if (routine == NULL) return 1;

  if (state->distinct_units < 2 && (state->distinct_units == 0 || state->unit_codes_seen[0] != unit))
    state->unit_codes_seen[state->distinct_units++] = unit;
  ++state->calls[index];
  kpames(unit, 0);

  if (signature_of(name) == INTEGER) {
    int32_t n;
    int32_t want;
    int32_t result;
    if (!parse_integer(l->token[2], &n) || !parse_integer(l->token[3], &want))
      return malformed(l, "integer argument or result expected");
    result = ((integer_routine)routine)(n);
    ++state->compared;
    if (result != want) {
      printf("FAILED: value table line %d: %s(%ld) = %ld, expected %ld\n", l->number, name, (long)n,
             (long)result, (long)want);
      return 1;
    }
    return 0;
  }

  for (a = 0; a < nargs; ++a)
    if (!parse_double(l->token[2 + a], &args[a])) return malformed(l, "argument is not 16 hex digits");
  if (!parse_double(l->token[2 + nargs], &expected)) return malformed(l, "result is not 16 hex digits");
  switch (signature_of(name)) {
    case PAIR:
      got = ((pair_routine)routine)(args[0], args[1]);
      break;
    case ONE:
      got = ((one_routine)routine)(args[0]);
      break;
    default:
      got = ((none_routine)routine)();
      break;
  }
  ++state->compared;
  if (is_failure_value(expected)) {
    ++state->failure_values;
    if (got == expected) return 0;
  } else {
    const double scale = celsius_result(name, unit) ? fabs(expected + 273.15) : fabs(expected);
    const double deviation = scale == 0.0 ? fabs(got - expected) : fabs(got - expected) / scale;
    if (deviation > state->largest_deviation || deviation != deviation) {
      state->largest_deviation = deviation;
      snprintf(state->largest_where, sizeof state->largest_where, "line %d, %s", l->number, name);
    }
    if (memcmp(&got, &expected, sizeof got) == 0 || (got != got && expected != expected)) return 0;
  }
  printf("FAILED: value table line %d: unit code %ld, %s(%.17g, %.17g) = %.17g, expected %.17g exactly\n",
         l->number, (long)unit, name, args[0], args[1], got, expected);
  return 1;
}

int hyprop_check_value_table(hyprop_binder bind, void* context, const char* path) {
  struct table_state state;
  settings_routine kpames = (settings_routine)bound(bind, context, "KPAMES");
  FILE* table;
  char text[512];
  int number = 0;
  int failures = 0;
  int i;
  if (kpames == NULL) return 1;
  table = fopen(path, "r");
  if (table == NULL) {
    printf("FAILED: value table %s cannot be read\n", path);
    return 1;
  }
  memset(&state, 0, sizeof state);
  strcpy(state.largest_where, "none");
  while (fgets(text, sizeof text, table) != NULL) {
    struct line l;
    char* hash;
    char* token;
    ++number;
    if (strchr(text, '\n') == NULL && !feof(table)) {
      l.number = number;
      failures += malformed(&l, "line too long");
      break;
    }
    hash = strchr(text, '#');
    if (hash != NULL) *hash = '\0';
    l.number = number;
    l.count = 0;
    for (token = strtok(text, " \t\r\n"); token != NULL; token = strtok(NULL, " \t\r\n")) {
      if (l.count == MAX_TOKENS) {
        l.count = MAX_TOKENS + 1;
        break;
      }
      l.token[l.count++] = token;
    }
    if (l.count == 0) continue; /* blank or comment line */
    if (l.count > MAX_TOKENS) {
      failures += malformed(&l, "too many fields");
      continue;
    }
    failures += check_line(bind, context, kpames, &l, &state);
  }
  fclose(table);
  kpames(3, 0);

  /* The table must try every export (KPAMES through the unit codes), in more than one unit code, and
   * include failure values. */
  for (i = 0; i < HYPROP_EXPORT_COUNT; ++i) {
    if (state.calls[i] == 0 && strcmp(hyprop_export_names[i], "KPAMES") != 0) {
      printf("FAILED: value table %s never calls %s\n", path, hyprop_export_names[i]);
      ++failures;
    }
  }
  if (state.distinct_units < 2) failures += failed("value table uses only one unit code");
  if (state.failure_values == 0) failures += failed("value table has no failure value");
  printf("value table: %d values compared, largest relative deviation %.3g (%s)\n", state.compared,
         state.largest_deviation, state.largest_where);
  return failures;
}
