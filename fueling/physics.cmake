# Tank wall mesh, implicit wall solve and the gas temperature iteration: shared with the
# defueling simulator.
add_library(tavrin_tankwall STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tank_wall.cpp)
target_include_directories(tavrin_tankwall PUBLIC ${PROJECT_SOURCE_DIR})
tavrin_warnings(tavrin_tankwall)

# Fueling simulator core: state, network, station and flow path, tanks, pipe walls, driver.
add_library(tavrin_fueling STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fill_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tank_gas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipe_wall.cpp)
target_include_directories(tavrin_fueling PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tavrin_fueling PUBLIC tavrin_common tavrin_tankwall)
tavrin_warnings(tavrin_fueling)
