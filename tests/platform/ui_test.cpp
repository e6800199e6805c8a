// Interface layout on screens of any size, buttons calling registered operations, and which
// button a touch lands on.
#include <gtest/gtest.h>

#include "field_access.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/ui.h"

using namespace platform;

namespace {

class Counter : public Component {
  PHALANX_COMPONENT(Counter)
 public:
  int total = 0;
  void Add(int n) { total += n; }
};

// Reads the counter in its own per-frame step: what a press did before the components ran.
class CounterWatcher : public Component {
  PHALANX_COMPONENT(CounterWatcher)
 public:
  Counter* counter = nullptr;
  int seen = -1;

 protected:
  void onFrame() override { seen = counter->total; }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::registerUiTypes();
    static bool done = false;
    if (!done) {
      done = true;
      registry().add<Counter>("Counter").field("total", &Counter::total).op("Add", &Counter::Add);
      registry().add<CounterWatcher>("CounterWatcher");
    }
  }
  Canvas& canvas(const char* name, int sortOrder = 0) {
    Canvas& c = engine.createObject(name).addComponent<Canvas>();
    c.sortOrder = sortOrder;
    return c;
  }
  // A widget under `parent` at anchors (x0, y0)-(x1, y1) with offsets in reference pixels.
  GameObject& widget(const char* name, Component& parent, Vector3 aMin, Vector3 aMax, Vector3 oMin, Vector3 oMax) {
    GameObject& go = engine.createObject(name, &parent.transform());
    UIRect& r = go.addComponent<UIRect>();
    r.anchorMin = aMin;
    r.anchorMax = aMax;
    r.offsetMin = oMin;
    r.offsetMax = oMax;
    return go;
  }
  UIButton& button(const char* name, Component& parent, Vector3 aMin, Vector3 aMax, Vector3 oMin, Vector3 oMax) {
    return widget(name, parent, aMin, aMax, oMin, oMax).addComponent<UIButton>();
  }
  void write(Component& c, const char* field, const nlohmann::json& value) {
    platform::test_support::writeField(engine, c, field, value);
  }
  std::vector<std::string> problems(const Component& c) { return platform::test_support::checkProblems(c); }
  Engine engine;
};

nlohmann::json call(const char* method, nlohmann::json args, const char* component = "Counter") {
  return {{"target", {{"ref", "Target"}}}, {"component", component}, {"method", method}, {"args", args}};
}

}  // namespace

TEST_F(UiTest, PressCallsOperationsWithTheirArguments) {
  Counter& counter = engine.createObject("Target").addComponent<Counter>();
  Canvas& c = canvas("Canvas");
  UIButton& b = button("Restart", c, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-50, -50, 0}, {50, 50, 0});
  write(b, "onClick", nlohmann::json::array({call("Add", {3}), call("Add", {"three"}), call("Add", {4})}));
  ASSERT_EQ(b.onClick.size(), 3u);
  EXPECT_EQ(b.onClick[0].target.get(), &counter.gameObject());
  b.press();
  // The call whose argument does not fit is skipped; the others run, in order.
  EXPECT_EQ(counter.total, 7);
  EXPECT_EQ(b.pressCount(), 1);

  b.interactable = false;
  b.press();
  b.interactable = true;
  b.setEnabled(false);
  b.press();
  EXPECT_EQ(counter.total, 7);

  b.setEnabled(true);
  engine.destroy(counter.gameObject());
  engine.step(1.0f / 60);
  b.press();  // the target is gone: nothing to call, nothing breaks
  EXPECT_EQ(b.pressCount(), 2);
}

TEST_F(UiTest, LoaderChecksTheCallsNames) {
  engine.createObject("Target").addComponent<Counter>();
  UIButton& b = button("B", canvas("Canvas"), {}, {}, {}, {});
  write(b, "onClick", nlohmann::json::array({call("Add", {1})}));
  EXPECT_TRUE(problems(b).empty());
  write(b, "onClick",
        nlohmann::json::array({call("Add", nlohmann::json::array()), call("Subtract", {1}), call("Add", {1}, "Countr")}));
  auto found = problems(b);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[0].find("takes 1 argument(s), given 0"), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("no operation \"Subtract\""), std::string::npos) << found[1];
  EXPECT_NE(found[2].find("unknown component type \"Countr\""), std::string::npos) << found[2];
  EXPECT_THROW(write(b, "onClick", nlohmann::json::array({call("Add", {1}, "Counter")}).at(0)), ValueError);
}

TEST_F(UiTest, CornerButtonOnPortraitAndLandscapeScreens) {
  // Authored for 1080 x 1920: 200 x 100 in the lower-right corner.
  UIButton& b = button("Corner", canvas("Canvas"), {1, 0, 0}, {1, 0, 0}, {-200, 0, 0}, {0, 100, 0});
  struct Case {
    float w, h, px, py;
    bool hit;
  };
  const Case cases[] = {
      {1080, 1920, 1000, 50, true},   {1080, 1920, 870, 50, false},  {1080, 1920, 1000, 110, false},
      {1920, 1080, 1800, 50, true},   {1920, 1080, 1000, 50, false}, {540, 960, 500, 40, true},
      {540, 960, 500, 60, false},     {2160, 3840, 1800, 150, true}, {2160, 3840, 1700, 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.px << "," << c.py);
    EXPECT_EQ(hitTestButton(c.px, c.py, c.w, c.h), c.hit ? &b : nullptr);
  }
  Rect r = b.getComponent<UIRect>()->screenRect(1920, 1080);
  EXPECT_FLOAT_EQ(r.x, 1720);
  EXPECT_FLOAT_EQ(r.width, 200);
  EXPECT_FLOAT_EQ(r.height, 100);
}

TEST_F(UiTest, TopmostCanvasTakesThePressFirst) {
  Vector3 mid{0.5f, 0.5f, 0};
  Canvas& high = canvas("High", 1);
  Canvas& low = canvas("Low", 0);
  Canvas& lowLater = canvas("LowLater", 0);
  UIButton& onHigh = button("A", high, mid, mid, {-100, -100, 0}, {100, 100, 0});
  // Within one canvas, the later sibling lies on top: D under B under E.
  UIButton& underneath = button("D", low, mid, mid, {-400, -400, 0}, {400, 400, 0});
  UIButton& onLow = button("B", low, mid, mid, {-300, -300, 0}, {300, 300, 0});
  UIButton& onLowLater = button("C", lowLater, mid, mid, {-200, -200, 0}, {200, 200, 0});
  UIButton& onTopOfLow = button("E", low, mid, mid, {-250, -250, 0}, {-240, -240, 0});
  const float w = 1080, h = 1920, cx = 540, cy = 960;
  EXPECT_EQ(hitTestButton(cx, cy, w, h), &onHigh);
  EXPECT_EQ(hitTestButton(cx + 150, cy, w, h), &onLowLater);  // outside A, inside C: later canvas of equal order
  EXPECT_EQ(hitTestButton(cx + 250, cy, w, h), &onLow);
  EXPECT_EQ(hitTestButton(cx - 245, cy - 245, w, h), &onTopOfLow);
  EXPECT_EQ(hitTestButton(cx + 350, cy, w, h), &underneath);
  // Hidden or non-interactable buttons let the press through to what lies below.
  onHigh.gameObject().setActive(false);
  onLowLater.interactable = false;
  EXPECT_EQ(hitTestButton(cx, cy, w, h), &onLow);
  lowLater.setEnabled(false);
  onLowLater.interactable = true;
  EXPECT_EQ(hitTestButton(cx, cy, w, h), &onLow);
  EXPECT_EQ(hitTestButton(cx + 500, cy, w, h), nullptr);
}

TEST_F(UiTest, TheFramesPressGoesToTheButtonUnderIt) {
  // Authored for 1080 x 1920; the game's screen is a landscape 1280 x 720 here, so the canvas
  // scales its 200 x 100 lower-right button by 720 / 1080.
  engine.screen() = {1280, 720};
  Counter& counter = engine.createObject("Target").addComponent<Counter>();
  CounterWatcher& watcher = engine.createObject("Watcher").addComponent<CounterWatcher>();
  watcher.counter = &counter;
  UIButton& b = button("Corner", canvas("Canvas"), {1, 0, 0}, {1, 0, 0}, {-200, 0, 0}, {0, 100, 0});
  write(b, "onClick", nlohmann::json::array({call("Add", {1})}));
  Input& input = engine.service<Input>();
  const ButtonPresses& presses = engine.service<ButtonPresses>();
  auto frame = [&] { engine.step(1.0f / 60); };

  struct Case {
    const char* what;
    void (*act)(Input&);
    int total;  // the counter after the frame
  };
  const Case cases[] = {
      {"a finger down on it", [](Input& in) { in.setPointer(true, 1270, 10); }, 1},
      {"the finger held", [](Input& in) { in.setPointer(true, 1270, 10); }, 1},
      {"the finger lifted", [](Input& in) { in.setPointer(false, 1270, 10); }, 1},
      {"a click beside it (inside its unscaled size)", [](Input& in) { in.click(1100, 10); }, 1},
      {"a click above it (inside its unscaled size)", [](Input& in) { in.click(1270, 80); }, 1},
      {"a click on it", [](Input& in) { in.click(1160, 60); }, 2},
      {"a finger down beside it, then moved onto it", [](Input& in) { in.setPointer(true, 600, 300); }, 2},
      {"...", [](Input& in) { in.setPointer(true, 1270, 10); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(input);
    frame();
    EXPECT_EQ(counter.total, c.total);
    EXPECT_EQ(watcher.seen, c.total);  // pressed before the components' steps
  }
  input.setPointer(false, 0, 0);
  frame();
  input.click(1270, 10);
  frame();
  EXPECT_EQ(presses.lastPressed(), &b);
  EXPECT_EQ(counter.total, 3);
  frame();
  EXPECT_EQ(presses.lastPressed(), nullptr);
}

TEST_F(UiTest, NestedRectsFollowTheirParentAndTheBarFill) {
  Canvas& c = canvas("Canvas");
  // A panel filling the screen less 40 reference pixels all round, and the level-complete bar's
  // fill stretched over a 257-unit track whose top edge is moved down.
  GameObject& panel = widget("Panel", c, {0, 0, 0}, {1, 1, 0}, {40, 40, 0}, {-40, -40, 0});
  GameObject& track = widget("Track", *panel.getComponent<UIRect>(), {0.5f, 0, 0}, {0.5f, 0, 0}, {-20, 0, 0}, {20, 257, 0});
  GameObject& fill = widget("Fill", *track.getComponent<UIRect>(), {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, -128.5f, 0});
  Rect p = panel.getComponent<UIRect>()->screenRect(540, 960);  // half scale
  EXPECT_FLOAT_EQ(p.x, 20);
  EXPECT_FLOAT_EQ(p.width, 500);
  EXPECT_FLOAT_EQ(p.height, 920);
  Rect f = fill.getComponent<UIRect>()->screenRect(540, 960);
  EXPECT_FLOAT_EQ(f.x, 260);
  EXPECT_FLOAT_EQ(f.y, 20);
  EXPECT_FLOAT_EQ(f.height, 64.25f);
  // Pulled past its own bottom the fill is empty, not negative.
  fill.getComponent<UIRect>()->offsetMax = {0, -300, 0};
  EXPECT_FLOAT_EQ(fill.getComponent<UIRect>()->screenRect(540, 960).height, 0);
}
