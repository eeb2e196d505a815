# Fails when a file under src/ includes a header of a folder that is not below its own.
#   cmake -DSOURCE_DIR=<project>/src -P check_layers.cmake
#
# A folder may include its own headers and those of folders on a lower level. Folders on one
# level do not use each other. A new folder must be given its level here.
#   0 protocol            frame format, reply codes (pure)
#   1 text tools session  code page 936, size rule; markup tags, hex frames; the session record
#   2 serial bridge demo  the devices, demonstration material
#   3 speech              the virtual chip's voice (it plays the prompt tones of demo's catalogue)
#   4 sim                 the virtual chip and the simulated bridge
#   5 core voice          the console's behaviour; the virtual chip's voice as a loadable module
#   6 ui                  the window
#   7 app say             the programs
set(level_protocol 0)
set(level_text 1)
set(level_tools 1)
set(level_session 1)
set(level_serial 2)
set(level_bridge 2)
set(level_demo 2)
set(level_speech 3)
set(level_sim 4)
set(level_core 5)
set(level_voice 5)
set(level_ui 6)
set(level_app 7)
set(level_say 7)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE_DIR=<project>/src")
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(errors "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED level_${folder})
    string(APPEND errors "${file}: folder ${folder}/ has no level in cmake/check_layers.cmake\n")
    continue()
  endif()
  # Both forms: <core/views.h> finds the header as surely as "core/views.h" does, since every
  # library sees the whole of src/.
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*" "\\1" form "${line}")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*" "\\2" header "${line}")
    if(NOT header MATCHES "/")
      continue() # a file beside this one, or a system header
    endif()
    string(REGEX MATCH "^[^/]+" used "${header}")
    if(form STREQUAL "<" AND NOT DEFINED level_${used} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${used})
      continue() # <QtCore/QObject>, <sys/types.h>: not a folder of ours
    endif()
    if(used STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED level_${used})
      string(APPEND errors "${file}: includes \"${header}\" of ${used}/, a folder with no level\n")
    elseif(NOT level_${used} LESS level_${folder})
      string(APPEND errors
             "${file}: includes \"${header}\", but ${folder}/ (level ${level_${folder}}) may use only folders "
             "below it, and ${used}/ is on level ${level_${used}}\n")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Includes against the layers:\n${errors}")
endif()
list(LENGTH files count)
message(STATUS "layers: ${count} files, every include points down")
