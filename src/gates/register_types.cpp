/*
 * Describes OldGate and Bifurcation to the platform registry, tying names to members so that
 * fields and operations can be reached by name.
 */
#include "gates/register_types.h"

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "gates/bifurcation.h"
#include "feature_gate/gate_rules.h"
#include "gates/old_gate.h"
#include "platform/effects.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace gates {

namespace {

// sideGate and _text are marked required; _cp is not, since the trigger looks it up itself.
void registerOldGate() {
  using G = OldGate;
  platform::registry()
      .add<G>("OldGate")
      .field("quantityToAdd", &G::quantityToAdd)
      .field("weaponToAdd", &G::weaponToAdd)
      .field("IconImages", &G::IconImages)
      .field("sideGate", &G::sideGate).required()
      .field("_text", &G::_text).required()
      .field("_cp", &G::_cp)
      .field("hasBeenActivated", &G::hasBeenActivated)
      .field("mathematicalOperation", &G::mathematicalOperation)
      .field("selectedParticleSystem", &G::selectedParticleSystem)
      .field("additionMaterial", &G::additionMaterial)
      .field("multiplicationMaterial", &G::multiplicationMaterial)
      .op("changeWeaponIcon", &G::changeWeaponIcon)
      .op("Firulas", &G::Firulas)
      .check([](const G& g, platform::Problems& p) {
        // The bound is the same on both sides of zero, so negative quantities are within the range
        // as well.
        p.inRange("quantityToAdd", g.quantityToAdd, -feature_gate::kMaxGateQuantity, feature_gate::kMaxGateQuantity,
                  "an army's formation slots");
      });
}

// otherPath is required because without it laneShift gives 0 and the trigger returns before it
// acts.
void registerBifurcation() {
  using B = Bifurcation;
  platform::registry()
      .add<B>("Bifurcation")
      .field("targetMovement", &B::targetMovement)
      .field("otherPath", &B::otherPath).required()
      .field("isFinishLine", &B::isFinishLine)
      .field("hasBeenActivated", &B::hasBeenActivated)
      .op("laneShift", &B::laneShift);
}

}  // namespace

// Guarded by its own flag, so calling it directly and again through registerAllTypes adds the
// types once.
void registerGatesTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerOldGate();
  registerBifurcation();
}

}  // namespace gates
