# Replay of a measured station log: unit tests in fueling_tests, and the end-to-end tests of
# tavrin_replay against tavrin_optimal on the small example case.
target_sources(fueling_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/station_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_run_test.cpp)
target_link_libraries(fueling_tests PRIVATE tavrin_replay_core)
