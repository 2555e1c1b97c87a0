# Ramp-rate search, result files and fill loop: unit tests in fueling_tests.
target_sources(fueling_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ramp_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_results_test.cpp)
