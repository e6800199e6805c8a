// A gate's icon: the interface image that shows it and one sprite per weapon.
#pragma once

#include "platform/assets.h"
#include "platform/field_types.h"

namespace platform {
class UIImage;
}

namespace feature_gate {

struct IconImagesAndSprites {
  platform::Ref<platform::UIImage> iconImage;
  platform::SpriteRef axeIcon;
  platform::SpriteRef bowIcon;
  platform::SpriteRef shieldIcon;
  platform::SpriteRef swordIcon;

  static void describe(platform::RecordBuilder<IconImagesAndSprites>& b);
};

}  // namespace feature_gate
