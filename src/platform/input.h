// Touch, mouse and keyboard input for one frame, and the on-screen joystick. The window app
// feeds real devices; headless runs script them (scenario steps touch, click, joystick).
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/object.h"

namespace platform {

struct Touch {
  int id = 0;
  float x = 0, y = 0;  // screen pixels, origin lower left
  // A lifted finger leaves touches() in the frame it is lifted.
  enum class Phase { began, moved, stationary } phase = Phase::began;
};

enum class Key { left, right, up, down, a, d, w, s, space, escape, count };

// Everything the devices (or a pilot, a scenario, a replay) hand the game for one frame: what a
// replay records and plays back. Held keys are bits by Key.
struct InputFeed {
  bool pointerDown = false;
  float pointerX = 0, pointerY = 0;
  bool click = false;  // a click waits for this frame
  float clickX = 0, clickY = 0;
  bool joystickScripted = false;
  float joystickH = 0, joystickV = 0;
  unsigned keys = 0;
  bool operator==(const InputFeed&) const = default;
};

class Input : public EngineService {
 public:
  explicit Input(Engine& engine) {}

  int touchCount() const { return static_cast<int>(touches().size()); }
  const Touch& touch(int i) const { return touches().at(static_cast<size_t>(i)); }
  const std::vector<Touch>& touches() const;
  // The primary button (left mouse or first finger) went down this frame.
  bool primaryButtonDown() const { return primaryDown_ && !claimed_; }
  bool primaryButtonHeld() const { return primaryHeld_ && !claimed_; }
  // Where the pointer (finger or mouse) is, screen pixels, origin lower left.
  float pointerX() const { return pointerX_; }
  float pointerY() const { return pointerY_; }
  bool keyHeld(Key k) const { return keys_[static_cast<int>(k)]; }
  // A key that steers (arrows, A/D, W/S) is held: on a desktop the keyboard is the finger on
  // the on-screen control, so it counts as a touch.
  bool steeringKeyHeld() const;

  // ---- fed by the device backend or the scenario runner, applied at the next frame's start
  // The primary pointer: one finger on a touch screen, the left button on a desktop.
  void setPointer(bool down, float x, float y);
  void setKey(Key k, bool held) { keys_[static_cast<int>(k)] = held; }
  // A click: the primary button goes down in the next frame and up after it.
  void click(float x, float y);
  // Scripted joystick values (headless): every Joystick yields these while set.
  void setScriptedJoystick(bool active, float h, float v);
  bool scriptedJoystickActive() const { return scriptedJoystick_; }
  float scriptedHorizontal() const { return scriptedH_; }
  float scriptedVertical() const { return scriptedV_; }

  // The feed waiting for the next frame; setFeed() replaces all of it (replays play back this way).
  InputFeed pendingFeed() const;
  void setFeed(const InputFeed& feed);
  // What this frame started with: the feed as it stood when the frame began (valid from the
  // frame's start until the next one's).
  const InputFeed& frameFeed() const { return frameFeed_; }
  // The interface took this press (a button under it was pressed): until the pointer is
  // lifted the game sees no touch, press or hold, so the finger that pressed Next or a level's
  // button does not also start or steer the level it loads.
  void claimPointer() { claimed_ = true; }

  void beginFrame() override;

 private:

  std::vector<Touch> touches_;
  bool primaryDown_ = false, primaryHeld_ = false;
  bool wantDown_ = false, wantHeld_ = false;
  bool pendingClick_ = false;
  bool claimed_ = false;
  float pointerX_ = 0, pointerY_ = 0, wantX_ = 0, wantY_ = 0, clickX_ = 0, clickY_ = 0;
  bool keys_[static_cast<int>(Key::count)] = {};
  bool scriptedJoystick_ = false;
  float scriptedH_ = 0, scriptedV_ = 0;
  InputFeed frameFeed_;
};

enum class JoystickAxes { both, horizontal, vertical };

// The on-screen control: floating (appears where the finger goes down), yielding horizontal and
// vertical in -1 ... 1 and 0 while untouched, shaped by axes, dead zone and snapping.
class Joystick : public Component {
  PHALANX_COMPONENT(Joystick)
 public:
  JoystickAxes axes = JoystickAxes::both;
  float deadZone = 0.0f;  // magnitudes below this read as 0
  bool snapX = false;     // horizontal snaps to -1, 0 or 1
  bool snapY = false;
  float handleRange = 120.0f;  // screen pixels of drag for a full deflection

  // This frame's values, whichever component reads first; 0 while inactive or untouched.
  float horizontal() const { refresh(); return horizontal_; }
  float vertical() const { refresh(); return vertical_; }
  // A finger holds the control (scripted values involve no finger).
  bool touched() const { refresh(); return touched_; }
  // Where the control appeared (screen pixels), valid while touched().
  float originX() const { refresh(); return originX_; }
  float originY() const { refresh(); return originY_; }

  // Shapes a raw deflection (each in -1 ... 1) by axes, dead zone and snapping.
  void shape(float rawX, float rawY, float& h, float& v) const;

 protected:
  void onFrame() override { refresh(); }
  void onDeactivate() override;

 private:
  // Reads the input once per frame, so the result does not depend on component order.
  void refresh() const;
  mutable float horizontal_ = 0, vertical_ = 0;
  mutable bool touched_ = false;
  mutable float originX_ = 0, originY_ = 0;
  mutable long long refreshedFrame_ = -1;
};

}  // namespace platform
