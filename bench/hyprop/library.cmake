# Calls per second through the shared library's exported routines, as an outside program calls them.
add_executable(hyprop_export_bench ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp)
target_link_libraries(hyprop_export_bench PRIVATE tavrin::hyprop benchmark::benchmark_main)
tavrin_warnings(hyprop_export_bench)
