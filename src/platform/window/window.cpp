#include "platform/window/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

#include "platform/input.h"

namespace platform::window {

namespace {
std::string lastGlfwError;
void onGlfwError(int code, const char* text) { lastGlfwError = std::string(text) + " (" + std::to_string(code) + ")"; }
}  // namespace

Window::~Window() {
  if (window_) glfwDestroyWindow(window_);
  if (initialised_) glfwTerminate();
}

void Window::portraitSizeForScreen(int& width, int& height) {
  constexpr int kWidth = 540, kHeight = 960;
  width = kWidth;
  height = kHeight;
#ifndef __EMSCRIPTEN__
  constexpr int kTitleBar = 48;  // the work area holds the decorations too
  glfwSetErrorCallback(onGlfwError);
  // Initialising twice is harmless; the window's destructor ends it once.
  if (!glfwInit()) return;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  int x = 0, y = 0, w = 0, h = 0;
  if (monitor) glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return;
  height = std::min(kHeight, h - kTitleBar);
  width = height * 9 / 16;
  if (width > w) {
    width = w;
    height = width * 16 / 9;
  }
  width = std::max(width, 64);
  height = std::max(height, 64);
#endif
}

bool Window::open(int width, int height, const std::string& title, bool vsync, std::string& error) {
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    error = "cannot start the window system: " + lastGlfwError;
    return false;
  }
  initialised_ = true;
  glfwWindowHint(GLFW_SAMPLES, 0);
#ifdef __EMSCRIPTEN__
  // The page decides the size: the canvas fills it.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  const char* const what = "a WebGL2 canvas";
  // The context's first drawing buffer is the fitted one: sizing it again costs a frame's time.
  fittedCanvasSize(width, height);
#else
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  const char* const what = "an OpenGL 3.3 window";
#endif
  window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!window_) {
    error = std::string("cannot open ") + what + ": " + lastGlfwError;
    return false;
  }
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(vsync ? 1 : 0);
  glfwSetWindowUserPointer(window_, this);
  glfwSetKeyCallback(window_, onKey);
#ifdef __EMSCRIPTEN__
  // The browser's GLFW turns touches into mouse buttons too; the page's own events are the one
  // source, so GLFW's buttons are not listened to.
  fitCanvas();
  listenToCanvas();
#else
  glfwSetMouseButtonCallback(window_, onMouseButton);
#endif
  return true;
}

void Window::pointerButton(bool down, double wx, double wy) {
  mouseDown_ = down;
  if (!down) return;
  touched_ = true;
  pressed_ = true;
  pointerToPixels(wx, wy, pressX_, pressY_);
}

void Window::onMouseButton(GLFWwindow* w, int button, int action, int) {
  auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  double cx = 0, cy = 0;
  glfwGetCursorPos(w, &cx, &cy);
  self->pointerButton(action == GLFW_PRESS, cx, cy);
}

void Window::onKey(GLFWwindow* w, int key, int, int action, int) {
  auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
  if (action == GLFW_REPEAT) return;
  const bool held = action == GLFW_PRESS;
  if (key == GLFW_KEY_ESCAPE && held) glfwSetWindowShouldClose(w, GLFW_TRUE);
  const int keys[6] = {GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_UP, GLFW_KEY_DOWN};
  for (int i = 0; i < 6; ++i)
    if (key == keys[i]) {
      self->keys_[i] = held;
      if (held) self->keysTapped_[i] = true;
    }
}

void Window::unitsSize(double& width, double& height) const {
#ifdef __EMSCRIPTEN__
  canvasSize(width, height);
#else
  int w = 0, h = 0;
  glfwGetWindowSize(window_, &w, &h);
  width = w;
  height = h;
#endif
}

void Window::pointerToPixels(double wx, double wy, float& px, float& py) const {
  double ww = 0, wh = 0;
  unitsSize(ww, wh);
  const float sx = static_cast<float>(pixelWidth()) / static_cast<float>(ww > 0 ? ww : 1);
  const float sy = static_cast<float>(pixelHeight()) / static_cast<float>(wh > 0 ? wh : 1);
  px = static_cast<float>(wx) * sx;
  py = static_cast<float>(pixelHeight()) - static_cast<float>(wy) * sy;  // origin lower left
}

void Window::pollEvents(Input& input) {
  // The page delivers its events between frames, the desktop inside glfwPollEvents: a press
  // since the previous poll is taken from either.
  glfwPollEvents();
#ifdef __EMSCRIPTEN__
  fitCanvas();
#endif
  double cx = 0, cy = 0;
  pointerPosition(cx, cy);
  float px = 0, py = 0;
  pointerToPixels(cx, cy, px, py);
  // A tap quicker than a frame is down and up again by now: it still counts, as a click where
  // it went down.
  input.setPointer(mouseDown_ && !pointerHeld_, px, py);
  if (pressed_ && !mouseDown_ && !pointerHeld_) input.click(pressX_, pressY_);
  pressed_ = false;
  // A key pressed and let go since the previous poll counts as held for this frame, as a quick
  // tap counts as a click.
  bool held[6];
  for (int i = 0; i < 6; ++i) {
    held[i] = keys_[i] || keysTapped_[i];
    keysTapped_[i] = false;
  }
  input.setKey(Key::left, held[0]);
  input.setKey(Key::right, held[1]);
  input.setKey(Key::a, held[2]);
  input.setKey(Key::d, held[3]);
  input.setKey(Key::up, held[4]);
  input.setKey(Key::down, held[5]);
  // Keys steer through the joystick's values, as a finger would; the finger wins when both act.
  const float h = static_cast<float>((held[1] || held[3]) - (held[0] || held[2]));
  const bool steer = h != 0 && !mouseDown_;
  if (steer || steering_) input.setScriptedJoystick(steer, h, 0);
  steering_ = steer;
  if (steer) touched_ = true;
}

#ifndef __EMSCRIPTEN__
void Window::pointerPosition(double& wx, double& wy) const { glfwGetCursorPos(window_, &wx, &wy); }
#endif

void Window::swapBuffers() { glfwSwapBuffers(window_); }
bool Window::shouldClose() const { return glfwWindowShouldClose(window_); }
void Window::hide() {
  if (window_) glfwHideWindow(window_);
}
#ifndef __EMSCRIPTEN__
int Window::pixelWidth() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return w;
}
int Window::pixelHeight() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return h;
}
#endif
double Window::seconds() const { return glfwGetTime(); }

void Window::unitsPerPixel(double& x, double& y) const {
  double ww = 0, wh = 0;
  unitsSize(ww, wh);
  const int pw = pixelWidth(), ph = pixelHeight();
  x = pw > 0 && ww > 0 ? ww / pw : 1.0;
  y = ph > 0 && wh > 0 ? wh / ph : 1.0;
}

}  // namespace platform::window
