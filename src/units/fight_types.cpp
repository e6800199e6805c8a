// The arrows' fields, and the operations a fight adds to FlockBase, in the type registry.
#include "units/fight_types.h"

#include "platform/registry.h"
#include "units/arrow.h"
#include "units/flock_base.h"

namespace units {

void registerFightTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registry()
      .add<FlockBase>("FlockBase")
      .op("GetClosestEnemy", &FlockBase::GetClosestEnemy)
      .op("Attack", &FlockBase::Attack)
      .op("setNewEnemyTarget", &FlockBase::setNewEnemyTarget);
  platform::registry()
      .add<ArrowDamage>("ArrowDamage")
      .field("myParent", &ArrowDamage::myParent)
      .field("speed", &ArrowDamage::speed)
      .field("target", &ArrowDamage::target);
  platform::registry()
      .add<ArrowsDamageController>("ArrowsDamageController")
      .field("speed", &ArrowsDamageController::speed)
      .field("target", &ArrowsDamageController::target);
}

}  // namespace units
