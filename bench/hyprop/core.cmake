# hyprop_bench: property calls per second of the computing core.
add_executable(hyprop_bench ${CMAKE_CURRENT_LIST_DIR}/property_bench.cpp)
target_link_libraries(hyprop_bench PRIVATE tavrin::hyprop_core benchmark::benchmark_main)
tavrin_warnings(hyprop_bench)
