# The layer check itself: a copy of src/ passes it, and the same copy with one include or one link
# pointing up fails it, in either form of the include. A check that passes everything would leave the layers
# to chance.
#   cmake -DSOURCE_DIR=<project>/src -DCHECK=<project>/cmake/check_layers.cmake -DWORK_DIR=<scratch> -P ...
cmake_policy(SET CMP0007 NEW) # the empty last field of a case stays a field
foreach(var SOURCE_DIR CHECK WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check_layers_test.cmake needs -D${var}=...")
  endif()
endforeach()

# Runs the check on a fresh copy of src/ with `line` added to `file` (nothing when empty) and
# tells whether it passed and what it said.
function(check_copy file line passed_var output_var)
  set(copy ${WORK_DIR}/src)
  file(REMOVE_RECURSE ${copy})
  file(COPY ${SOURCE_DIR}/ DESTINATION ${copy})
  if(file)
    file(READ ${copy}/${file} content)
    file(WRITE ${copy}/${file} "${line}\n${content}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(${passed_var} TRUE PARENT_SCOPE)
  else()
    set(${passed_var} FALSE PARENT_SCOPE)
  endif()
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

check_copy("" "" passed output)
if(NOT passed)
  string(APPEND failures "the unchanged copy fails the check:\n${output}\n")
endif()

# file | planted line | what the complaint must name ("" where the check must pass)
set(cases
    "protocol/frame.cpp|#include \"core/views.h\"|protocol/frame.cpp: includes \"core/views.h\""
    "protocol/frame.cpp|#include <core/views.h>|protocol/frame.cpp: includes \"core/views.h\""
    "text/gbk.cpp|  #  include <serial/serial_link.h>|text/gbk.cpp: includes \"serial/serial_link.h\""
    "serial/port_map.cpp|#include <bridge/bridge_link.h>|serial/port_map.cpp: includes \"bridge/bridge_link.h\""
    "core/work_log.cpp|#include <nowhere/thing.h>|"
    "core/work_log.cpp|#include \"nowhere/thing.h\"|core/work_log.cpp: includes \"nowhere/thing.h\" of nowhere/"
    "core/work_log.cpp|#include <ui/form1.h>|core/work_log.cpp: includes \"ui/form1.h\""
    "core/work_log.cpp|#include <sim/virtual_chip.h>|"
    "demo/demo_text.cpp|#include <serial/port_map.h>|demo/demo_text.cpp: includes \"serial/port_map.h\""
    "core/work_log.cpp|#include <QtCore/QObject>|"
    "ui/form1.cpp|#include <core/views.h>|"
    "text/CMakeLists.txt|target_link_libraries(tqx_text PUBLIC tqx_serial)|text/CMakeLists.txt: links tqx_serial"
    "log/CMakeLists.txt|target_link_libraries(tqx_log PUBLIC\n  tqx_core)|log/CMakeLists.txt: links tqx_core"
    "log/CMakeLists.txt|target_link_libraries(tqx_log PUBLIC tqx_speech)|log/CMakeLists.txt: links tqx_speech"
    "log/CMakeLists.txt|# target_link_libraries(tqx_log PUBLIC tqx_core)|"
    "ui/log_find_bar.h|#include \"ui/form1.h\"|ui/form1 and ui/log_find_bar include each other"
    "say/CMakeLists.txt|target_link_libraries(tqx_say PUBLIC tqx_core tqx_test_support Qt6::Core)|")
foreach(entry ${cases})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 2)
    list(GET parts 2 expected)
  endif()
  check_copy(${file} "${line}" passed output)
  if(expected STREQUAL "")
    if(NOT passed)
      string(APPEND failures "'${line}' in ${file} is refused, but points down or outside src/:\n${output}\n")
    endif()
  elseif(passed)
    string(APPEND failures "'${line}' in ${file} passes the check\n")
  else()
    string(FIND "${output}" "${expected}" at)
    if(at LESS 0)
      string(APPEND failures "'${line}' in ${file} fails, but the check does not name it:\n${output}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR}/src)

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the layer check refuses each upward include and passes the rest")
