# Ramp-rate search, result files and fill loop of the fueling simulator, and its program.
target_sources(tavrin_fueling PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ramp_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sweep_carry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_run.cpp)

add_executable(tavrin_optimal ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tavrin_optimal PRIVATE tavrin::fueling)
tavrin_warnings(tavrin_optimal)
install(TARGETS tavrin_optimal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavrin)
