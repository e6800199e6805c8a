// The camera keeps the game in view on every screen shape from a 9:21 portrait phone to a 16:9
// landscape window: each level played by the autopilot and by the random pilot (which runs along
// the lane's edges), and every tenth frame, on each shape, the army's middle, its count label
// (standing over the army), the army it fights and, once the end camera has risen, the tower's
// top must project inside the picture, and every soldier whole with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bot/autopilot.h"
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
// Every soldier must be on the picture, its feet, both sides and its head; while a carried ram
// has the army (its run, the carriers' walk to the tower) at least this share: as the ram is
// completed, the carriers' dash back to their slots outruns the camera's turn for a moment.
constexpr float kSoldiersInViewWithTheRam = 0.9f;
constexpr Vector3 kSoldierBody[] = {{0, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 1.8f, 0}};

bool inView(const platform::Camera& cam, const Vector3& world) {
  const Vector3 v = cam.worldToViewportPoint(world);
  return v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

struct Run {
  int level;
  bot::Mode pilot;
  uint64_t seed;
};

void PrintTo(const Run& r, std::ostream* os) {
  *os << "level " << r.level << (r.pilot == bot::Mode::lookahead ? " autopilot" : " random seed ");
  if (r.pilot == bot::Mode::random) *os << r.seed;
}

class Framing : public ::testing::TestWithParam<Run> {};

TEST_P(Framing, TheArmyAndWhatItMeetsStayInViewOnEveryScreenShape) {
  const int level = GetParam().level;
  game::registerAllTypes();
  platform::Engine engine;
  engine.setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  tools::PlayOptions options;
  options.level = std::to_string(level);
  options.mode = GetParam().pilot;
  options.seed = GetParam().seed;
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
      for (const Vector3& p : soldiers)
        if (std::all_of(std::begin(kSoldierBody), std::end(kSoldierBody), [&](const Vector3& b) { return inView(*cam, p + b); }))
          ++seen;
      const bool withTheRam = !army->enabled() && !(climb && climb->enteringTower);
      if (static_cast<float>(seen) < (withTheRam ? kSoldiersInViewWithTheRam : 1.0f) * static_cast<float>(soldiers.size()))
        misses.push_back(where.str() + std::to_string(soldiers.size() - seen) + " of " + std::to_string(soldiers.size()) +
                         " soldiers are off the picture");
    }
    engine.screen() = saved;
  };
  const tools::PlayOutcome outcome = tools::playLevel(engine, options);
  if (GetParam().pilot == bot::Mode::lookahead) EXPECT_EQ(outcome.result, tools::PlayResult::complete);
  else EXPECT_NE(outcome.result, tools::PlayResult::timeout);
  for (const std::string& m : misses) ADD_FAILURE() << m;
}

std::vector<Run> runs() {
  std::vector<Run> all;
  for (int level = 1; level <= 5; ++level) {
    all.push_back({level, bot::Mode::lookahead, 1});
    for (uint64_t seed : {1u, 2u}) all.push_back({level, bot::Mode::random, seed});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Framing, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<Run>& param) {
  const Run& r = param.param;
  return "level" + std::to_string(r.level) +
         (r.pilot == bot::Mode::lookahead ? std::string("_autopilot") : "_random" + std::to_string(r.seed));
});

}  // namespace
