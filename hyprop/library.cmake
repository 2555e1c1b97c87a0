# hyprop_families: the validity tests (validity.cpp) and the exported routine families, callable from C++
# (double-precision members, single-precision twins). Linked by the shared library and the tests.
add_library(hyprop_families STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/validity.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_frame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_pt.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_saturated.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_two_phase.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_inverse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_coded.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/family_single.cpp)
add_library(tavrin::hyprop_families ALIAS hyprop_families)
target_link_libraries(hyprop_families PUBLIC tavrin::hyprop_core)
target_compile_options(hyprop_families PRIVATE -ffp-contract=off)
set_target_properties(hyprop_families PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
tavrin_warnings(hyprop_families)

# The export list: one name per line, in byte order (the order of the ordinals).
set(HYPROP_EXPORT_LIST ${CMAKE_CURRENT_SOURCE_DIR}/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HYPROP_EXPORT_LIST})
file(STRINGS ${HYPROP_EXPORT_LIST} hyprop_export_names REGEX "[^ \t]")
list(LENGTH hyprop_export_names hyprop_export_count)
if(NOT hyprop_export_count EQUAL 27)
  message(FATAL_ERROR "${HYPROP_EXPORT_LIST}: ${hyprop_export_count} names, the export table has 27")
endif()

# hyprop: the shared library. Every symbol is hidden except the names of the export list.
add_library(hyprop SHARED ${CMAKE_CURRENT_SOURCE_DIR}/exports.cpp)
add_library(tavrin::hyprop ALIAS hyprop)
tavrin_include_root(hyprop PUBLIC hyprop)
target_compile_definitions(hyprop PRIVATE HYPROP_BUILDING_LIBRARY)
target_link_libraries(hyprop PRIVATE tavrin::hyprop_families)
target_compile_options(hyprop PRIVATE -ffp-contract=off)
set_target_properties(hyprop PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  PUBLIC_HEADER ${CMAKE_CURRENT_SOURCE_DIR}/hyprop.h)
tavrin_warnings(hyprop)

if(WIN32)
  # 32-bit Windows: undecorated __stdcall names with ordinals 1..27 from a module-definition file.
  set(hyprop_def "LIBRARY hyprop\nEXPORTS\n")
  set(ordinal 1)
  foreach(name IN LISTS hyprop_export_names)
    string(APPEND hyprop_def "  ${name} @${ordinal}\n")
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/hyprop.def CONTENT "${hyprop_def}" @ONLY)
  target_sources(hyprop PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/hyprop.def)
  target_link_options(hyprop PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  set_target_properties(hyprop PROPERTIES PREFIX "")

  # Checks of the DLL itself (the cross build has no GoogleTest): its export table against the list,
  # and a C program, run beside the DLL, that loads it by name and calls it.
  enable_testing()
  add_test(NAME hyprop.dll_export_table
    COMMAND ${CMAKE_COMMAND}
      -DLIBRARY=$<TARGET_FILE:hyprop>
      -DEXPORTS=${HYPROP_EXPORT_LIST}
      -DTOOL=${CMAKE_OBJDUMP}
      -DWINDOWS=ON
      -P ${PROJECT_SOURCE_DIR}/tests/hyprop/check_exports.cmake)
  # exp, log, pow and cbrt are the library's own (crmath), never the C runtime's.
  add_test(NAME hyprop.dll_no_libm_imports
    COMMAND ${CMAKE_COMMAND} -DFILES=$<TARGET_FILE:hyprop> -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=${CMAKE_NM}
      -P ${PROJECT_SOURCE_DIR}/tests/crmath/check_imports.cmake)
  add_executable(hyprop_dll_load_test
    ${PROJECT_SOURCE_DIR}/tests/hyprop/dll_load_test.c
    ${PROJECT_SOURCE_DIR}/tests/hyprop/load_checks.c)
  tavrin_include_root(hyprop_dll_load_test PRIVATE hyprop)
  target_link_libraries(hyprop_dll_load_test PRIVATE tavrin::test_support)
  add_dependencies(hyprop_dll_load_test hyprop)
  tavrin_warnings(hyprop_dll_load_test)

  # The value table that the native build of the same sources writes when it is built with its tests
  # (tests/hyprop/library.cmake); by default the one of the ci preset's build tree, which the
  # continuous integration builds before this one.
  set(HYPROP_VALUE_TABLE "${PROJECT_SOURCE_DIR}/build/ci/tests/hyprop/hyprop_values.txt" CACHE FILEPATH
    "Value table of the hyprop exports written by the native build (hyprop_values.txt)")

  # The DLL executed in an emulated 32-bit x86 process (tests/hyprop/dll_emulated_test.py), on any
  # machine, also where the kernel cannot start 32-bit programs and so wine cannot run: start-up, the
  # calling convention of every export, the value table, failure values, units and messages. Needs
  # Debian's python3-unicorn and python3-pefile, and fails (never skips) without them or without
  # the value table.
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME hyprop.dll_emulated
      COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider
        ${PROJECT_SOURCE_DIR}/tests/hyprop/dll_emulated_test.py)
    set_tests_properties(hyprop.dll_emulated PROPERTIES
      ENVIRONMENT "HYPROP_DLL=$<TARGET_FILE:hyprop>;HYPROP_VALUE_TABLE=${HYPROP_VALUE_TABLE};PYTHONDONTWRITEBYTECODE=1"
      # About 30 s of processor time; a busy machine stretches it.
      TIMEOUT 900)
  else()
    message(STATUS "No Python 3 interpreter: test hyprop.dll_emulated not registered")
  endif()

  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "No emulator (wine) for Windows programs: tests hyprop.dll_load and hyprop.dll_values not registered")
  else()
    # The out-of-range message and the USERFUNC line pass through the same standard output as the
    # program's own lines, in call order (msvcrt writes "\r\n" line ends).
    set(hyprop_dll_message "OUT OF RANGE AT DHPT FOR H2 WHEN P = -0\\.1000000E\\+01  \\*\\*\\*\\*\r?\n")
    set(hyprop_dll_end "In USERFUNC with argument 5\r?\nhyprop\\.dll: all checks passed")
    add_test(NAME hyprop.dll_load COMMAND hyprop_dll_load_test WORKING_DIRECTORY $<TARGET_FILE_DIR:hyprop>)
    add_test(NAME hyprop.dll_values COMMAND hyprop_dll_load_test ${HYPROP_VALUE_TABLE}
      WORKING_DIRECTORY $<TARGET_FILE_DIR:hyprop>)
    set_tests_properties(hyprop.dll_load PROPERTIES
      PASS_REGULAR_EXPRESSION "${hyprop_dll_message}${hyprop_dll_end}")
    set_tests_properties(hyprop.dll_values PROPERTIES
      PASS_REGULAR_EXPRESSION "${hyprop_dll_message}.*value table: [0-9]+ values compared[^\n]*\n${hyprop_dll_end}"
      # Without the native build's table the values cannot be compared: reported as skipped.
      SKIP_REGULAR_EXPRESSION "Exec format error;value table [^\n]* not found")
    set_tests_properties(hyprop.dll_load hyprop.dll_values PROPERTIES
      # wine keeps its prefix in the build tree; creating it on the first run takes a while. Both
      # tests use it, so they run one after the other.
      ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix"
      RESOURCE_LOCK hyprop_wineprefix
      TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "FAILED")
    # A host whose kernel cannot execute 32-bit programs cannot start wine's 32-bit loader.
    set_tests_properties(hyprop.dll_load PROPERTIES SKIP_REGULAR_EXPRESSION "Exec format error")
  endif()
else()
  # ELF: a version script generated from the export list; "local: *" hides the rest, including the
  # static C++ runtime pieces and the core's symbols.
  set(hyprop_map "{\n  global:\n")
  foreach(name IN LISTS hyprop_export_names)
    string(APPEND hyprop_map "    ${name};\n")
  endforeach()
  string(APPEND hyprop_map "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/hyprop.map CONTENT "${hyprop_map}" @ONLY)
  target_link_options(hyprop PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/hyprop.map")
  set_property(TARGET hyprop APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hyprop.map)
endif()

install(TARGETS hyprop
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT hyprop
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT hyprop
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT hyprop
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hyprop COMPONENT hyprop)
# The tavrin component (the quick start's install) carries the library and its header too, for C and other
# callers beside the Python module; OPTIONAL, as a build of the engines alone does not make the library.
install(TARGETS hyprop
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tavrin OPTIONAL
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavrin OPTIONAL
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hyprop COMPONENT tavrin OPTIONAL)
