# Replay of a measured station log: unit tests in fueling_tests, and the end-to-end tests of
# tavrin_replay against tavrin_optimal on the small example case.
target_sources(fueling_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/station_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_run_test.cpp)
target_link_libraries(fueling_tests PRIVATE tavrin::replay_core)

add_executable(replay_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/replay_e2e_test.cpp)
target_link_libraries(replay_e2e_tests PRIVATE tavrin::test_support GTest::gtest_main)
target_compile_definitions(replay_e2e_tests PRIVATE
  TAVRIN_OPTIMAL="$<TARGET_FILE:tavrin_optimal>"
  TAVRIN_REPLAY="$<TARGET_FILE:tavrin_replay>"
  TAVRIN_GRIDS="$<TARGET_FILE:tavrin_grids>"
  TAVRIN_SMALL_CASE="${PROJECT_SOURCE_DIR}/examples/fueling_quick_2tank")
add_dependencies(replay_e2e_tests tavrin_optimal tavrin_replay tavrin_grids)
tavrin_warnings(replay_e2e_tests)
gtest_discover_tests(replay_e2e_tests PROPERTIES LABELS e2e)

# End to end: fills through a small tank inlet line (fixtures in small_line/), in tavrin_replay and
# tavrin_optimal.
add_executable(small_line_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/small_line_e2e_test.cpp)
target_link_libraries(small_line_e2e_tests PRIVATE tavrin::test_support GTest::gtest_main)
target_compile_definitions(small_line_e2e_tests PRIVATE
  TAVRIN_OPTIMAL="$<TARGET_FILE:tavrin_optimal>"
  TAVRIN_REPLAY="$<TARGET_FILE:tavrin_replay>"
  TAVRIN_GRIDS="$<TARGET_FILE:tavrin_grids>"
  TAVRIN_SMALL_LINE="${CMAKE_CURRENT_LIST_DIR}/small_line")
add_dependencies(small_line_e2e_tests tavrin_optimal tavrin_replay tavrin_grids)
tavrin_warnings(small_line_e2e_tests)
gtest_discover_tests(small_line_e2e_tests PROPERTIES LABELS e2e)
