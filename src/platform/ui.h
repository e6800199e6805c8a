// The interface: canvases of rectangles with text, images and buttons. Widgets are scene
// objects; a rectangle is placed by anchors (fractions of its parent rectangle) and offsets
// (reference-resolution pixels from those anchors). Drawing walks the canvas directly.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace platform {

// JSON values held as they are (a button call's arguments); read back as plain values.
template <>
struct ValueTraits<nlohmann::json> {
  static Value toValue(const nlohmann::json& j);
  static void fromJson(const nlohmann::json& j, nlohmann::json& out, ValueContext&) { out = j; }
};

class Canvas : public Component {
  PHALANX_COMPONENT(Canvas)
 public:
  // The size the offsets are authored for. The canvas scales its offsets by the ratio of the
  // screen's shorter side to the reference's shorter side, so a layout keeps its proportions
  // whichever way the phone is held; anchors place it on the actual screen.
  float referenceWidth = 1080.0f;
  float referenceHeight = 1920.0f;
  int sortOrder = 0;  // higher draws on top and takes presses first; ties: later in the scene on top

  // Screen pixels per reference pixel on a screen of this size.
  float scaleFor(float screenWidth, float screenHeight) const;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // screen pixels, origin lower left
  bool contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

class UIRect : public Component {
  PHALANX_COMPONENT(UIRect)
 public:
  Vector3 anchorMin{0.5f, 0.5f, 0};  // x, y used
  Vector3 anchorMax{0.5f, 0.5f, 0};
  Vector3 offsetMin{-50, -50, 0};    // lower-left corner from anchorMin, reference pixels
  Vector3 offsetMax{50, 50, 0};      // upper-right corner from anchorMax, reference pixels

  // This rectangle on a screen of the given size, in screen pixels, inside the nearest parent
  // UIRect (or the whole screen below a canvas), scaled by its canvas. An inverted rectangle
  // (max corner left of or below the min corner) has zero size.
  Rect screenRect(float screenWidth, float screenHeight) const;
};

class UIText : public Component {
  PHALANX_COMPONENT(UIText)
 public:
  std::string text;
  float fontSize = 48.0f;
  Color color;
};

class UIImage : public Component {
  PHALANX_COMPONENT(UIImage)
 public:
  SpriteRef sprite;
  Color color;
};

// One call a button makes when pressed.
struct ButtonCall {
  Ref<GameObject> target;
  std::string component;  // type name on the target object
  std::string method;     // a registered operation of that type
  nlohmann::json args = nlohmann::json::array();

  static void describe(RecordBuilder<ButtonCall>& b) {
    b.field("target", &ButtonCall::target)
        .field("component", &ButtonCall::component)
        .field("method", &ButtonCall::method)
        .field("args", &ButtonCall::args);
  }
};

class UIButton : public Component {
  PHALANX_COMPONENT(UIButton)
 public:
  std::vector<ButtonCall> onClick;
  bool interactable = true;

  // Makes every call of onClick, in order, when the button is active, enabled and interactable.
  // Calls whose target or operation is gone, or whose arguments do not fit, are skipped (with a
  // message on standard error); the others still run.
  void press();
  int pressCount() const { return presses_; }

 protected:
  void onCreate() override;

 private:
  int presses_ = 0;
};

// A button a press can reach and where it is on the screen.
struct ShownButton {
  UIButton* button;
  Rect rect;  // screen pixels, origin lower left
};

// Every active, interactable button on a screen of the given size, the topmost first: canvases
// from the top (sortOrder, then later in the scene), within one the later objects on top. A
// button needs a UIRect on its object and a canvas above it. Valid for the current call.
std::vector<ShownButton> shownButtons(float screenWidth, float screenHeight);

// The topmost shown button whose rectangle holds the screen point (pixels, origin lower left) on
// a screen of the given size; nullptr if none. Valid for the current call.
UIButton* hitTestButton(float px, float py, float screenWidth, float screenHeight);

// Where a widget is on the game's screen (Engine::screen(), in pixels, origin lower left): false when the object is not active in the scene or has no UIRect. Lets tools click a
// button by name through the same hit test a player's tap goes through.
bool widgetOnScreen(const GameObject& widget, Rect& out);

// The one way a tap or a click presses a button, whichever front end feeds the input: at the
// start of each frame, right after the input is read, a primary button that went down is
// hit-tested against the buttons on the game's screen (Engine::screen(), so the canvas's scaling
// applies) and the topmost one under it is pressed, before any component runs.
// Made by the first button of an engine.
class ButtonPresses : public EngineService {
 public:
  explicit ButtonPresses(Engine& engine);
  void beginFrame() override;
  // The button pressed at the start of the latest frame, or none.
  UIButton* lastPressed() const { return last_.get(); }

 private:
  Engine& engine_;
  Ref<UIButton> last_;
};

}  // namespace platform
