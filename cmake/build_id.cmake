# Writes OUTPUT, a header with the build's id ("phalanx <revision> <PLATFORM>"), when it changed.
execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR revision STREQUAL "")
  set(revision unknown)
endif()
set(text "// Made by cmake/build_id.cmake at build time.\n#pragma once\nnamespace replay {\ninline constexpr const char* kBuildId = \"phalanx ${revision} ${PLATFORM}\";\n}\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
