# The five levels as CI plays them. Each play is one headless run of a whole level.
set(PHALANX_BUILD_LIST ${PROJECT_SOURCE_DIR}/levels/build.json)

add_test(NAME levels/validate COMMAND phalanx-sim validate
         ${PROJECT_SOURCE_DIR}/levels/level1.json ${PROJECT_SOURCE_DIR}/levels/level2.json
         ${PROJECT_SOURCE_DIR}/levels/level3.json ${PROJECT_SOURCE_DIR}/levels/level4.json
         ${PROJECT_SOURCE_DIR}/levels/level5.json)

# The whole game in one run: every level completed by the autopilot and left through its panel's
# button, pressed as a tap, back round to the first level; one line per level.
add_test(NAME levels/play-all
         COMMAND sh -c "out=$(\"$0\" play all --bot --build \"$1\") || exit 1; echo \"$out\"; test $(echo \"$out\" | grep -c '\"result\": \"complete\"') -eq 5"
                 $<TARGET_FILE:phalanx-sim> ${PHALANX_BUILD_LIST})
set_tests_properties(levels/play-all PROPERTIES TIMEOUT 600)

foreach(level 1 2 3 4 5)
  # The look-ahead pilot completes every level (exit 0 only for "complete").
  add_test(NAME levels/autopilot/${level}
           COMMAND phalanx-sim play ${level} --bot --build ${PHALANX_BUILD_LIST})
  # Random steering always ends the level, in the panel or the lose panel, never a timeout.
  add_test(NAME levels/random/${level}
           COMMAND phalanx-sim play ${level} --bot random --seeds 1-3 --expect end --build ${PHALANX_BUILD_LIST})
endforeach()
