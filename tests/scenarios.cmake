# Every tests/**/*.scenario.json is a ctest test that runs `phalanx-sim run` on it.
#   NAME.scenario.json            must exit 0 (every expectation held)
#   NAME.fails.scenario.json      must exit 1 (an expectation failed: the runner reports it)
#   NAME.malformed.scenario.json  must exit 2 (refused with a message)
# Scenarios under tests/tools/ use the runner's test-only component types and run through
# phalanx-sim-test; all others run through the shipped phalanx-sim.
file(GLOB_RECURSE PHALANX_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.scenario.json)
foreach(scenario ${PHALANX_SCENARIOS})
  file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${scenario})
  set(expected 0)
  if(rel MATCHES "\\.fails\\.scenario\\.json$")
    set(expected 1)
  elseif(rel MATCHES "\\.malformed\\.scenario\\.json$")
    set(expected 2)
  endif()
  if(rel MATCHES "^tools/")
    set(sim phalanx-sim-test)
  else()
    set(sim phalanx-sim)
  endif()
  add_test(NAME scenario/${rel}
           COMMAND ${CMAKE_COMMAND} -DSIM=$<TARGET_FILE:${sim}> -DSCENARIO=${scenario} -DEXPECTED=${expected}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/run_scenario.cmake)
endforeach()
