/*
 * Registers the component types of all four trap modules on the first call; later calls return at
 * once without registering anything twice.
 */
#include "traps/register_types.h"

#include "traps/arrow_wall_trap.h"
#include "traps/palisade_wall.h"
#include "traps/stalactite_trap.h"
#include "traps/swinging_hazards.h"

namespace traps {

void registerTrapsTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerArrowWallTrap();
  registerStalactiteTrap();
  registerPalisadeWall();
  registerSwingingHazards();
}

}  // namespace traps
