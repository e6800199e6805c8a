// The inspector: a panel over the window app for level designers and game programmers (Dear
// ImGui on GLFW and OpenGL 3). It paces the game (pause, single frames, a quarter or half speed,
// restart), picks an object by a click in the scene or from the list of the scene's objects,
// and shows its path, tag, components and their fields as the registry exposes them; numbers,
// booleans, enums and vectors can be edited in place. Desktop only.
//
// Keys: F1 or Tab opens and closes it. While it is open: Space pauses and resumes, N runs one
// frame (pausing first), 1 / 2 / 3 set a quarter, half and full speed, R restarts the level.
// While it is open, clicks in the scene select instead of playing.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/object.h"

struct GLFWwindow;

namespace platform::inspector {

class Inspector {
 public:
  Inspector() = default;
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Sets up Dear ImGui on the window's GL context; `fontPath` is the face its text uses (the
  // built-in one when it cannot be read). False with a reason.
  bool start(GLFWwindow* window, const std::string& fontPath, std::string& error);

  // At the start of the app's frame, after the window's events: reads the keys, and picks the
  // object under a click in the scene.
  void beginFrame(Engine& engine);
  bool isOpen() const { return open_; }
  // The inspector has the mouse: it is open, and clicks pick objects rather than play.
  bool wantsPointer() const;
  // Whether the game runs a frame now (false while paused, except for a single step), and at
  // which fraction of real time.
  bool runsFrame();
  float speed() const { return speed_; }
  // True once after the restart key or button.
  bool takeRestart();
  // Selects the object drawn nearest to a pixel (origin lower left), if any is near.
  void pick(Engine& engine, float px, float py);
  // Opens it (and the panel's object list) programmatically, as the keys would.
  void setOpen(bool open) { open_ = open; }
  void select(GameObject* object) { selected_ = object; }
  GameObject* selected() const { return selected_.get(); }

  // Draws the panel over the frame just drawn (call before the frame's pixels are read).
  void draw(Engine& engine);

 private:
  void drawControls(Engine& engine);
  void drawTree(Engine& engine);
  void drawSelection(Engine& engine);

  GLFWwindow* window_ = nullptr;
  bool started_ = false;
  bool frameOpen_ = false;  // ImGui's frame begun and not yet drawn
  bool open_ = false;
  bool paused_ = false;
  bool stepOnce_ = false;
  bool restart_ = false;
  bool scrollToSelection_ = false;  // a pick: the list shows the picked object
  float speed_ = 1.0f;
  Ref<GameObject> selected_;
  std::string editError_;
};

}  // namespace platform::inspector
