add_executable(bench_bridge ${CMAKE_CURRENT_LIST_DIR}/bench_bridge.cpp)
target_link_libraries(bench_bridge PRIVATE tqx tqx_bench_main)
