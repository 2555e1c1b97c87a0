# Tests of the exported layer: GoogleTest sources in hyprop_tests, the export-table check, a C program
# against the public header and the shared library, and an installation check.
target_sources(hyprop_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BASE_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_units_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family_single_test.cpp)
target_link_libraries(hyprop_tests PRIVATE hyprop_families)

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
  target_link_libraries(hyprop_c_api_test PRIVATE hyprop)
  set_target_properties(hyprop_c_api_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  tavrin_warnings(hyprop_c_api_test)
  add_test(NAME hyprop.c_api COMMAND hyprop_c_api_test)
  set_tests_properties(hyprop.c_api PROPERTIES
    PASS_REGULAR_EXPRESSION "In USERFUNC with argument 5\nhyprop C interface: all checks passed"
    FAIL_REGULAR_EXPRESSION "FAILED")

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
