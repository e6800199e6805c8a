// The game's window: GLFW 3 with an OpenGL 3.3 core context on the desktop; in the browser the
// page's canvas with a WebGL2 context, sized to the page and the device pixel ratio. The mouse
// (or, in the browser, the first finger) acts as one finger (down, drag, up), and the arrow keys
// and A/D steer like the on-screen joystick.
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

  // The window size the game opens at when none is asked for: portrait 9:16, as large as fits
  // the primary screen's work area (less room for the title bar) up to 540 x 960; 540 x 960
  // where the screen cannot be asked (the page sizes itself).
  static void portraitSizeForScreen(int& width, int& height);

  // Opens a resizable window of width x height screen units with a current context; false with
  // a reason when no display or no GL 3.3 is available. `vsync` ties swaps to the display.
  bool open(int width, int height, const std::string& title, bool vsync, std::string& error);
  // Device events of this frame go to `input` (applied at the start of the next engine frame).
  void pollEvents(Input& input);
  void swapBuffers();
  bool shouldClose() const;
  // Off the screen, though still open: for the work an app does after its last frame.
  void hide();
  // Drawable size in pixels (differs from the window size on high-density screens).
  int pixelWidth() const;
  int pixelHeight() const;
  // True once the player has clicked, touched or steered (sound waits for it).
  bool touched() const { return touched_; }
  double seconds() const;
  // Window units (screen units on the desktop, CSS pixels on the page) per drawing-buffer pixel.
  void unitsPerPixel(double& x, double& y) const;
  // While held, the mouse belongs to another layer (the inspector): the game sees the pointer
  // up and no clicks.
  void holdPointer(bool held) { pointerHeld_ = held; }
  // The GLFW window, for the inspector's backend; nullptr before open().
  GLFWwindow* handle() const { return window_; }

 private:
  static void onMouseButton(GLFWwindow* w, int button, int action, int mods);
  static void onKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  void pointerToPixels(double wx, double wy, float& px, float& py) const;
  // The window's size in its own units: screen units on the desktop, CSS pixels on the page.
  void unitsSize(double& width, double& height) const;
  // The pointer went down or up at (wx, wy), window units from the top left.
  void pointerButton(bool down, double wx, double wy);
  // Where the pointer is now, window units from the top left.
  void pointerPosition(double& wx, double& wy) const;
#ifdef __EMSCRIPTEN__
  // Touches and mouse from the page's canvas (window_browser.cpp); window units are CSS pixels.
  void listenToCanvas();
  // Matches the drawing buffer to the canvas's size on the page times the pixel ratio.
  void fitCanvas();
  // That size in pixels; false while the canvas is not laid out.
  bool fittedCanvasSize(int& width, int& height) const;
  void canvasSize(double& cssWidth, double& cssHeight) const;
  long finger_ = -1;  // the touch that acts as the pointer, -1 when none
  double pointerX_ = 0, pointerY_ = 0;
#endif

  GLFWwindow* window_ = nullptr;
  bool initialised_ = false;
  bool mouseDown_ = false;
  bool pressed_ = false;  // the pointer went down since the previous pollEvents()
  float pressX_ = 0, pressY_ = 0;
  bool touched_ = false;
  bool steering_ = false;
  bool pointerHeld_ = false;
  bool keys_[6] = {};  // left, right, a, d, up, down
  bool keysTapped_[6] = {};  // went down since the previous pollEvents()
};

}  // namespace platform::window
