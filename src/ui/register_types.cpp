/*
 * Describes the interface's components to the platform's registry: their names, fields, operations
 * and checks. registerUiTypes() is the way in and runs the three groups below, one each for the
 * HUD screens, the coin and the level's end. Each chain starts with add<T>(), and the calls after
 * it describe that type.
 */
#include "ui/register_types.h"

#include <string>

#include "crowd/crowd_positioner.h"
#include "platform/effects.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "ui/canvas_controller.h"
#include "ui/canvas_manager.h"
#include "ui/coin_controller.h"
#include "ui/level_choice.h"
#include "ui/manager.h"
#include "ui/next_level.h"

namespace ui {

namespace {

// required() belongs to the field named just before it, so `_cpScript` and `level` stay optional.
// coinAmount is given through a getter that returns a copy, which leaves the registry no member
// pointer to write through.
void registerHud() {
  using C = CanvasController;
  platform::registry()
      .add<C>("CanvasController")
      .field("_cpScript", &C::_cpScript)
      .field("losePanel", &C::losePanel).required()
      .field("txtCoin", &C::txtCoin).required()
      .readOnly<int32_t>("coinAmount", [](const C& c) { return c.coinAmount; })
      .field("txtLevel", &C::txtLevel).required()
      .field("level", &C::level)
      .op("RestartLevel", &C::RestartLevel);
  platform::registry().add<CanvasManager>("CanvasManager").op("PlayGame", &CanvasManager::PlayGame);
  platform::registry()
      .add<LevelChoice>("LevelChoice")
      .staticField("offerAtStart", &LevelChoice::offerAtStart, false)
      .field("panel", &LevelChoice::panel).required()
      .op("Show", &LevelChoice::Show);
}

// Only `speed` goes through a getter here; the other members are registered by pointer. None is
// marked required.
void registerCoin() {
  using C = CoinController;
  platform::registry()
      .add<C>("CoinController")
      .staticField("cam", &C::cam, false)
      .readOnly<int32_t>("speed", [](const C& c) { return c.speed; })
      .field("moveSpeed", &C::moveSpeed)
      .field("goUp", &C::goUp)
      .field("canvasObj", &C::canvasObj)
      .field("canvasScript", &C::canvasScript)
      .field("screenPosition", &C::screenPosition)
      .field("finalPosition", &C::finalPosition)
      .field("timeMoving", &C::timeMoving)
      .field("meshRenderer", &C::meshRenderer)
      .field("sparkleTrail", &C::sparkleTrail)
      .field("sparkleExplosion", &C::sparkleExplosion);
}

// Both ends are allowed: 0 and 100 pass, 101 adds a problem. It records the problem and returns,
// so one check can report both percentages.
void percentInRange(platform::Problems& p, const char* field, int32_t value) {
  if (value < 0 || value > 100) p.add(field, "must be a percentage from 0 to 100, got " + std::to_string(value));
}

// The state of a run, such as hasCollided and filledPercentage, is registered beside the settings.
// Only the panel is required, and NextLevel tests its other references before using them.
void registerPanel() {
  using N = NextLevel;
  platform::registry()
      .add<N>("NextLevel")
      .field("nextLevel", &N::nextLevel)
      .readOnly<int32_t>("multiplier", [](const N& n) { return n.multiplier; })
      .field("hasCollided", &N::hasCollided)
      .field("endLevelPanel", &N::endLevelPanel).required()
      .field("initialPercentage", &N::initialPercentage)
      .field("FinalPercentage", &N::FinalPercentage)
      .field("filledPercentage", &N::filledPercentage)
      .field("coinsText", &N::coinsText)
      .field("percentageText", &N::percentageText)
      .field("fillTransform", &N::fillTransform)
      .field("level", &N::level)
      .op("GoToNextLevel", &N::GoToNextLevel)
      .check([](const N& n, platform::Problems& p) {
        // NextLevel::animateBar() turns these into a height on a bar of 257 units: 50 gives an
        // offset of 128.5, while a value above 100 would turn the offset negative and push the
        // fill past the full bar.
        percentInRange(p, "initialPercentage", n.initialPercentage);
        percentInRange(p, "FinalPercentage", n.FinalPercentage);
      });
  platform::registry()
      .add<Manager>("Manager")
      .staticField("instance", &Manager::instance, false)
      .op("OnLevelComplete", &Manager::OnLevelComplete);
}

}  // namespace

void registerUiTypes() {
  // Lets callers ask for registration more than once: later calls return at once and no type is
  // added twice.
  static bool done = false;
  if (done) return;
  done = true;
  registerHud();
  registerCoin();
  registerPanel();
}

}  // namespace ui
