/*
 * Recognises the player's army purely by its object name, so both lookups and the test depend on
 * the army being named exactly kPlayerArmyName.
 */
#include "feature_gate/player_army.h"

#include "platform/engine.h"

namespace feature_gate {

platform::GameObject* findPlayerArmy(const platform::Engine& engine) { return engine.find(kPlayerArmyName); }

platform::GameObject* findPlayerArmyIncludingInactive(const platform::Engine& engine) {
  return engine.findIncludingInactive(kPlayerArmyName);
}

bool isPlayerArmy(const platform::GameObject& object) { return object.name() == kPlayerArmyName; }

}  // namespace feature_gate
