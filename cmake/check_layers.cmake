# Fails when a file under src/ includes a header of a folder that is not below its own, when two
# files include each other, or when a folder's CMakeLists.txt links the library of a folder that
# is not below its own.
#   cmake -DSOURCE_DIR=<project>/src -P check_layers.cmake
# The levels are those of cmake/layers.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE_DIR=<project>/src")
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(errors "")
set(uses "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED level_${folder})
    string(APPEND errors "${file}: folder ${folder}/ has no level in cmake/layers.cmake\n")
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
    # For the circles: which header of ours each file (a header with its sources) uses.
    string(REGEX REPLACE "(_posix|_linux|_other|_glibc)?\\.(h|cpp)$" "" from "${file}")
    string(REGEX REPLACE "\\.h$" "" to "${header}")
    if(NOT from STREQUAL to)
      list(APPEND uses "${from}>${to}")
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

# No file includes a file that includes it back: a header and its sources count as one file
# (ui/log_view.h and ui/log_view.cpp), so that a header of a piece is not used by what it uses.
foreach(use ${uses})
  string(REPLACE ">" ";" ends "${use}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  list(FIND uses "${to}>${from}" back)
  if(back GREATER -1 AND from STRLESS to)
    string(APPEND errors "${from} and ${to} include each other\n")
  endif()
endforeach()

# The link lines: in src/<folder>/CMakeLists.txt every tqx_<name> of a target_link_libraries call
# is the library of a folder below, or the folder's own (tqx_say, tqx_sim for its programs).
# Names that are not a folder's library (tqx_test_support, Qt6::Core) are not ours to check.
file(GLOB lists RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/CMakeLists.txt)
foreach(list_file ${lists})
  string(REGEX MATCH "^[^/]+" folder "${list_file}")
  if(NOT DEFINED level_${folder})
    continue() # named above, with its files
  endif()
  file(READ ${SOURCE_DIR}/${list_file} content)
  string(REGEX REPLACE "#[^\n]*" "" content "${content}") # comments name libraries too
  string(REGEX MATCHALL "target_link_libraries[ \t]*\\([^)]*\\)" calls "${content}")
  foreach(call ${calls})
    string(REGEX MATCHALL "tqx_[a-z_]+" names "${call}")
    foreach(name ${names})
      string(REGEX REPLACE "^tqx_" "" used "${name}")
      if(used STREQUAL folder OR NOT IS_DIRECTORY ${SOURCE_DIR}/${used})
        continue()
      endif()
      if(NOT DEFINED level_${used})
        string(APPEND errors "${list_file}: links ${name} of ${used}/, a folder with no level\n")
      elseif(NOT level_${used} LESS level_${folder})
        string(APPEND errors
               "${list_file}: links ${name}, but ${folder}/ (level ${level_${folder}}) may use only folders "
               "below it, and ${used}/ is on level ${level_${used}}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Includes or links against the layers:\n${errors}")
endif()
list(LENGTH files count)
list(LENGTH lists link_count)
message(STATUS "layers: ${count} files and ${link_count} link lists, every include and link points down, no two files include each other")
