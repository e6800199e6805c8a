# phalanx-sim deathmap on a few runs of a level, twice: one worker, then three. The runs are
# shared out differently, yet the table and the picture must come out byte for byte the same.
# SIM: the program; BUILD: a build.json; OUT: a folder for the pictures.
foreach(jobs 1 3)
  execute_process(COMMAND ${SIM} deathmap 1 --runs 4 --bot random --jobs ${jobs} --build ${BUILD}
                          --out ${OUT}/deathmap-${jobs}.png
                  RESULT_VARIABLE status OUTPUT_VARIABLE table_${jobs})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deathmap with ${jobs} jobs: exit status ${status}")
  endif()
endforeach()
if(NOT table_1 STREQUAL table_3)
  message(FATAL_ERROR "the tables differ:\n${table_1}\n---\n${table_3}")
endif()
if(NOT table_1 MATCHES "\\| 4 \\| [0-9]+ \\| [0-9]+ \\| 0 \\|" OR NOT table_1 MATCHES "soldiers alive at")
  message(FATAL_ERROR "no summary of 4 runs in:\n${table_1}")
endif()
file(SHA256 ${OUT}/deathmap-1.png one)
file(SHA256 ${OUT}/deathmap-3.png three)
file(SIZE ${OUT}/deathmap-1.png size)
if(NOT one STREQUAL three OR size LESS 10000)
  message(FATAL_ERROR "the pictures differ or are empty (${size} bytes)")
endif()
