# The main of the benchmarks that need a Qt event loop but no window.
add_library(tqx_bench_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/qt_benchmark_main.cpp)
target_link_libraries(tqx_bench_main PUBLIC Qt6::Core benchmark::benchmark)
