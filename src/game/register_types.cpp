/*
 * Runs the registration calls of the platform and then of the game's modules, at most once per
 * process. The flag is set before the calls, so a repeated or nested call returns at once instead
 * of registering the same types again.
 */
#include "game/register_types.h"

#include "crowd/formation_shift.h"
#include "crowd/register_types.h"
#include "feature_gate/register_types.h"
#include "finale/register_types.h"
#include "gates/register_types.h"
#include "platform/builtin_types.h"
#include "traps/register_types.h"
#include "ui/register_types.h"
#include "units/fight_types.h"
#include "units/register_types.h"

namespace game {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registerPlatformTypes();
  feature_gate::registerFeatureGateTypes();
  crowd::registerCrowdTypes();
  units::registerUnitsTypes();
  gates::registerGatesTypes();
  finale::registerFinaleTypes();
  ui::registerUiTypes();
  units::registerFightTypes();
  crowd::registerFormationShiftOps();
  traps::registerTrapsTypes();
}

}  // namespace game
