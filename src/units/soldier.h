// A soldier's weapon record and pool index. No behaviour: the army writes it, the soldier's
// FlockBase and the traps read it.
#pragma once

#include <cstdint>
#include <vector>

#include "feature_gate/weapon.h"
#include "platform/object.h"

namespace units {

using feature_gate::WEAPON;

class Soldier : public platform::Component {
  PHALANX_COMPONENT(Soldier)
 public:
  int32_t index = 0;  // entry of the army's pool; the army removes the soldier by it
  WEAPON _weap = WEAPON::FIST;
  // Weapon models, switched on and off by the army only.
  std::vector<platform::Ref<platform::GameObject>> AxeGOs;
  std::vector<platform::Ref<platform::GameObject>> BowGOs;
  std::vector<platform::Ref<platform::GameObject>> ShieldGOs;
  std::vector<platform::Ref<platform::GameObject>> SwordGOs;

  // The model list shown while the weapon is w; nullptr for FIST and unknown values.
  std::vector<platform::Ref<platform::GameObject>>* modelsFor(WEAPON w);
  // Switches every object of the list on or off.
  static void setModelsActive(const std::vector<platform::Ref<platform::GameObject>>& models, bool active);
};

}  // namespace units
