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
# The tank wall (common/CMakeLists.txt) has the same options.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tavrin_fueling PRIVATE -fno-tree-loop-distribution)
  target_link_options(tavrin_fueling INTERFACE -fno-tree-loop-distribution)
endif()
