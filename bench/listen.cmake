# tqx-say --listen on a link at 115200 baud full both ways: its share of one core.
if(NOT WIN32)
  add_executable(bench_probe_listen ${CMAKE_CURRENT_LIST_DIR}/probe_listen.cpp)
  add_dependencies(bench_probe_listen tqx-say)
endif()
