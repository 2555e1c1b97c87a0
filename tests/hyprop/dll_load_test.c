/* Loads hyprop.dll by name, as a calling program on 32-bit Windows does, binds the exports by their
 * undecorated names and by ordinal, and calls them with the standard calling convention: the failure
 * values, the unit switching of KPAMES, one message, USERFUNC and, when a value table written by the
 * native build is given, every value of that table, bit for bit (load_checks.c).
 *
 * Usage: hyprop_dll_load_test [<value table>]. Prints "FAILED: ..." and exits non-zero on any wrong
 * answer; prints "value table <path> not found" and exits non-zero when the table does not exist. */
#include <stdio.h>
#include <windows.h>

#include "tests/hyprop/load_checks.h"

static hyprop_routine bind_by_name(void* dll, const char* name) {
  return (hyprop_routine)GetProcAddress((HMODULE)dll, name);
}

int main(int argc, char** argv) {
  HMODULE dll;
  int failures = 0;
  unsigned i;
  if (argc > 2) {
    printf("FAILED: usage: %s [<value table>]\n", argv[0]);
    return 1;
  }
  if (argc == 2) {
    FILE* table = fopen(argv[1], "r");
    if (table == NULL) {
      printf("value table %s not found: build the native library and its tests first\n", argv[1]);
      return 1;
    }
    fclose(table);
  }
  dll = LoadLibraryA("hyprop.dll");
  if (dll == NULL) {
    printf("FAILED: hyprop.dll not loaded (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  /* The export table in ordinal order, by name and by ordinal alike; no decorated or hidden names. */
  for (i = 0; i < HYPROP_EXPORT_COUNT; ++i) {
    FARPROC by_name = GetProcAddress(dll, hyprop_export_names[i]);
    FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
    if (by_name == NULL || by_name != by_ordinal) {
      printf("FAILED: %s is not export %u\n", hyprop_export_names[i], i + 1);
      ++failures;
    }
  }
  if (GetProcAddress(dll, "_DHPT@16") != NULL) {
    printf("FAILED: decorated name _DHPT@16 exported\n");
    ++failures;
  }
  if (GetProcAddress(dll, "DHPD") != NULL) {
    printf("FAILED: unexported member DHPD visible\n");
    ++failures;
  }

  failures += hyprop_check_exports(bind_by_name, dll);
  if (argc == 2) failures += hyprop_check_value_table(bind_by_name, dll, argv[1]);
  failures += hyprop_check_userfunc(bind_by_name, dll);
  if (failures == 0) printf("hyprop.dll: all checks passed\n");
  fflush(stdout);
  FreeLibrary(dll);
  return failures == 0 ? 0 : 1;
}
