# hyprop_core: every computing routine of the property library, callable from C++ in namespace hyprop.
# Position-independent, since the shared library hyprop is built from it.
add_library(hyprop_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CONSTANTS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TOOLBOX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HELMHOLTZ.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CORRELATIONS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PROPERTIES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/T_UV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BC_T.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRANSPORT.cpp)
set_target_properties(hyprop_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Results are the same bit for bit on every x86-64: no multiply-add contracted into a fused one (the
# default of ISO modes, stated so that no flag of a build turns it on), no fast-math.
target_compile_options(hyprop_core PRIVATE -ffp-contract=off)
target_include_directories(hyprop_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hyprop_core PUBLIC tavrin_crmath)
tavrin_warnings(hyprop_core)
