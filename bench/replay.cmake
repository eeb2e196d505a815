# tqx-say --replay of a LOG.txt repeated many times against the muted virtual chip at a high
# time scale: its wall time against the chip's own time (the sound's length over the scale).
if(NOT WIN32)
  add_executable(bench_probe_replay ${CMAKE_CURRENT_LIST_DIR}/probe_replay.cpp)
  target_link_libraries(bench_probe_replay PRIVATE Qt6::Core)
  add_dependencies(bench_probe_replay tqx-say)
endif()
