// What every gate does, whichever army type it talks to: its label, its colours and icon, what
// it asks of the army when a soldier runs through, and its activation effect. Gate uses these
// through the crowd interfaces; the older gate of the main code uses them on the army directly.
#pragma once

#include <cstdint>
#include <string>

#include "feature_gate/icon_images_and_sprites.h"
#include "feature_gate/weapon.h"
#include "platform/assets.h"

namespace platform {
class GameObject;
class ParticleEffect;
class UIText;
}  // namespace platform

namespace feature_gate {

// "+10" for addition, "x2" for multiplication, the number alone otherwise.
std::string gateLabel(OPERATION operation, int32_t quantity);

// The colour an unarmed addition or multiplication gate takes; none for any other gate or when
// the level gave no such material.
platform::MaterialRef operationMaterial(OPERATION operation, WEAPON weapon, const platform::MaterialRef& addition,
                                        const platform::MaterialRef& multiplication);

// Gives the gate's mesh renderer the material; an unset material keeps the colour the level gave
// the gate, and a gate without renderer has none to change.
void applyGateMaterial(platform::GameObject& gate, const platform::MaterialRef& material);

// The icon record's sprite for the weapon (which may itself be unset); nullptr for FIST, whose
// gate leaves the image as it is. Valid while the record lives.
const platform::SpriteRef* weaponIcon(const IconImagesAndSprites& icons, WEAPON weapon);

// What a gate asks of the army once a soldier has run through it.
// No gate adds or arms more soldiers than an army's formation holds, nor takes more away.
constexpr int32_t kMaxGateQuantity = 127;

struct GateAction {
  enum class Kind { add, equip };
  Kind kind = Kind::add;
  int32_t quantity = 0;
  WEAPON weapon = WEAPON::FIST;
  bool operator==(const GateAction&) const = default;
};

// In the equipping version weapon gates arm soldiers in play and multiplication grows the army
// to `quantity` times its size; otherwise every gate adds `quantity` soldiers.
GateAction gateAction(OPERATION operation, int32_t quantity, WEAPON weapon, bool equippingVersion,
                      int32_t activeSoldiers);

// The activation effect: hides the label's holder and plays the effect at the gate's place. With
// no effect nothing happens and the label stays up.
void playGateEffect(const platform::GameObject& gate, platform::UIText* label, platform::ParticleEffect* effect);

}  // namespace feature_gate
