// A gate on the track: the first of the player's soldiers to run through it adds, multiplies or
// arms soldiers of the army, once; the other gate of the pair then goes away. The gate reaches
// the army only through ICrowdPositioner.
#pragma once

#include <cstdint>

#include "feature_gate/crowd_interfaces.h"
#include "feature_gate/icon_images_and_sprites.h"
#include "feature_gate/weapon.h"
#include "platform/assets.h"
#include "platform/object.h"

namespace platform {
class ParticleEffect;
class UIText;
}  // namespace platform

namespace feature_gate {

class Gate : public platform::Component {
  PHALANX_COMPONENT(Gate)
 public:
  int32_t quantityToAdd = 0;
  WEAPON weaponToAdd = WEAPON::FIST;
  IconImagesAndSprites IconImages;
  platform::Ref<platform::GameObject> sideGate;
  platform::Ref<platform::UIText> _text;  // its parent holds the label and the icon
  platform::Ref<ICrowdPositioner> _cp;
  bool hasBeenActivated = false;
  OPERATION mathematicalOperation = OPERATION::ADDITION;
  platform::Ref<platform::ParticleEffect> selectedParticleSystem;
  platform::MaterialRef additionMaterial;
  platform::MaterialRef multiplicationMaterial;
  platform::MaterialRef arrowMat;
  platform::MaterialRef shieldMat;
  platform::MaterialRef swordMat;

  // Shows the weapon's icon and colour; nothing changes without an icon image.
  void changeWeaponIcon();
  // The activation effect.
  void Firulas();
  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
};

}  // namespace feature_gate
