// A level built in code for the level-flow tests: a main camera, the HUD canvas "pref_canvas" with
// its lose panel and texts, the player's army, and, as a test asks, a level-complete trigger with
// its panel, a manager and an assembly point. The engine's level loader builds the same level
// again for every build index of a five-level build, so loads and restarts can be followed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "finale/ram_against_walls/go_to_ariete.h"
#include "platform/analytics.h"
#include "platform/ui.h"
#include "support/army_fixture.h"
#include "ui/canvas_controller.h"
#include "ui/canvas_manager.h"
#include "ui/coin_controller.h"
#include "ui/manager.h"
#include "ui/next_level.h"

namespace ui_test {

using army_test::kDt;
using platform::GameObject;
using platform::Vector3;

// Counts what the game asks of its analytics client.
class CountingAnalytics : public platform::RecordingAnalytics {
 public:
  void initialize() override { ++initializations; }
  int initializations = 0;
};

struct LevelParts {
  bool leader = false;       // the army has its leader point (the level starts frozen)
  bool panel = false;        // a level-complete trigger and its panel
  bool manager = false;      // a manager object
  bool assemblyPoint = false;
  int soldiers = 10;
};

class LevelFlowFixture : public army_test::ArmyFixture {
 protected:
  void SetUp() override {
    ArmyFixture::SetUp();
    auto client = std::make_unique<CountingAnalytics>();
    analytics = client.get();
    platform::setAnalytics(std::move(client));
    engine.buildList() = {"level1.json", "level2.json", "level3.json", "level4.json", "level5.json"};
    engine.levelLoader = [this](platform::Engine&, int index) {
      loads.push_back(index);
      build();
    };
  }
  void TearDown() override { platform::setAnalytics(nullptr); }

  // Builds the level now, as a load would.
  void build() {
    GameObject& camera = engine.createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.transform().setPosition(Vector3(0, 12, -14));
    camera.addComponent<platform::Camera>();
    GameObject& burst = engine.createObject("Celebration", &camera.transform());
    burst.addComponent<platform::ParticleEffect>();

    GameObject& canvas = engine.createDetached(ui::CanvasController::kObjectName);
    canvas.addComponent<platform::Canvas>();
    GameObject& lose = engine.createDetached("LosePanel");
    lose.transform().setParent(&canvas.transform(), false);
    lose.setActive(false);
    auto text = [&](const char* name) {
      GameObject& t = engine.createDetached(name);
      t.transform().setParent(&canvas.transform(), false);
      return &t.addComponent<platform::UIText>();
    };
    auto& hud = canvas.addComponent<ui::CanvasController>();
    hud.losePanel = &lose;
    hud.txtCoin = text("Coins");
    hud.txtLevel = text("Level");
    engine.addToScene(canvas);

    army({.pool = 61, .aliveStart = parts.soldiers, .position = {}, .leader = parts.leader});
    if (parts.panel) buildPanel();
    if (parts.manager) engine.createObject("Manager").addComponent<ui::Manager>();
    if (parts.assemblyPoint) engine.createObject("AssemblyPoint").addComponent<finale::GoToAriete>();
  }

  ui::CanvasController& hud() const {
    return *engine.find(ui::CanvasController::kObjectName)->getComponent<ui::CanvasController>();
  }
  crowd::CrowdPositioner& playerArmy() const {
    return *engine.find("TargetPlayerFlock")->getComponent<crowd::CrowdPositioner>();
  }
  ui::NextLevel& trigger() const {
    return *engine.findIncludingInactive("LevelComplete")->getComponent<ui::NextLevel>();
  }
  // A collider of one of the player's soldiers, for trigger entries.
  platform::Collider& playerSoldier(int slot = 0) const {
    return *playerArmy().children[static_cast<size_t>(slot)]->getComponent<platform::Collider>();
  }
  // Loads a level (at the end of a frame) and runs the new level's first frame.
  void loadAndStart(int index) {
    engine.loadLevel(index);
    frames(2);
  }

  LevelParts parts;
  CountingAnalytics* analytics = nullptr;
  std::vector<int> loads;

 private:
  void buildPanel() {
    GameObject& canvas = engine.createObject("EndCanvas");
    canvas.addComponent<platform::Canvas>();
    GameObject& panel = engine.createObject("EndPanel", &canvas.transform());
    auto text = [&](const char* name) { return &engine.createObject(name, &panel.transform()).addComponent<platform::UIText>(); };
    GameObject& fill = engine.createObject("Fill", &panel.transform());

    GameObject& trig = engine.createDetached("LevelComplete");
    trig.transform().setPosition(Vector3(0, 0, 300));
    auto& box = trig.addComponent<platform::Collider>();
    box.isTrigger = true;
    auto& next = trig.addComponent<ui::NextLevel>();
    next.endLevelPanel = &panel;
    next.coinsText = text("Coins");
    next.percentageText = text("Percentage");
    next.level = text("Level");
    next.fillTransform = &fill.addComponent<platform::UIRect>();
    engine.addToScene(trig);
  }
};

}  // namespace ui_test
