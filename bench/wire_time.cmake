add_executable(bench_probe_wire_time ${CMAKE_CURRENT_LIST_DIR}/probe_wire_time.cpp)
target_link_libraries(bench_probe_wire_time PRIVATE tqx_sim Qt6::SerialPort)
