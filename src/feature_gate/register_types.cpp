/*
 * Describes gates to the platform's registry, so that their fields and operations can be reached
 * by name. The icon set lists its own members through a record builder, while Gate is added in one
 * chain of fields, operations and a closing check on its quantity.
 */
#include "feature_gate/register_types.h"

#include "feature_gate/gate.h"
#include "feature_gate/gate_rules.h"
#include "platform/effects.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace feature_gate {

void IconImagesAndSprites::describe(platform::RecordBuilder<IconImagesAndSprites>& b) {
  b.field("iconImage", &IconImagesAndSprites::iconImage)
      .field("axeIcon", &IconImagesAndSprites::axeIcon)
      .field("bowIcon", &IconImagesAndSprites::bowIcon)
      .field("shieldIcon", &IconImagesAndSprites::shieldIcon)
      .field("swordIcon", &IconImagesAndSprites::swordIcon);
}

void registerFeatureGateTypes() {
  // Makes later calls return at once, so Gate is added a single time however many callers ask for
  // it.
  static bool done = false;
  if (done) return;
  done = true;
  platform::registry()
      .add<Gate>("Gate")
      .field("quantityToAdd", &Gate::quantityToAdd)
      .field("weaponToAdd", &Gate::weaponToAdd)
      .field("IconImages", &Gate::IconImages)
      .field("sideGate", &Gate::sideGate).required()
      .field("_text", &Gate::_text).required()
      .field("_cp", &Gate::_cp)
      .field("hasBeenActivated", &Gate::hasBeenActivated)
      .field("mathematicalOperation", &Gate::mathematicalOperation)
      .field("selectedParticleSystem", &Gate::selectedParticleSystem)
      .field("additionMaterial", &Gate::additionMaterial)
      .field("multiplicationMaterial", &Gate::multiplicationMaterial)
      .field("arrowMat", &Gate::arrowMat)
      .field("shieldMat", &Gate::shieldMat)
      .field("swordMat", &Gate::swordMat)
      .op("changeWeaponIcon", &Gate::changeWeaponIcon)
      .op("Firulas", &Gate::Firulas)
      .check([](const Gate& g, platform::Problems& p) {
        // The limits mirror each other around zero, so a negative quantity passes just as a
        // positive one of the same size does.
        p.inRange("quantityToAdd", g.quantityToAdd, -kMaxGateQuantity, kMaxGateQuantity, "an army's formation slots");
      });
}

}  // namespace feature_gate
