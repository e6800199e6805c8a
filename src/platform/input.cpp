/*
 * Gathers pointer, key and script input as it arrives and turns the pointer part into a steady
 * state per frame. The setters store wishes; beginFrame() records them in frameFeed_, then derives
 * press, hold and touch from them and from the last frame's hold. Joystick pulls from Input on its
 * first read in a frame and keeps the result until the frame count changes, so its readers agree.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/builtin_types.h"
#include "platform/registry.h"

PHALANX_ENUM_NAMES(platform::JoystickAxes, "both", "horizontal", "vertical")

namespace platform {

void Input::setPointer(bool down, float x, float y) {
  wantDown_ = down;
  wantX_ = x;
  wantY_ = y;
}

void Input::click(float x, float y) {
  pendingClick_ = true;
  clickX_ = x;
  clickY_ = y;
}

bool Input::steeringKeyHeld() const {
  for (Key k : {Key::left, Key::right, Key::up, Key::down, Key::a, Key::d, Key::w, Key::s})
    if (keyHeld(k)) return true;
  return false;
}

void Input::setScriptedJoystick(bool active, float h, float v) {
  scriptedJoystick_ = active;
  // Values are zeroed when the script is off, so stale numbers never make two feeds compare
  // unequal.
  scriptedH_ = active ? h : 0.0f;
  scriptedV_ = active ? v : 0.0f;
}

InputFeed Input::pendingFeed() const {
  InputFeed f;
  f.pointerDown = wantDown_;
  f.pointerX = wantX_;
  f.pointerY = wantY_;
  f.click = pendingClick_;
  f.clickX = clickX_;
  f.clickY = clickY_;
  f.joystickScripted = scriptedJoystick_;
  f.joystickH = scriptedH_;
  f.joystickV = scriptedV_;
  // Bit k stands for the Key with value k: a is 4, so holding it alone gives 16. setFeed() unpacks
  // by the same order, so reordering Key changes what recorded feeds mean.
  for (int k = 0; k < static_cast<int>(Key::count); ++k)
    if (keys_[k]) f.keys |= 1u << k;
  return f;
}

void Input::setFeed(const InputFeed& f) {
  setPointer(f.pointerDown, f.pointerX, f.pointerY);
  pendingClick_ = f.click;
  clickX_ = f.clickX;
  clickY_ = f.clickY;
  setScriptedJoystick(f.joystickScripted, f.joystickH, f.joystickV);
  for (int k = 0; k < static_cast<int>(Key::count); ++k) keys_[k] = (f.keys >> k) & 1u;
}

void Input::beginFrame() {
  // Taken before the click is consumed below; otherwise a replay of this feed would lose it.
  frameFeed_ = pendingFeed();
  bool wasHeld = primaryHeld_;
  if (pendingClick_) {
    // A click is a press of one frame: down now, up at the next frame's start. It is a fresh
    // press unless a finger still holds the button.
    pendingClick_ = false;
    // Clicks in two successive frames are two presses: the second finds wasHeld true but wantDown_
    // false.
    primaryDown_ = !(wasHeld && wantDown_);
    primaryHeld_ = true;
    pointerX_ = clickX_;
    pointerY_ = clickY_;
  } else {
    primaryDown_ = wantDown_ && !wasHeld;
    primaryHeld_ = wantDown_;
    if (wantDown_) {
      pointerX_ = wantX_;
      pointerY_ = wantY_;
    }
  }

  // A claim lasts as long as its press: a lifted pointer or a fresh press ends it.
  if (!primaryHeld_ || primaryDown_) claimed_ = false;
  // Touches follow wantDown_ alone, so a click moves the pointer but never grabs a joystick.
  if (!wantDown_) {
    touches_.clear();
  } else if (touches_.empty()) {
    touches_.push_back({0, wantX_, wantY_, Touch::Phase::began});
  } else {
    Touch& t = touches_.front();
    t.phase = (t.x != wantX_ || t.y != wantY_) ? Touch::Phase::moved : Touch::Phase::stationary;
    t.x = wantX_;
    t.y = wantY_;
  }
}

const std::vector<Touch>& Input::touches() const {
  static const std::vector<Touch> none;
  // touches_ keeps tracking the finger behind a claim; readers just see an empty list.
  return claimed_ ? none : touches_;
}

// ---------------------------------------------------------------- joystick

void Joystick::shape(float rawX, float rawY, float& h, float& v) const {
  // The order matters: a disabled axis is dropped first, so it cannot lift the other over the dead
  // zone. With deadZone 0.2, (0.1, 0.15) has length 0.18 and reads 0, while (0.3, 0.05) passes
  // and, with both snaps on, becomes (1, 1).
  h = axes == JoystickAxes::vertical ? 0.0f : std::clamp(rawX, -1.0f, 1.0f);
  v = axes == JoystickAxes::horizontal ? 0.0f : std::clamp(rawY, -1.0f, 1.0f);
  if (std::sqrt(h * h + v * v) < deadZone) {
    h = v = 0.0f;
    return;
  }
  // Beyond the dead zone a snapped axis is fully on in its direction.
  auto snap = [](float a) { return a > 0.0f ? 1.0f : a < 0.0f ? -1.0f : 0.0f; };
  if (snapX) h = snap(h);
  if (snapY) v = snap(v);
}

void Joystick::refresh() const {
  if (!Engine::hasCurrent()) return;
  Engine& engine = Engine::current();
  long long frame = engine.time().frameCount;
  if (frame == refreshedFrame_) return;
  refreshedFrame_ = frame;

  horizontal_ = vertical_ = 0.0f;
  if (!isActiveAndEnabled()) {
    touched_ = false;  // a hidden control cannot be held
    return;
  }
  Input& input = engine.service<Input>();
  if (input.scriptedJoystickActive()) {
    touched_ = false;  // no finger holds a scripted control
    // Scripted values skip shape(): axes, dead zone and snapping do not apply.
    horizontal_ = input.scriptedHorizontal();
    vertical_ = input.scriptedVertical();
    return;
  }
  if (input.touchCount() == 0) {
    touched_ = false;
    return;
  }
  const Touch& t = input.touch(0);
  if (!touched_ || t.phase == Touch::Phase::began) {
    // Floating: the control appears where the finger went down.
    originX_ = t.x;
    originY_ = t.y;
    touched_ = true;
  }
  float range = handleRange > 0.0f ? handleRange : 1.0f;
  float dx = (t.x - originX_) / range, dy = (t.y - originY_) / range;
  float length = std::sqrt(dx * dx + dy * dy);
  // Limits the drag to a circle, keeping its direction. At range 120, a drag of (180, 240) gives
  // (1.5, 2), length 2.5, and so (0.6, 0.8).
  if (length > 1.0f) {
    dx /= length;
    dy /= length;
  }
  float h = 0, v = 0;
  shape(dx, dy, h, v);
  horizontal_ = h;
  vertical_ = v;
}

void Joystick::onDeactivate() {
  horizontal_ = vertical_ = 0.0f;
  touched_ = false;
  // Forgets the frame too, so a control reactivated within it reads the input afresh.
  refreshedFrame_ = -1;
}

namespace detail {

void registerInputTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registry()
      .add<Joystick>("Joystick")
      .field("axes", &Joystick::axes)
      .field("deadZone", &Joystick::deadZone)
      .field("snapX", &Joystick::snapX)
      .field("snapY", &Joystick::snapY)
      .field("handleRange", &Joystick::handleRange)
      .readOnly<float>("horizontal", [](const Joystick& j) { return j.horizontal(); })
      .readOnly<float>("vertical", [](const Joystick& j) { return j.vertical(); })
      .check([](const Joystick& j, Problems& p) {
        // Written as a negated range so that NaN, which fails each comparison, is refused as well.
        if (!(j.deadZone >= 0.0f && j.deadZone < 1.0f)) p.add("deadZone", "must be at least 0 and below 1");
        if (!(j.handleRange > 0.0f)) p.add("handleRange", "must be above 0");
      });
}

}  // namespace detail
}  // namespace platform
