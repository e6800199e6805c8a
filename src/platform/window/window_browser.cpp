// The browser's side of the window: the canvas follows the page's size and pixel ratio, and the
// page's touch and mouse events drive the one pointer. Built only for the browser.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/window/window.h"

namespace platform::window {

namespace {

constexpr const char* kCanvas = "#canvas";
// Phones report ratios of 3 and more; past 2 the extra pixels cost fill rate that a software or
// phone GPU does not have, for detail nobody sees at this size.
constexpr double kMaxPixelRatio = 2.0;

const EmscriptenTouchPoint* findTouch(const EmscriptenTouchEvent& e, long id, bool changedOnly) {
  for (int i = 0; i < e.numTouches; ++i)
    if (e.touches[i].identifier == id && (!changedOnly || e.touches[i].isChanged)) return &e.touches[i];
  return nullptr;
}

}  // namespace

void Window::canvasSize(double& cssWidth, double& cssHeight) const {
  if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS)
    cssWidth = cssHeight = 0;
}

bool Window::fittedCanvasSize(int& width, int& height) const {
  double cssWidth = 0, cssHeight = 0;
  canvasSize(cssWidth, cssHeight);
  if (cssWidth < 1 || cssHeight < 1) return false;
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
  width = static_cast<int>(std::lround(cssWidth * ratio));
  height = static_cast<int>(std::lround(cssHeight * ratio));
  return true;
}

void Window::fitCanvas() {
  int w = 0, h = 0;
  if (!fittedCanvasSize(w, h)) return;  // not laid out yet: keep the last size
  // The drawing buffer is sized here, not through glfwSetWindowSize: asked for exactly the
  // screen's size, the browser's GLFW requests full screen instead (refused without a gesture),
  // and the game kept drawing into its first size, a box in the canvas's lower left. The on-page
  // size stays the style sheet's.
  int fw = 0, fh = 0;
  emscripten_get_canvas_element_size(kCanvas, &fw, &fh);
  if (w != fw || h != fh) emscripten_set_canvas_element_size(kCanvas, w, h);
}

int Window::pixelWidth() const {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  return w;
}
int Window::pixelHeight() const {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  return h;
}

void Window::pointerPosition(double& wx, double& wy) const {
  wx = pointerX_;
  wy = pointerY_;
}

void Window::listenToCanvas() {
  // Touches: the first finger down is the pointer until it lifts; others are ignored. Handled
  // events are not passed on, so the page neither scrolls, zooms nor makes mouse events of them.
  auto touchStart = [](int, const EmscriptenTouchEvent* e, void* user) -> EM_BOOL {
    auto* self = static_cast<Window*>(user);
    for (int i = 0; i < e->numTouches && self->finger_ < 0; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      self->finger_ = t.identifier;
      self->pointerX_ = static_cast<double>(t.targetX);
      self->pointerY_ = static_cast<double>(t.targetY);
      self->pointerButton(true, self->pointerX_, self->pointerY_);
    }
    return EM_TRUE;
  };
  auto touchMove = [](int, const EmscriptenTouchEvent* e, void* user) -> EM_BOOL {
    auto* self = static_cast<Window*>(user);
    if (const EmscriptenTouchPoint* t = findTouch(*e, self->finger_, true)) {
      self->pointerX_ = static_cast<double>(t->targetX);
      self->pointerY_ = static_cast<double>(t->targetY);
    }
    return EM_TRUE;
  };
  auto touchEnd = [](int, const EmscriptenTouchEvent* e, void* user) -> EM_BOOL {
    auto* self = static_cast<Window*>(user);
    if (const EmscriptenTouchPoint* t = findTouch(*e, self->finger_, true)) {
      self->pointerX_ = static_cast<double>(t->targetX);
      self->pointerY_ = static_cast<double>(t->targetY);
      self->finger_ = -1;
      self->pointerButton(false, self->pointerX_, self->pointerY_);
    }
    return EM_TRUE;
  };
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, touchStart);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, touchMove);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, touchEnd);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, touchEnd);

  // A mouse, for browsers on desktops; the left button is the finger.
  auto mouse = [](int type, const EmscriptenMouseEvent* e, void* user) -> EM_BOOL {
    auto* self = static_cast<Window*>(user);
    if (self->finger_ >= 0) return EM_FALSE;  // a finger is down: it is the pointer
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
      if (e->button == 0 && self->mouseDown_) self->pointerButton(false, self->pointerX_, self->pointerY_);
      return EM_FALSE;
    }
    self->pointerX_ = static_cast<double>(e->targetX);
    self->pointerY_ = static_cast<double>(e->targetY);
    if (e->button == 0 && type == EMSCRIPTEN_EVENT_MOUSEDOWN)
      self->pointerButton(true, self->pointerX_, self->pointerY_);
    return EM_TRUE;
  };
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, mouse);
  emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, mouse);
  // Released outside the canvas still lifts the finger.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, mouse);
}

}  // namespace platform::window
#endif
