# Tank wall mesh, implicit wall solve and the gas temperature iteration: shared with the
# defueling simulator.
add_library(tavrin_tankwall STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tank_wall.cpp)
add_library(tavrin::tankwall ALIAS tavrin_tankwall)
tavrin_include_root(tavrin_tankwall PUBLIC fueling)
target_link_libraries(tavrin_tankwall PUBLIC tavrin::crmath)
tavrin_warnings(tavrin_tankwall)

# Fueling simulator core: state, network, station and flow path, tanks, pipe walls, driver.
add_library(tavrin_fueling STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fill_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_substeps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tank_gas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipe_wall.cpp)
add_library(tavrin::fueling ALIAS tavrin_fueling)
tavrin_include_root(tavrin_fueling PUBLIC fueling)
target_link_libraries(tavrin_fueling PUBLIC tavrin::common tavrin::tankwall)
tavrin_warnings(tavrin_fueling)
# GCC's loop distribution splits the start-of-step copy over the elements into one loop per copied
# field, each taken apart element by element: twice the instructions of the one loop. The link
# option covers the code generated at link time with link-time optimisation.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(target tavrin_tankwall tavrin_fueling)
    target_compile_options(${target} PRIVATE -fno-tree-loop-distribution)
    target_link_options(${target} INTERFACE -fno-tree-loop-distribution)
  endforeach()
endif()
