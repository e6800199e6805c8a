# The kept replays: each level as the autopilot plays it, replayed with every state hash equal.
# When a change to the game or the levels alters them on purpose, `make replays` records them
# again (say why in the commit).
foreach(level 1 2 3 4 5)
  add_test(NAME replays/level${level}
           COMMAND phalanx-sim replay ${CMAKE_CURRENT_LIST_DIR}/level${level}.replay --build ${PROJECT_SOURCE_DIR}/levels/build.json)
endforeach()
