# One time step of the fueling network, by sub-step, on a two-tank network.
add_executable(fueling_step_bench ${CMAKE_CURRENT_LIST_DIR}/fill_step_bench.cpp)
target_link_libraries(fueling_step_bench PRIVATE tavrin_fueling benchmark::benchmark)
target_include_directories(fueling_step_bench PRIVATE ${PROJECT_SOURCE_DIR})
tavrin_warnings(fueling_step_bench)
