/* Loads hyprop.dll by name, as a calling program on 32-bit Windows does, binds the exports by their
 * undecorated names and by ordinal, and calls them with the standard calling convention. Prints
 * "FAILED: ..." and exits non-zero on any wrong answer. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "hyprop/hyprop.h"

typedef double(HYPROP_CALL* pair_routine)(double, double);
typedef void(HYPROP_CALL* settings_routine)(int32_t, int32_t);
typedef int32_t(HYPROP_CALL* integer_routine)(int32_t);

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* The export table in ordinal order: byte order of the names. */
static const char* const names[] = {
    "DALMPT",   "DAMUPT", "DBPPT",    "DCPPT",     "DCVPT", "DHPT",       "DPTV",        "DPUV", "DSPT",
    "DTPH",     "DTPS",   "DTPV",     "DTUV",      "DUPT",  "DVPT",       "DWPT",        "FUNC", "KPAMES",
    "USERFUNC", "f__cv",  "f__delta", "f__gascon", "f__h",  "f__phi_r_d", "f__phi_r_td", "f__s", "f__tau"};

int main(void) {
  HMODULE dll = LoadLibraryA("hyprop.dll");
  pair_routine dhpt;
  pair_routine dtph;
  settings_routine kpames;
  integer_routine userfunc;
  double h;
  unsigned i;
  if (dll == NULL) {
    printf("FAILED: hyprop.dll not loaded (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    FARPROC by_name = GetProcAddress(dll, names[i]);
    FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
    if (by_name == NULL || by_name != by_ordinal) {
      printf("FAILED: %s is not export %u\n", names[i], i + 1);
      ++failures;
    }
  }
  check(GetProcAddress(dll, "_DHPT@16") == NULL, "no decorated names");
  check(GetProcAddress(dll, "DHPD") == NULL, "unexported members stay hidden");

  dhpt = (pair_routine)(void (*)(void))GetProcAddress(dll, "DHPT");
  dtph = (pair_routine)(void (*)(void))GetProcAddress(dll, "DTPH");
  kpames = (settings_routine)(void (*)(void))GetProcAddress(dll, "KPAMES");
  userfunc = (integer_routine)(void (*)(void))GetProcAddress(dll, "USERFUNC");
  if (dhpt == NULL || dtph == NULL || kpames == NULL || userfunc == NULL) {
    printf("FAILED: routines not bound\n");
    return 1;
  }

  /* Initial settings: Pa and degC, J/kg. */
  h = dhpt(1.0e6, 25.0);
  check(h > 4.0e6 && h < 4.5e6, "DHPT(1.0e6, 25) in J/kg");
  check(dhpt(-1.0, 25.0) == -1.0e20, "DHPT(-1, 25) out of range");
  kpames(0, 1); /* Pa and K, messages on */
  check(fabs(dtph(1.0e6, h) - 298.15) < 1e-4, "DTPH inverts DHPT, in K");
  check(dhpt(-1.0, 298.15) == -1.0e20, "DHPT(-1, 298.15) out of range, with its message");
  kpames(3, 0);
  check(userfunc(5) == 15, "USERFUNC(5) = 15");

  FreeLibrary(dll);
  if (failures == 0) printf("hyprop.dll: all checks passed\n");
  fflush(stdout);
  return failures == 0 ? 0 : 1;
}
