# Whole fills of the two-tank 70 MPa example: one fill run and one sweep point. Run by hand:
#   build/release/bench/fueling/fueling_run_bench
add_executable(fueling_run_bench ${CMAKE_CURRENT_LIST_DIR}/fill_run_bench.cpp)
target_link_libraries(fueling_run_bench PRIVATE tavrin::fueling benchmark::benchmark)
target_compile_definitions(fueling_run_bench PRIVATE
  TAVRIN_GRIDS="$<TARGET_FILE:tavrin_grids>"
  TAVRIN_EXAMPLE_DIR="${PROJECT_SOURCE_DIR}/examples/fueling_70mpa_2tank")
add_dependencies(fueling_run_bench tavrin_grids)
tavrin_warnings(fueling_run_bench)
