# hyprop_tests: the test program of the property library. The exported layer adds its own sources
# from library.cmake with target_sources.
add_executable(hyprop_tests
  ${CMAKE_CURRENT_LIST_DIR}/constants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/units_and_messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helmholtz_energy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explicit_correlations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saturation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_properties_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_test.cpp)
target_link_libraries(hyprop_tests PRIVATE tavrin::hyprop_core tavrin::test_support GTest::gtest_main)
target_compile_options(hyprop_tests PRIVATE -ffp-contract=off)
tavrin_warnings(hyprop_tests)
gtest_discover_tests(hyprop_tests DISCOVERY_TIMEOUT 60)
