# Every module's include check, against the dependency table of docs/runtime.md: the rows
# "| `module` | `a`, `b` |" under its heading "## Module dependencies". A module may include its
# own headers and those of the modules its row names; the build stops when any source of it
# includes another module's header (cmake/check_module_includes.cmake).
set(PHALANX_DEPENDENCY_DOC ${PROJECT_SOURCE_DIR}/docs/runtime.md)

function(phalanx_allowed_includes module out)
  file(READ ${PHALANX_DEPENDENCY_DOC} doc)
  string(FIND "${doc}" "\n## Module dependencies\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${PHALANX_DEPENDENCY_DOC} has no \"## Module dependencies\" section")
  endif()
  string(SUBSTRING "${doc}" ${start} -1 section)
  string(SUBSTRING "${section}" 1 -1 section)
  string(FIND "${section}" "\n## " next)
  if(NOT next EQUAL -1)
    string(SUBSTRING "${section}" 0 ${next} section)
  endif()
  # A semicolon in the text would split a row: CMake lists are semicolon-separated.
  string(REPLACE ";" "," section "${section}")
  string(REPLACE "\n" ";" lines "${section}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\| `([a-z_]+)` \\|([^|]*)\\|" AND CMAKE_MATCH_1 STREQUAL module)
      string(REGEX MATCHALL "`[a-z_]+`" names "${CMAKE_MATCH_2}")
      string(REPLACE "`" "" names "${names}")
      set(${out} ${module} ${names} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "module ${module} has no row in the dependency table of ${PHALANX_DEPENDENCY_DOC}")
endfunction()

function(phalanx_module_include_check module)
  phalanx_allowed_includes(${module} allowed)
  list(JOIN allowed "," allowed_text)
  set(dir ${PROJECT_SOURCE_DIR}/src/${module})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/${module}_includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE_DIR=${dir} -DSRC_ROOT=${PROJECT_SOURCE_DIR}/src -DALLOWED=${allowed_text}
            -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_module_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_module_includes.cmake ${PHALANX_DEPENDENCY_DOC}
    COMMENT "Checking that ${module} includes headers of ${allowed_text} only"
    VERBATIM)
  add_custom_target(${module}_include_check DEPENDS ${stamp})
  add_dependencies(phalanx_${module} ${module}_include_check)
endfunction()

# The table is read again whenever it changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PHALANX_DEPENDENCY_DOC})
foreach(module platform feature_gate units crowd gates traps finale ui game bot replay tools)
  if(TARGET phalanx_${module})
    phalanx_module_include_check(${module})
  endif()
endforeach()
