# Runs phalanx-sim and checks the exit status the test promises (see scenarios.cmake).
# SIM: the program; SCENARIO: a scenario to run, or ARGS: the whole argument list; EXPECTED.
if(NOT DEFINED ARGS)
  set(ARGS run ${SCENARIO})
endif()
execute_process(COMMAND ${SIM} ${ARGS} RESULT_VARIABLE status)
if(NOT status STREQUAL EXPECTED)
  message(FATAL_ERROR "phalanx-sim ${ARGS}: exit status ${status}, expected ${EXPECTED}")
endif()
