// The desktop window: GLFW 3 with an OpenGL 3.3 core context. The mouse acts as one finger
// (down, drag, up) and the arrow keys and A/D steer like the on-screen joystick.
#pragma once

#include <string>

struct GLFWwindow;

namespace platform {
class Input;
}

namespace platform::window {

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a resizable window of width x height screen units with a current context; false with
  // a reason when no display or no GL 3.3 is available. `vsync` ties swaps to the display.
  bool open(int width, int height, const std::string& title, bool vsync, std::string& error);
  // Device events of this frame go to `input` (applied at the start of the next engine frame).
  void pollEvents(Input& input);
  void swapBuffers();
  bool shouldClose() const;
  // Drawable size in pixels (differs from the window size on high-density screens).
  int pixelWidth() const;
  int pixelHeight() const;
  // True once the player has clicked or touched (sound waits for it).
  bool touched() const { return touched_; }
  // The button went down since the previous pollEvents(), at this pixel (origin lower left).
  bool pressed(float& x, float& y) const {
    x = pressX_;
    y = pressY_;
    return pressed_;
  }
  double seconds() const;

 private:
  static void onMouseButton(GLFWwindow* w, int button, int action, int mods);
  static void onKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  void pointerToPixels(double wx, double wy, float& px, float& py) const;

  GLFWwindow* window_ = nullptr;
  bool initialised_ = false;
  bool mouseDown_ = false;
  bool pressed_ = false;
  float pressX_ = 0, pressY_ = 0;
  bool touched_ = false;
  bool steering_ = false;
  bool keys_[6] = {};  // left, right, a, d, up, down
};

}  // namespace platform::window
