/*
 * Holds the decisions and effects of a gate as free functions that keep no state between calls. At
 * set-up a gate takes its label, material and icon from here; when a soldier runs through,
 * gateAction turns the gate's settings and the army's size into one request, which the caller
 * carries out. Choosing is kept apart from applying: an empty material or a null icon means that
 * the caller leaves things as they are.
 */
#include "feature_gate/gate_rules.h"

#include <algorithm>
#include <limits>

#include "platform/effects.h"
#include "platform/object.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace feature_gate {

std::string gateLabel(OPERATION operation, int32_t quantity) {
  const std::string number = std::to_string(quantity);
  switch (operation) {
    case OPERATION::ADDITION: return "+" + number;
    case OPERATION::MULTIPLICATION: return "x" + number;
    case OPERATION::NONE: break;
  }
  return number;
}

platform::MaterialRef operationMaterial(OPERATION operation, WEAPON weapon, const platform::MaterialRef& addition,
                                        const platform::MaterialRef& multiplication) {
  // Weapon gates get no colour here; Gate::changeWeaponIcon gives bow, sword and shield gates
  // theirs afterwards.
  if (weapon != WEAPON::FIST) return nullptr;
  if (operation == OPERATION::ADDITION) return addition;
  if (operation == OPERATION::MULTIPLICATION) return multiplication;
  return nullptr;
}

void applyGateMaterial(platform::GameObject& gate, const platform::MaterialRef& material) {
  if (!material) return;
  if (auto* renderer = gate.getComponent<platform::MeshRenderer>()) renderer->material = material;
}

const platform::SpriteRef* weaponIcon(const IconImagesAndSprites& icons, WEAPON weapon) {
  switch (weapon) {
    case WEAPON::BOW_AND_ARROW: return &icons.bowIcon;
    case WEAPON::SWORD: return &icons.swordIcon;
    case WEAPON::AXE: return &icons.axeIcon;
    case WEAPON::SHIELD: return &icons.shieldIcon;
    case WEAPON::FIST: break;
  }
  return nullptr;
}

namespace {

// The soldiers a multiplication gate adds. Level numbers are unbounded, so the product is taken
// wide and clamped: a huge factor fills the formation, a huge negative one adds nobody, and
// neither wraps round into the opposite.
int32_t extraForMultiplication(int32_t activeSoldiers, int32_t factor) {
  // The soldiers in play already count once, hence factor - 1: 10 soldiers at x3 need 20 more to
  // make 30. The factor is widened before the subtraction, so even the smallest int32_t does not
  // overflow.
  const int64_t n = static_cast<int64_t>(activeSoldiers) * (static_cast<int64_t>(factor) - 1);
  return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

GateAction gateAction(OPERATION operation, int32_t quantity, WEAPON weapon, bool equippingVersion,
                      int32_t activeSoldiers) {
  using Kind = GateAction::Kind;
  // Here a multiplication gate also adds its bare number: x3 with 10 soldiers in play asks for 3
  // more, not 20.
  if (!equippingVersion) return {Kind::add, quantity, weapon};
  switch (operation) {
    case OPERATION::ADDITION:
      // An unarmed addition gate has no weapon to hand out, so it adds soldiers even in the
      // equipping version.
      if (weapon == WEAPON::FIST) return {Kind::add, quantity, WEAPON::FIST};
      return {Kind::equip, quantity, weapon};
    case OPERATION::MULTIPLICATION: return {Kind::add, extraForMultiplication(activeSoldiers, quantity), weapon};
    case OPERATION::NONE: break;
  }
  return {Kind::equip, quantity, weapon};
}

void playGateEffect(const platform::GameObject& gate, platform::UIText* label, platform::ParticleEffect* effect) {
  if (!effect) return;
  if (label) {
    // Hiding the parent takes the icon away along with the text; a label without a parent stays
    // visible.
    if (platform::Transform* holder = label->transform().parent()) holder->gameObject().setActive(false);
  }
  effect->gameObject().setActive(true);
  effect->transform().setPosition(gate.transform().position());
  effect->play();
}

}  // namespace feature_gate
