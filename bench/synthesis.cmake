add_executable(bench_synthesis ${CMAKE_CURRENT_LIST_DIR}/bench_synthesis.cpp)
target_link_libraries(bench_synthesis PRIVATE tqx tqx_bench_main)
target_include_directories(bench_synthesis PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_synthesis conversion_table)
