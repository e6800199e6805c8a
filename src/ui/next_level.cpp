#include "ui/next_level.h"

#include <cmath>
#include <string>

#include "finale/ram_against_walls/go_to_ariete.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "ui/canvas_controller.h"
#include "ui/levels.h"
#include "ui/manager.h"

namespace ui {

using platform::Vector3;

void NextLevel::onCreate() {
  if (endLevelPanel) endLevelPanel->setActive(false);
}

void NextLevel::onSetUp() {
  nextLevel = platform::Engine::current().currentBuildIndex() + 1;
  if (level) level->text = "Level " + std::to_string(nextLevel);
}

void NextLevel::onFrame() {
  if (hasCollided) animateBar();
  watchRam();
}

void NextLevel::animateBar() {
  filledPercentage += kFillRate * platform::Engine::current().time().unscaledFrameTime;
  const float t = platform::mathf::clamp01(filledPercentage);
  const float from = static_cast<float>(initialPercentage), to = static_cast<float>(FinalPercentage);
  const float h = platform::mathf::lerp(kBarHeight - from / 100.0f * kBarHeight, kBarHeight - to / 100.0f * kBarHeight, t);
  if (fillTransform) fillTransform->offsetMax = Vector3(0, -h, 0);
  // lrint rounds in the default mode: to the nearest, halves to the even neighbour.
  const long shown = std::lrint(platform::mathf::lerp(from, to, t));
  if (percentageText) percentageText->text = std::to_string(shown) + "%";
}

void NextLevel::watchRam() {
  const finale::GoToAriete* ram = finale::GoToAriete::instance.get();
  if (!ram) return;
  // A completed level's trigger stays, to fill its panel's bar (the tower ends a full ram's run).
  if (ram->arieteCont >= kFullRam) {
    if (!hasCollided) gameObject().setActive(false);
  } else if (ram->arieteCont <= 0) {
    const float z = transform().localPosition().z;
    transform().setLocalPosition(Vector3(0, 0, z - kSlideStep));
  }
}

void NextLevel::onTriggerEntry(platform::Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  completeLevel();
}

void NextLevel::completeLevel() {
  if (hasCollided) return;
  // Its creation (on a first activation) hides the panel, so it runs before the panel shows.
  if (!gameObject().activeInHierarchy()) gameObject().setActive(true);
  platform::Engine& engine = platform::Engine::current();
  engine.time().timeScale = 0;
  hasCollided = true;
  if (platform::Camera* camera = platform::Camera::main())
    if (auto* burst = camera->gameObject().getComponentInChildren<platform::ParticleEffect>()) burst->play();
  if (const CanvasController* hud = engine.findObjectOfType<CanvasController>(); hud && coinsText)
    coinsText->text = std::to_string(static_cast<long long>(hud->coinAmount) * multiplier);
  if (endLevelPanel) endLevelPanel->setActive(true);
}

void NextLevel::GoToNextLevel() {
  platform::Engine& engine = platform::Engine::current();
  // A second press before the load happens would report the level twice.
  if (engine.levelLoadPending()) return;
  // Without a manager the level still moves on; only its report is missing.
  if (Manager* manager = Manager::instance.get()) manager->OnLevelComplete(engine.currentBuildIndex());
  requestLevel(levelToPlayAfter(nextLevel));
}

}  // namespace ui
