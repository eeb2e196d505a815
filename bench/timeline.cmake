if(TARGET tqx_ui)
  add_executable(bench_probe_timeline ${CMAKE_CURRENT_LIST_DIR}/probe_timeline.cpp)
  target_link_libraries(bench_probe_timeline PRIVATE tqx_ui)
endif()
