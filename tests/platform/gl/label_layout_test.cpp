#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/autopilot.h"
#include "game/register_types.h"
#include "platform/engine.h"
#include "platform/gl/label_layout.h"
#include "platform/gl/scene_drawer.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "tools/play.h"
#include "ui/next_level.h"

namespace platform::gl {
namespace {

ScreenLabel label(float x, float y, float height, int priority, float depth = 10) {
  ScreenLabel l;
  l.text = "00";
  l.x = x;
  l.y = y;
  l.height = height;
  l.priority = priority;
  l.depth = depth;
  l.box = {x - height, y - height * 0.5f, 2 * height, height};
  return l;
}

// Every visible label keeps clear of every other and of the interface; names the pair that fails.
void expectNoOverlap(const std::vector<ScreenLabel>& labels, const std::vector<Rect>& interface,
                     const std::string& where) {
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i].visible) continue;
    for (size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(labels[j].visible && overlaps(labels[i].box, labels[j].box))
          << where << ": \"" << labels[i].text << "\" and \"" << labels[j].text << "\" overlap";
    for (const Rect& r : interface)
      EXPECT_FALSE(overlaps(labels[i].box, r)) << where << ": \"" << labels[i].text << "\" sits on the interface";
  }
}

TEST(LabelLayout, PlacesByPriorityAndNeverOverlaps) {
  struct Case {
    const char* what;
    std::vector<ScreenLabel> labels;
    std::vector<Rect> blockers;
    std::vector<bool> visible;
    std::vector<float> dy;  // how far each label moved from its anchor, + up
  };
  const std::vector<Case> cases = {
      {"apart: both stay", {label(100, 100, 20, 1), label(300, 100, 20, 1)}, {}, {true, true}, {0, 0}},
      {"same spot: the farther count stacks above the nearer",
       {label(100, 100, 20, 1, 30), label(100, 100, 20, 1, 10)}, {}, {true, true}, {21.6f, 0}},
      {"a count keeps its spot, the gate label moves clear above it",
       {label(100, 110, 20, 0), label(100, 100, 20, 1)}, {}, {true, true}, {11.6f, 0}},
      {"touching edges are not an overlap", {label(100, 100, 20, 1), label(140, 100, 20, 1)}, {}, {true, true}, {0, 0}},
      {"on the interface: moves the shorter way clear of it", {label(100, 100, 20, 1)}, {{50, 95, 100, 15}}, {true}, {-16.6f}},
      {"too far to move: hidden", {label(100, 100, 20, 1)}, {{0, 0, 400, 400}}, {false}, {0}},
      {"off the screen: hidden", {label(-100, 100, 20, 1)}, {}, {false}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<ScreenLabel> labels = c.labels;
    layoutLabels(labels, c.blockers, 390, 844);
    expectNoOverlap(labels, c.blockers, c.what);
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].visible, c.visible[i]) << c.what << ", label " << i;
      if (labels[i].visible) {
        EXPECT_NEAR(labels[i].box.y - c.labels[i].box.y, c.dy[i], 0.01f) << c.what << ", label " << i;
      }
    }
  }
}

// A crowd of labels on one spot: however many, the visible ones never overlap.
TEST(LabelLayout, ACrowdOnOneSpotNeverOverlaps) {
  std::vector<ScreenLabel> labels;
  for (int i = 0; i < 12; ++i) labels.push_back(label(200, 400, 24, i % 3, static_cast<float>(i)));
  layoutLabels(labels, {}, 390, 844);
  expectNoOverlap(labels, {}, "twelve on one spot");
  int shown = 0;
  for (const ScreenLabel& l : labels) shown += l.visible;
  EXPECT_GE(shown, 3);  // it stacks before it hides
}

class WorldLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerAllTypes();
    std::string error;
    ASSERT_TRUE(font.load(font::defaultFontPath(), error)) << error;
  }

  // The army camera of the levels: behind and above, looking down the track.
  void armyCamera(float z) {
    if (!camera) {
      camera = &engine.createObject("Main Camera");
      camera->setTag("MainCamera");
      camera->addComponent<Camera>();
      camera->transform().setRotation(Quaternion::euler(38, 0, 0));
    }
    camera->transform().setPosition({0, 24, z - 25});
  }
  GameObject& count(const char* text, const Vector3& at) {
    GameObject& go = engine.createObject("Count");
    go.transform().setPosition(at + Vector3{0, 3, 0});
    TextLabel& l = go.addComponent<TextLabel>();
    l.text = text;
    l.size = 2;
    return go;
  }
  GameObject& gateLabel(const char* text, const Vector3& at) {
    GameObject& go = engine.createObject("Label");
    go.transform().setPosition(at);
    UIText& t = go.addComponent<UIText>();
    t.text = text;
    t.fontSize = 200;
    return go;
  }
  void build(float w, float h) {
    engine.step(1.0f / 60.0f);
    drawer.build(engine, w, h, 1.0f / 60.0f, list);
  }
  int visible() const {
    int n = 0;
    for (const ScreenLabel& l : drawer.labels()) n += l.visible;
    return n;
  }

  Engine engine;
  font::Font font;
  SceneDrawer drawer{font};
  DrawList list;
  GameObject* camera = nullptr;
};

struct Screen {
  float w, h;
};
constexpr Screen kScreens[] = {{390, 844}, {1280, 720}};

// Two armies closing in, from 30 apart to standing on one another, in both orientations: the two
// counts always show, and never on one another.
TEST_F(WorldLabelsTest, TwoCountsInAFightNeverOverlap) {
  armyCamera(0);
  count("26", {0, 0, 0});
  GameObject& enemy = count("53", {0, 0, 30});
  for (const Screen& s : kScreens)
    for (int step = 0; step <= 120; ++step) {
      const float d = 30.0f - 0.25f * static_cast<float>(step);
      enemy.transform().setPosition({0.5f, 3, d});
      build(s.w, s.h);
      const std::string where = std::to_string(s.w) + " wide, " + std::to_string(d) + " apart";
      expectNoOverlap(drawer.labels(), {}, where);
      EXPECT_EQ(visible(), 2) << where;
    }
}

// The army walks through a gate pair: its count passes the gates' labels and never sits on one.
TEST_F(WorldLabelsTest, ACountCrossingAGatePairNeverSitsOnItsLabels) {
  gateLabel("+110", {-3, 4, 20});
  gateLabel("x2", {3, 4, 20});
  GameObject& army = count("110", {0, 0, 0});
  for (const Screen& s : kScreens)
    for (int step = 0; step <= 160; ++step) {
      const float z = 0.2f * static_cast<float>(step);
      const float x = -2.5f + 0.02f * static_cast<float>(step);
      army.transform().setPosition({x, 3, z});
      armyCamera(z);
      build(s.w, s.h);
      const std::string where = std::to_string(s.w) + " wide, army at z " + std::to_string(z);
      expectNoOverlap(drawer.labels(), {}, where);
      bool countShown = false;
      for (const ScreenLabel& l : drawer.labels()) countShown |= l.badge && l.visible;
      EXPECT_TRUE(countShown) << where;
    }
}

// A count that rises (a gate adding soldiers) pops: drawn larger at once, back to its size within
// a third of a second. A count that falls does not pop.
TEST_F(WorldLabelsTest, ARisingCountPops) {
  armyCamera(0);
  GameObject& army = count("20", {0, 0, 0});
  auto height = [&] {
    for (const ScreenLabel& l : drawer.labels())
      if (l.badge) return l.height;
    return 0.0f;
  };
  build(390, 844);
  const float rest = height();
  ASSERT_GT(rest, 0);
  army.getComponent<TextLabel>()->text = "30";
  build(390, 844);
  EXPECT_GT(height(), 1.3f * rest);
  for (int i = 0; i < 20; ++i) build(390, 844);
  EXPECT_NEAR(height(), rest, 0.01f * rest);
  army.getComponent<TextLabel>()->text = "12";
  build(390, 844);
  EXPECT_NEAR(height(), rest, 0.01f * rest);
}

// A panel over the game hides the world's labels; a small interface element only pushes them aside.
TEST_F(WorldLabelsTest, LabelsWaitUnderAPanel) {
  armyCamera(0);
  count("20", {0, 0, 0});
  GameObject& canvas = engine.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& panel = engine.createObject("Panel", &canvas.transform());
  UIRect& r = panel.addComponent<UIRect>();
  r.anchorMin = {0, 0, 0};
  r.anchorMax = {1, 1, 0};
  panel.addComponent<UIImage>().color = {0, 0, 0, 0.6f};
  build(390, 844);
  EXPECT_EQ(visible(), 0);
  panel.setActive(false);
  build(390, 844);
  EXPECT_EQ(visible(), 1);
}

// Level 1 as the autopilot plays it, gates, fights and the finale, every other frame in both
// orientations: no two labels ever overlap, none sits on the interface, and once a panel covers
// the game at the end no label shows.
TEST_F(WorldLabelsTest, LevelOnePlayedNeverOverlapsLabels) {
  std::string error;
  ASSERT_TRUE(readBuildList(std::string(PHALANX_TEST_DATA) + "/../levels/build.json", engine.buildList(), error))
      << error;
  installLevelLoader(engine);
  engine.loadLevel(0);
  engine.performPendingLoad();
  bot::Autopilot pilot(bot::Mode::lookahead, 1);
  const tools::LevelOutcome outcome(engine);
  int seenTogether = 0, framesAfterTheEnd = 0;
  for (int frame = 0; frame < 6000 && framesAfterTheEnd < 120; ++frame) {
    pilot.steer(engine);
    engine.step(1.0f / 60.0f);
    if (outcome.now()) ++framesAfterTheEnd;
    if (frame % 2) continue;
    const Screen& s = kScreens[(frame / 2) % 2];
    drawer.build(engine, s.w, s.h, 1.0f / 60.0f, list);
    expectNoOverlap(drawer.labels(), drawer.interfaceRects(), "frame " + std::to_string(frame));
    seenTogether += visible() >= 2;
    if (HasFailure()) return;
  }
  ASSERT_EQ(outcome.now(), tools::PlayResult::complete);
  const std::vector<ui::NextLevel*> ends = engine.findObjectsOfType<ui::NextLevel>();
  ASSERT_FALSE(ends.empty());
  ASSERT_TRUE(ends.front()->endLevelPanel && ends.front()->endLevelPanel->activeInHierarchy());
  drawer.build(engine, 390, 844, 1.0f / 60.0f, list);
  EXPECT_EQ(visible(), 0) << "labels show over the end panel";
  EXPECT_GT(seenTogether, 100);  // the level does put labels near one another
}

}  // namespace
}  // namespace platform::gl
