// The screen interface: canvases in sort order, each walked depth first (a nested canvas draws
// in its own turn), images, texts, buttons that light up under the pointer and darken while
// pressed, and the floating joystick where the finger went down.
#include <algorithm>

#include "platform/gl/scene_drawer.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace platform::gl {

namespace {

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color shade(const Color& c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

struct CanvasWalk {
  OverlayWriter& writer;
  const Input& input;
  float width, height, scale;
  std::vector<Rect>& covered;  // what the interface draws over, for the world's labels to avoid
  bool& modal;                 // an image covering most of the screen: a panel the labels hide under

  void element(GameObject& go) {
    UIRect* rect = go.getComponent<UIRect>();
    if (!rect) return;
    Rect r = rect->screenRect(width, height);
    UIButton* button = go.getComponent<UIButton>();
    float k = 1;
    if (button && button->isActiveAndEnabled() && button->interactable && r.contains(input.pointerX(), input.pointerY())) {
      k = input.primaryButtonHeld() ? 0.75f : 1.12f;
      if (input.primaryButtonHeld()) {  // a pressed button sinks a little
        const float inset = std::min(r.width, r.height) * 0.04f;
        r = {r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset};
      }
    }
    if (UIImage* image = go.getComponent<UIImage>(); image && image->isActiveAndEnabled()) {
      const Color c = image->sprite ? times(image->color, image->sprite->color) : image->color;
      writer.rect(r.x, r.y, r.width, r.height, shade(c, k));
      if (c.a > 0.05f) covered.push_back(r);
      if (c.a >= 0.3f && r.width * r.height >= 0.5f * width * height) modal = true;
    }
    if (UIText* text = go.getComponent<UIText>(); text && text->isActiveAndEnabled() && !text->text.empty()) {
      const float h = text->fontSize * scale, w = h * writer.textWidth(text->text);
      covered.push_back({r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h});
      writer.text(text->text, {r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0}, {1, 0, 0}, {0, 1, 0},
                  text->fontSize * scale, text->color);
    }
  }

  void walk(GameObject& go, bool root) {
    if (!go.activeInHierarchy()) return;
    if (!root && go.getComponent<Canvas>()) return;
    element(go);
    for (Transform* child : go.transform().children()) walk(child->gameObject(), false);
  }
};

}  // namespace

void SceneDrawer::screenInterface(Engine& engine, float width, float height) {
  interface_.clear();
  interfaceRects_.clear();
  modalInterface_ = false;
  OverlayWriter writer(interface_, font_);
  const Input& input = engine.service<Input>();
  std::vector<Canvas*> canvases = engine.findObjectsOfType<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (Canvas* canvas : canvases) {
    if (!canvas->isActiveAndEnabled()) continue;
    CanvasWalk walk{writer, input, width, height, canvas->scaleFor(width, height), interfaceRects_, modalInterface_};
    walk.walk(canvas->gameObject(), true);
  }
  for (Joystick* stick : engine.findObjectsOfType<Joystick>()) {
    if (!stick->isActiveAndEnabled() || !stick->touched()) continue;
    const float range = stick->handleRange;
    writer.disc(stick->originX(), stick->originY(), range * 1.15f, {0.1f, 0.1f, 0.15f, 0.35f}, 32);
    writer.disc(stick->originX(), stick->originY(), range * 1.0f, {1, 1, 1, 0.18f}, 32);
    writer.disc(stick->originX() + stick->horizontal() * range, stick->originY() + stick->vertical() * range,
                range * 0.42f, {1, 1, 1, 0.85f}, 24);
  }
}

}  // namespace platform::gl
