// The earlier gate of the main code: the rules of feature_gate::Gate, but talking to the army's
// CrowdPositioner and TargetMovement directly and keeping its colour for weapon gates.
#pragma once

#include <cstdint>

#include "feature_gate/icon_images_and_sprites.h"
#include "feature_gate/weapon.h"
#include "platform/assets.h"
#include "platform/object.h"

namespace platform {
class ParticleEffect;
class UIText;
}  // namespace platform

namespace crowd {
class CrowdPositioner;
}

namespace gates {

using feature_gate::OPERATION;
using feature_gate::WEAPON;
// The main code's icon record has the gate module's five fields; one type serves both.
using IconImagesAndSprites = feature_gate::IconImagesAndSprites;

class OldGate : public platform::Component {
  PHALANX_COMPONENT(OldGate)
 public:
  int32_t quantityToAdd = 0;
  WEAPON weaponToAdd = WEAPON::FIST;
  IconImagesAndSprites IconImages;
  platform::Ref<platform::GameObject> sideGate;
  platform::Ref<platform::UIText> _text;  // its parent holds the label and the icon
  platform::Ref<crowd::CrowdPositioner> _cp;
  bool hasBeenActivated = false;
  OPERATION mathematicalOperation = OPERATION::ADDITION;
  platform::Ref<platform::ParticleEffect> selectedParticleSystem;
  platform::MaterialRef additionMaterial;
  platform::MaterialRef multiplicationMaterial;

  // Shows the weapon's icon when there is an icon image; the colour stays.
  void changeWeaponIcon();
  // The activation effect.
  void Firulas();
  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
};

}  // namespace gates
