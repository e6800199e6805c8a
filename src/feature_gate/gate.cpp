#include "feature_gate/gate.h"

#include "feature_gate/gate_rules.h"
#include "feature_gate/player_army.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace feature_gate {

void Gate::onSetUp() {
  if (_text) _text->text = gateLabel(mathematicalOperation, quantityToAdd);
  applyGateMaterial(gameObject(), operationMaterial(mathematicalOperation, weaponToAdd, additionMaterial,
                                                  multiplicationMaterial));
  changeWeaponIcon();
}

void Gate::changeWeaponIcon() {
  if (!IconImages.iconImage) return;
  if (const platform::SpriteRef* icon = weaponIcon(IconImages, weaponToAdd)) IconImages.iconImage->sprite = *icon;
  switch (weaponToAdd) {
    case WEAPON::BOW_AND_ARROW: applyGateMaterial(gameObject(), arrowMat); break;
    case WEAPON::SWORD: applyGateMaterial(gameObject(), swordMat); break;
    case WEAPON::SHIELD: applyGateMaterial(gameObject(), shieldMat); break;
    case WEAPON::FIST:
    case WEAPON::AXE: break;
  }
}

void Gate::onTriggerEntry(platform::Collider& other) {
  // A gate removed in this very physics step (its partner acted first) must not act as well, or
  // an army straddling a pair would take both.
  if (hasBeenActivated || !isActiveAndEnabled()) return;
  platform::GameObject* army = findPlayerArmy(platform::Engine::current());
  _cp = army ? army->getComponent<ICrowdPositioner>() : nullptr;
  if (!other.gameObject().compareTag("Player")) return;
  // Without the army there is nothing to change; the gate waits rather than being spent.
  ICrowdPositioner* cp = _cp.get();
  if (!cp) return;

  ITargetMovement* leader = cp->GetTargetMovement();
  const bool equipping = leader && leader->IsUsingEquippingVersionOfGame();
  const GateAction action =
      gateAction(mathematicalOperation, quantityToAdd, weaponToAdd, equipping, cp->CurrentActiveChildren());
  if (action.kind == GateAction::Kind::add) cp->AddArmy(action.quantity, action.weapon);
  else cp->EquipArmy(action.quantity, action.weapon);

  if (sideGate) sideGate->setActive(false);
  hasBeenActivated = true;
  Firulas();
}

void Gate::Firulas() { playGateEffect(gameObject(), _text.get(), selectedParticleSystem.get()); }

}  // namespace feature_gate
