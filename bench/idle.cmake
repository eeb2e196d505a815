# The idle measurement (scripts/measure-idle): the measuring program, which watches X for the
# window being mapped and first drawn into, and the bare Qt window it compares the console with.
pkg_check_modules(XCB IMPORTED_TARGET xcb xcb-damage)
if(TARGET tqx_ui AND XCB_FOUND)
  add_executable(bench_measure_idle ${CMAKE_CURRENT_LIST_DIR}/measure_idle.cpp)
  target_link_libraries(bench_measure_idle PRIVATE PkgConfig::XCB)
  add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(bench_bare_window PRIVATE Qt6::Widgets)
endif()
