# One time step of the fueling network, by sub-step, on a two-tank network.
add_executable(fueling_step_bench ${CMAKE_CURRENT_LIST_DIR}/fill_step_bench.cpp)
target_link_libraries(fueling_step_bench PRIVATE tavrin::fueling tavrin::test_support benchmark::benchmark)
tavrin_warnings(fueling_step_bench)
