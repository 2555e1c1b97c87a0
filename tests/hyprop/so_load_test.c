/* Loads the native hyprop shared library by path, binds its exports by name as a calling program does,
 * runs the checks that the Windows DLL test runs and, when a value table is given, compares the library
 * with it: the comparison of the DLL is thereby tried on every build that can run this program.
 *
 * Usage: hyprop_so_load_test <shared library> [<value table>]. Prints "FAILED: ..." and exits non-zero
 * on any wrong answer. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tests/hyprop/load_checks.h"

static hyprop_routine bind_by_name(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  hyprop_routine routine = NULL;
  /* POSIX guarantees that a symbol address converts to a function pointer; copy the representation. */
  if (symbol != NULL) memcpy(&routine, &symbol, sizeof routine);
  return routine;
}

int main(int argc, char** argv) {
  void* library;
  int failures;
  if (argc < 2 || argc > 3) {
    printf("FAILED: usage: %s <shared library> [<value table>]\n", argv[0]);
    return 1;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    printf("FAILED: %s not loaded (%s)\n", argv[1], dlerror());
    return 1;
  }
  failures = hyprop_check_exports(bind_by_name, library);
  if (argc == 3) failures += hyprop_check_value_table(bind_by_name, library, argv[2]);
  failures += hyprop_check_userfunc(bind_by_name, library);
  if (failures == 0) printf("hyprop shared library: all checks passed\n");
  fflush(stdout);
  dlclose(library);
  return failures == 0 ? 0 : 1;
}
