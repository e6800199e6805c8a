// The camera keeps the game in view on every screen shape from a 9:21 portrait phone to a 16:9
// landscape window: each level played by the autopilot, and every tenth frame, on each shape,
// the army's middle, its count label, the army it fights and, during the tower climb, the
// tower's top must project inside the picture, and nearly all of the army's soldiers with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "finale/tower/camera_end_movement.h"
#include "finale/tower/climb_tower.h"
#include "game/register_types.h"
#include "platform/analytics.h"
#include "platform/rendering.h"
#include "tools/play.h"
#include "ui/play_state.h"

namespace {

namespace fs = std::filesystem;
using platform::Vector3;

struct Shape {
  const char* name;
  float width, height;
};
constexpr Shape kShapes[] = {{"9:21", 900, 2100}, {"9:16", 1080, 1920}, {"16:9", 1920, 1080}};
// The tower's crenellations as drawn: the front of their top and its two sides.
constexpr Vector3 kTowerTop[] = {{-1.5f, 60.8f, 449.0f}, {-11.9f, 60.8f, 459.0f}, {8.9f, 60.8f, 459.0f}};
constexpr float kCountNearArmy = 8.0f;  // the count label from the army's middle, at most
// Of the army's soldiers, at least this share must be on the picture: a few run ahead into a
// fight or fall off the track's edge, and the carried ram's far end passes under the camera for a
// moment on a landscape screen.
constexpr float kSoldiersInView = 0.7f;

bool inView(const platform::Camera& cam, const Vector3& world) {
  const Vector3 v = cam.worldToViewportPoint(world);
  return v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

class Framing : public ::testing::TestWithParam<int> {};

TEST_P(Framing, TheArmyAndWhatItMeetsStayInViewOnEveryScreenShape) {
  const int level = GetParam();
  game::registerAllTypes();
  platform::Engine engine;
  engine.setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  tools::PlayOptions options;
  options.level = std::to_string(level);
  options.build = (fs::path(PHALANX_TEST_DATA) / ".." / "levels" / "build.json").string();
  const platform::ScreenSize saved = engine.screen();
  std::vector<std::string> misses;
  long long frame = 0;
  options.afterFrame = [&](const platform::Engine&) {
    if (++frame % 10 != 0 || misses.size() >= 12) return;
    if (engine.time().timeScale == 0) return;  // waiting for the first touch, or a panel shows
    const platform::Camera* cam = platform::Camera::main();
    const crowd::TargetMovement* leader = crowd::TargetMovement::instance.get();
    if (!cam || !leader) return;
    const crowd::CrowdPositioner* army = leader->gameObject().getComponent<crowd::CrowdPositioner>();
    if (!army) return;
    std::vector<Vector3> soldiers;
    Vector3 middle;
    for (const auto& s : army->children)
        if (s && s->activeInHierarchy()) soldiers.push_back(s->transform().position());
    if (soldiers.empty()) return;
    for (const Vector3& p : soldiers) middle += p / static_cast<float>(soldiers.size());
    std::vector<std::pair<const char*, Vector3>> points = {{"the army's middle", middle}};
    // The count stands over the army wherever it goes: on the track, on the tower's stair, along
    // the carried ram.
    if (army->canvasText && army->canvasText->gameObject().activeInHierarchy()) {
      points.push_back({"the count", army->canvasText->position()});
      const float away = Vector3::distance(army->canvasText->position(), middle);
      if (away > kCountNearArmy)
        misses.push_back("level " + std::to_string(level) + ", frame " + std::to_string(frame) + ": the count is " +
                         std::to_string(away) + " from the army's middle");
    }
    if (const crowd::CrowdPositioner* enemy = leader->currentEnemyCrowdScript.get(); enemy && enemy->currentActiveChildren > 0)
      points.push_back({"the army it fights", enemy->transform().position()});
    // Once the end camera has risen from behind the army to its path's last point.
    const auto* climb = leader->gameObject().getComponent<finale::ClimbTower>();
    const finale::CameraEndMovement* rise = climb ? climb->moveCamera.get() : nullptr;
    if (climb && climb->enteringTower && rise && rise->pointCont >= static_cast<int>(rise->movePoints.size()))
      for (const Vector3& top : kTowerTop) points.push_back({"the tower's top", top});
    for (const Shape& shape : kShapes) {
      engine.screen() = {shape.width, shape.height};
      std::ostringstream where;
      where << "level " << level << ", frame " << frame << ", " << shape.name << ": ";
      for (const auto& [what, p] : points)
        if (!inView(*cam, p)) {
          const Vector3 v = cam->worldToViewportPoint(p);
          const Vector3 c = cam->transform().position();
          std::ostringstream at;
          at << " (at " << v.x << ", " << v.y << ", depth " << v.z << "; camera " << c.x << ", " << c.y << ", " << c.z
             << ", point " << p.x << ", " << p.y << ", " << p.z << ")";
          misses.push_back(where.str() + what + " is off the picture" + at.str());
        }
      size_t seen = 0;
      for (const Vector3& p : soldiers) if (inView(*cam, p)) ++seen;
      if (static_cast<float>(seen) < kSoldiersInView * static_cast<float>(soldiers.size()))
        misses.push_back(where.str() + std::to_string(soldiers.size() - seen) + " of " + std::to_string(soldiers.size()) +
                         " soldiers are off the picture");
    }
    engine.screen() = saved;
  };
  const tools::PlayOutcome outcome = tools::playLevel(engine, options);
  EXPECT_EQ(outcome.result, tools::PlayResult::complete);
  for (const std::string& m : misses) ADD_FAILURE() << m;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Framing, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
