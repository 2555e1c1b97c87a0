# Tests of the exported layer: GoogleTest sources in hyprop_tests, the export-table check, a C program
# against the public header and the shared library, and an installation check.
target_sources(hyprop_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/validity_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_units_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_single_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finite_results_test.cpp)
target_link_libraries(hyprop_tests PRIVATE tavrin::hyprop_families)

# The sample of exported values that must keep their bits (value_sample.h), and the tool that writes it:
#   hyprop_value_sample_write 2000 > tests/hyprop/value_sample.txt
target_sources(hyprop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/value_sample_test.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/value_sample_test.cpp PROPERTIES
  COMPILE_DEFINITIONS HYPROP_VALUE_SAMPLE="${CMAKE_CURRENT_LIST_DIR}/value_sample.txt")
add_executable(hyprop_value_sample_write ${CMAKE_CURRENT_LIST_DIR}/value_sample_write.cpp)
target_link_libraries(hyprop_value_sample_write PRIVATE tavrin::hyprop_families tavrin::test_support)
target_compile_options(hyprop_value_sample_write PRIVATE -ffp-contract=off)
tavrin_warnings(hyprop_value_sample_write)

# ELF builds (the Windows DLL has its own checks in hyprop/library.cmake).
if(NOT WIN32)
  # The shared library's dynamic symbol table must hold exactly the committed export list.
  add_test(NAME hyprop.export_table
    COMMAND ${CMAKE_COMMAND}
      -DLIBRARY=$<TARGET_FILE:hyprop>
      -DEXPORTS=${PROJECT_SOURCE_DIR}/hyprop/exports.txt
      -DTOOL=${CMAKE_NM}
      -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
  # The check itself fails on an empty list and on a list that misses an exported name ...
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/exports_empty.txt "")
  file(STRINGS ${PROJECT_SOURCE_DIR}/hyprop/exports.txt hyprop_short_list)
  list(POP_BACK hyprop_short_list)
  list(JOIN hyprop_short_list "\n" hyprop_short_list)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/exports_short.txt "${hyprop_short_list}\n")
  # ... and on the full list with two neighbours swapped (FUNC before DWPT): every name is exported,
  # but the ordinals taken from the positions would be wrong.
  file(STRINGS ${PROJECT_SOURCE_DIR}/hyprop/exports.txt hyprop_swapped_list)
  list(FIND hyprop_swapped_list FUNC hyprop_func_at)
  list(REMOVE_AT hyprop_swapped_list ${hyprop_func_at})
  math(EXPR hyprop_func_at "${hyprop_func_at} - 1")
  list(INSERT hyprop_swapped_list ${hyprop_func_at} FUNC)
  list(JOIN hyprop_swapped_list "\n" hyprop_swapped_list)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/exports_unsorted.txt "${hyprop_swapped_list}\n")
  foreach(list_case IN ITEMS empty short unsorted)
    add_test(NAME hyprop.export_table_rejects_${list_case}_list
      COMMAND ${CMAKE_COMMAND}
        -DLIBRARY=$<TARGET_FILE:hyprop>
        -DEXPORTS=${CMAKE_CURRENT_BINARY_DIR}/exports_${list_case}.txt
        -DTOOL=${CMAKE_NM}
        -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
    set_tests_properties(hyprop.export_table_rejects_${list_case}_list PROPERTIES WILL_FAIL TRUE)
  endforeach()

  # A C program that includes the public header, links the shared library and calls it.
  add_executable(hyprop_c_api_test ${CMAKE_CURRENT_LIST_DIR}/c_api_test.c)
  target_link_libraries(hyprop_c_api_test PRIVATE tavrin::hyprop)
  set_target_properties(hyprop_c_api_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  tavrin_warnings(hyprop_c_api_test)
  add_test(NAME hyprop.c_api COMMAND hyprop_c_api_test)
  set_tests_properties(hyprop.c_api PROPERTIES
    PASS_REGULAR_EXPRESSION "In USERFUNC with argument 5\nhyprop C interface: all checks passed"
    FAIL_REGULAR_EXPRESSION "FAILED")

  # The value table of the exports, written at build time by the library of this build: the Windows
  # DLL test compares the DLL with it (HYPROP_VALUE_TABLE in hyprop/library.cmake), so the two builds
  # cannot drift apart.
  add_executable(hyprop_value_table_write ${CMAKE_CURRENT_LIST_DIR}/value_table_write.c)
  target_link_libraries(hyprop_value_table_write PRIVATE tavrin::hyprop)
  set_target_properties(hyprop_value_table_write PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  tavrin_warnings(hyprop_value_table_write)
  set(hyprop_value_table ${CMAKE_CURRENT_BINARY_DIR}/hyprop_values.txt)
  add_custom_command(OUTPUT ${hyprop_value_table}
    COMMAND hyprop_value_table_write ${hyprop_value_table}
    DEPENDS hyprop_value_table_write hyprop
    COMMENT "Writing the value table of the hyprop exports"
    VERBATIM)

  # The checks of the DLL test, run here on the native library loaded by path and bound by name,
  # against the table; and the same checker given a table that drifted (a line moved to another unit
  # code), that misses an export, that has a malformed value, or that does not exist.
  add_executable(hyprop_so_load_test ${CMAKE_CURRENT_LIST_DIR}/so_load_test.c ${CMAKE_CURRENT_LIST_DIR}/load_checks.c)
  tavrin_include_root(hyprop_so_load_test PRIVATE hyprop)
  target_link_libraries(hyprop_so_load_test PRIVATE tavrin::test_support ${CMAKE_DL_LIBS})
  set_target_properties(hyprop_so_load_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  add_dependencies(hyprop_so_load_test hyprop)
  tavrin_warnings(hyprop_so_load_test)
  set(hyprop_table_variants "")
  foreach(variant IN ITEMS unit truncated malformed)
    set(variant_file ${CMAKE_CURRENT_BINARY_DIR}/hyprop_values_${variant}.txt)
    add_custom_command(OUTPUT ${variant_file}
      COMMAND ${CMAKE_COMMAND} -DIN=${hyprop_value_table} -DOUT=${variant_file} -DCASE=${variant}
              -P ${CMAKE_CURRENT_LIST_DIR}/value_table_variant.cmake
      DEPENDS ${hyprop_value_table} ${CMAKE_CURRENT_LIST_DIR}/value_table_variant.cmake
      VERBATIM)
    list(APPEND hyprop_table_variants ${variant_file})
  endforeach()
  add_custom_target(hyprop_value_table ALL DEPENDS ${hyprop_value_table} ${hyprop_table_variants})

  # The messages pass through the same standard output as the program's own lines, in call order.
  set(hyprop_load_message "OUT OF RANGE AT DHPT FOR H2 WHEN P = -0\\.1000000E\\+01  \\*\\*\\*\\*\n")
  set(hyprop_load_end "In USERFUNC with argument 5\nhyprop shared library: all checks passed")
  add_test(NAME hyprop.so_load COMMAND hyprop_so_load_test $<TARGET_FILE:hyprop>)
  set_tests_properties(hyprop.so_load PROPERTIES
    PASS_REGULAR_EXPRESSION "${hyprop_load_message}${hyprop_load_end}"
    FAIL_REGULAR_EXPRESSION "FAILED")
  add_test(NAME hyprop.so_values COMMAND hyprop_so_load_test $<TARGET_FILE:hyprop> ${hyprop_value_table})
  set_tests_properties(hyprop.so_values PROPERTIES
    PASS_REGULAR_EXPRESSION "${hyprop_load_message}.*value table: [0-9]+ values compared[^\n]*\n${hyprop_load_end}"
    FAIL_REGULAR_EXPRESSION "FAILED")
  set(hyprop_variant_unit "FAILED: value table line [0-9]+: unit code 0, DHPT\\(1000000, 25\\)")
  set(hyprop_variant_truncated "FAILED: value table [^\n]* never calls USERFUNC")
  set(hyprop_variant_malformed "FAILED: value table line [0-9]+: result is not 16 hex digits")
  set(hyprop_variant_missing "FAILED: value table [^\n]*hyprop_values_missing.txt cannot be read")
  foreach(variant IN ITEMS unit truncated malformed missing)
    add_test(NAME hyprop.so_values_rejects_${variant}_table
      COMMAND hyprop_so_load_test $<TARGET_FILE:hyprop> ${CMAKE_CURRENT_BINARY_DIR}/hyprop_values_${variant}.txt)
    set_tests_properties(hyprop.so_values_rejects_${variant}_table PROPERTIES
      PASS_REGULAR_EXPRESSION "${hyprop_variant_${variant}}")
  endforeach()

  # cmake --install puts the shared library and the C header in place.
  add_test(NAME hyprop.install
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install_check
      -DLIBRARY_NAME=$<TARGET_FILE_NAME:hyprop>
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()
