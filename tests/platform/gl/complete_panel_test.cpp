// The level-complete panel's coins read as coins: a coin drawn on the count's row, left of the
// count and clear of it, whatever the count's width, on a phone and a desktop screen.
#include <gtest/gtest.h>

#include <string>

#include "game/register_types.h"
#include "platform/engine.h"
#include "platform/font/font.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "ui/next_level.h"

namespace platform {
namespace {

TEST(CompletePanel, TheCoinSitsBesideTheCountAndClearOfIt) {
  game::registerAllTypes();
  font::Font font;
  std::string error;
  ASSERT_TRUE(font.load(font::defaultFontPath(), error)) << error;
  Engine engine;
  ASSERT_TRUE(readBuildList(std::string(PHALANX_TEST_DATA) + "/../levels/build.json", engine.buildList(), error))
      << error;
  installLevelLoader(engine);
  engine.loadLevel(0);
  engine.performPendingLoad();
  const auto ends = engine.findObjectsOfTypeIncludingInactive<ui::NextLevel>();
  ASSERT_FALSE(ends.empty());
  UIText& count = *ends.front()->coinsText;
  const UIRect* countRect = count.gameObject().getComponent<UIRect>();
  ASSERT_NE(countRect, nullptr);
  const UIRect* coinRect = nullptr;
  for (Transform* child : count.gameObject().transform().children())
    if (const UIImage* image = child->gameObject().getComponent<UIImage>();
        image && image->sprite && image->sprite->name.find("coin") != std::string::npos)
      coinRect = child->gameObject().getComponent<UIRect>();
  ASSERT_NE(coinRect, nullptr) << "the panel's count has no coin beside it";
  const Canvas* canvas = nullptr;
  for (Transform* t = &count.gameObject().transform(); t && !canvas; t = t->parent())
    canvas = t->gameObject().getComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);

  struct Screen {
    float w, h;
  };
  for (const Screen s : {Screen{390, 844}, Screen{1280, 720}}) {
    const Rect box = countRect->screenRect(s.w, s.h), coin = coinRect->screenRect(s.w, s.h);
    const float height = count.fontSize * canvas->scaleFor(s.w, s.h);
    // Up to 999: sixteen coins a level at the best multiplier stay far below.
    for (const char* text : {"0", "16", "80", "999"}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)) + " " + text);
      const float width = height * font.width(text), left = box.x + (box.width - width) * 0.5f;
      EXPECT_LE(coin.x + coin.width + 0.1f * height, left) << "the coin touches the count";
      EXPECT_GE(coin.x + coin.width + 1.2f * height, left) << "the coin stands apart from the count";
      EXPECT_NEAR(coin.y + coin.height * 0.5f, box.y + box.height * 0.5f, 0.1f * height) << "not on the count's row";
    }
  }
}

}  // namespace
}  // namespace platform
