# Runs one scenario and checks the exit status its file name promises (see scenarios.cmake).
execute_process(COMMAND ${SIM} run ${SCENARIO} RESULT_VARIABLE status)
if(NOT status STREQUAL EXPECTED)
  message(FATAL_ERROR "phalanx-sim run ${SCENARIO}: exit status ${status}, expected ${EXPECTED}")
endif()
