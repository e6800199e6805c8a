/*
 * Turns the first touch by the player's army into a single change of that army. Setup only paints
 * the label, material and icon; the trigger hands operation, quantity and weapon to feature_gate's
 * rules and passes the resulting action to the army's CrowdPositioner. The partner gate is then
 * switched off, and hasBeenActivated blocks a second run.
 */
#include "gates/old_gate.h"

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/gate_rules.h"
#include "feature_gate/player_army.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace gates {

using feature_gate::GateAction;

void OldGate::onSetUp() {
  if (_text) _text->text = feature_gate::gateLabel(mathematicalOperation, quantityToAdd);
  feature_gate::applyGateMaterial(gameObject(), feature_gate::operationMaterial(mathematicalOperation, weaponToAdd,
                                                                                additionMaterial,
                                                                                multiplicationMaterial));
  changeWeaponIcon();
}

void OldGate::changeWeaponIcon() {
  if (!IconImages.iconImage) return;
  // Without an icon for the weapon the image keeps its sprite.
  if (const platform::SpriteRef* icon = feature_gate::weaponIcon(IconImages, weaponToAdd))
    IconImages.iconImage->sprite = *icon;
}

void OldGate::onTriggerEntry(platform::Collider& other) {
  // As for Gate: a partner removed in this physics step no longer acts.
  if (hasBeenActivated || !isActiveAndEnabled()) return;
  // Looked up before the tag check, so a touch by something other than the player refreshes _cp
  // too. Without an army the gate returns unused and stays ready.
  platform::GameObject* army = feature_gate::findPlayerArmy(platform::Engine::current());
  _cp = army ? army->getComponent<crowd::CrowdPositioner>() : nullptr;
  if (!other.gameObject().compareTag("Player")) return;
  crowd::CrowdPositioner* cp = _cp.get();
  if (!cp) return;

  // An army without a TargetMovement counts as not equipping.
  const auto* leader = cp->gameObject().getComponent<crowd::TargetMovement>();
  const bool equipping = leader && leader->isUsingEquippingVersionOfGame;
  const GateAction action = feature_gate::gateAction(mathematicalOperation, quantityToAdd, weaponToAdd, equipping,
                                                     cp->currentActiveChildren);
  if (action.kind == GateAction::Kind::add) cp->AddArmy(action.quantity, action.weapon);
  else cp->EquipArmy(action.quantity, action.weapon);

  if (sideGate) sideGate->setActive(false);
  hasBeenActivated = true;
  Firulas();
}

void OldGate::Firulas() { feature_gate::playGateEffect(gameObject(), _text.get(), selectedParticleSystem.get()); }

}  // namespace gates
