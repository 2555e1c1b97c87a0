# hyprop_core: every computing routine of the property library, callable from C++ in namespace hyprop.
# Position-independent, since the shared library hyprop is built from it.
add_library(hyprop_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/units_and_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helmholtz_energy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explicit_correlations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saturation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inverse_solvers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/energy_volume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virial_coefficients.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport.cpp)
set_target_properties(hyprop_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Results are the same bit for bit on every x86-64: no multiply-add contracted into a fused one (the
# default of ISO modes, stated so that no flag of a build turns it on), no fast-math.
target_compile_options(hyprop_core PRIVATE -ffp-contract=off)
add_library(tavrin::hyprop_core ALIAS hyprop_core)
tavrin_include_root(hyprop_core PUBLIC hyprop)
target_link_libraries(hyprop_core PUBLIC tavrin::crmath)
tavrin_warnings(hyprop_core)
