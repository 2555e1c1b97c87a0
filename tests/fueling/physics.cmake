# Fueling physics: state set-up, walls, flow path, tank gas model and the driver.
add_executable(fueling_tests
  ${CMAKE_CURRENT_LIST_DIR}/pipe_wall_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_substeps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_network_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tank_gas_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_driver_test.cpp)
target_link_libraries(fueling_tests PRIVATE tavrin::fueling tavrin::test_support GTest::gtest_main)
tavrin_warnings(fueling_tests)
gtest_discover_tests(fueling_tests)
