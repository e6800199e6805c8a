// A gate's icon: the interface image that shows it and one sprite per weapon.
#pragma once

#include "platform/registry.h"
#include "platform/ui.h"

namespace feature_gate {

struct IconImagesAndSprites {
  platform::Ref<platform::UIImage> iconImage;
  platform::SpriteRef axeIcon;
  platform::SpriteRef bowIcon;
  platform::SpriteRef shieldIcon;
  platform::SpriteRef swordIcon;

  static void describe(platform::RecordBuilder<IconImagesAndSprites>& b) {
    b.field("iconImage", &IconImagesAndSprites::iconImage)
        .field("axeIcon", &IconImagesAndSprites::axeIcon)
        .field("bowIcon", &IconImagesAndSprites::bowIcon)
        .field("shieldIcon", &IconImagesAndSprites::shieldIcon)
        .field("swordIcon", &IconImagesAndSprites::swordIcon);
  }
};

}  // namespace feature_gate
