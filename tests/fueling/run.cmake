# Ramp-rate search, result files and fill loop: unit tests in fueling_tests.
target_sources(fueling_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ramp_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sweep_carry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_results_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_run_test.cpp)

# End to end: tavrin_optimal on the small example case, grids from tavrin_grids, result files
# compared with the reference files in reference/.
add_executable(fueling_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/fill_e2e_test.cpp)
target_link_libraries(fueling_e2e_tests PRIVATE tavrin::test_support GTest::gtest_main)
target_compile_definitions(fueling_e2e_tests PRIVATE
  TAVRIN_OPTIMAL="$<TARGET_FILE:tavrin_optimal>"
  TAVRIN_GRIDS="$<TARGET_FILE:tavrin_grids>"
  TAVRIN_SMALL_CASE="${PROJECT_SOURCE_DIR}/examples/fueling_quick_2tank"
  TAVRIN_REFERENCE_DIR="${CMAKE_CURRENT_LIST_DIR}/reference")
add_dependencies(fueling_e2e_tests tavrin_optimal tavrin_grids)
tavrin_warnings(fueling_e2e_tests)
gtest_discover_tests(fueling_e2e_tests PROPERTIES LABELS e2e)
