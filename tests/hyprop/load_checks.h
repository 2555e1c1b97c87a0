/* Checks of a loaded hyprop library through its 27 exported names, shared by the Windows DLL test and
 * the native shared-library test: each program loads the library its own way and hands over a binder
 * that looks an export up by name.
 *
 * Every failed check prints one line "FAILED: ..." on standard output and counts as one failure. */
#ifndef HYPROP_TESTS_LOAD_CHECKS_H
#define HYPROP_TESTS_LOAD_CHECKS_H

/* An exported routine as bound by name, before it is cast to its own signature. */
typedef void (*hyprop_routine)(void);

/* Looks up the export called name; NULL when the library does not export it. */
typedef hyprop_routine (*hyprop_binder)(void* context, const char* name);

/* Number of exports and their names in ordinal order (byte order of the names). */
#define HYPROP_EXPORT_COUNT 27
extern const char* const hyprop_export_names[HYPROP_EXPORT_COUNT];

/* Binds all 27 exports by name and checks the failure values, the unit switching of KPAMES and, with
 * the message switch on, one out-of-range message. Leaves the settings at unit code 3, messages off.
 * Returns the number of failures. */
int hyprop_check_exports(hyprop_binder bind, void* context);

/* Compares the library with the value table at path, written by the native build of the same
 * sources (hyprop_value_table_write). Returns the number of failures; a table that cannot be read,
 * has a malformed line or leaves an export untried counts as a failure. */
int hyprop_check_value_table(hyprop_binder bind, void* context, const char* path);

/* Calls USERFUNC(5), which prints "In USERFUNC with argument 5", and checks that it returns 15.
 * Returns the number of failures. */
int hyprop_check_userfunc(hyprop_binder bind, void* context);

#endif /* HYPROP_TESTS_LOAD_CHECKS_H */
