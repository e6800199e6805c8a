# Fails when a source of one module includes a header of a module it must not know.
#   cmake -DMODULE_DIR=<dir> -DSRC_ROOT=<src> -DALLOWED=platform,feature_gate [-DSTAMP=<file>]
#         -P check_module_includes.cmake
# Every folder of SRC_ROOT not in ALLOWED is forbidden, in "..." and <...> includes alike, so a
# module added later is covered without touching this check.
cmake_minimum_required(VERSION 3.20)

foreach(var MODULE_DIR SRC_ROOT ALLOWED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_module_includes: ${var} is not set")
  endif()
endforeach()

# Commas, not semicolons: a list survives every generator's quoting that way.
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
file(GLOB modules LIST_DIRECTORIES true RELATIVE ${SRC_ROOT} ${SRC_ROOT}/*)
set(forbidden)
foreach(m IN LISTS modules)
  if(IS_DIRECTORY ${SRC_ROOT}/${m} AND NOT m IN_LIST ALLOWED)
    list(APPEND forbidden ${m})
  endif()
endforeach()

file(GLOB_RECURSE sources ${MODULE_DIR}/*.h ${MODULE_DIR}/*.hpp ${MODULE_DIR}/*.cpp ${MODULE_DIR}/*.cc)
set(found)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      set(header ${CMAKE_MATCH_1})
      # A relative path out of the module is as much a dependency as a named one.
      if(header MATCHES "(^|/)\\.\\./")
        list(APPEND found "${source}: ${header}")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" first ${header})
      if(header MATCHES "/" AND first IN_LIST forbidden)
        list(APPEND found "${source}: ${header}")
      endif()
    endif()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " report)
  list(JOIN ALLOWED ", " allowed_text)
  message(FATAL_ERROR "${MODULE_DIR} may include headers of ${allowed_text} only; found:\n  ${report}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
