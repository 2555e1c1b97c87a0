# Replay of a measured station log through the fueling model, and its program tavrin_replay.
add_library(tavrin_replay_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/station_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_driver.cpp)
add_library(tavrin::replay_core ALIAS tavrin_replay_core)
target_link_libraries(tavrin_replay_core PUBLIC tavrin::fueling)
tavrin_warnings(tavrin_replay_core)

add_executable(tavrin_replay ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_link_libraries(tavrin_replay PRIVATE tavrin::replay_core)
tavrin_warnings(tavrin_replay)
# OPTIONAL: an install after a build of only the other engines still succeeds.
install(TARGETS tavrin_replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavrin OPTIONAL)
