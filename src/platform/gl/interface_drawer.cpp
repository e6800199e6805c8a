// The screen interface: canvases in sort order, each walked depth first (a nested canvas draws
// in its own turn), images, texts, buttons that light up under the pointer and darken while
// pressed, and the floating joystick where the finger went down.
#include <algorithm>

#include <cmath>

#include "platform/effects.h"
#include "platform/gl/scene_drawer.h"
#include "platform/gl/sort_keeping_ties.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace platform::gl {

namespace {

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is left alone and each channel stops at 1, since a hovered button brightens by 1.12.
Color shade(const Color& c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// A coin: a rim, its face, a raised ring and a glint.
void coinIcon(OverlayWriter& w, const Rect& r, float k) {
  const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f, radius = std::min(r.width, r.height) * 0.5f;
  // The discs rely on being painted in this order, each over the last. The rim sits 0.06 of the
  // radius lower than the face: for a radius of 50 both tops end 47 above the centre, while 6 of
  // the rim show at the bottom, which reads as thickness.
  w.disc(cx, cy - radius * 0.06f, radius, shade({0.62f, 0.42f, 0.05f, 1}, k), 28);
  w.disc(cx, cy, radius * 0.94f, shade({0.86f, 0.62f, 0.10f, 1}, k), 28);
  w.disc(cx, cy, radius * 0.8f, shade({1.0f, 0.82f, 0.22f, 1}, k), 28);
  w.disc(cx, cy, radius * 0.62f, shade({0.93f, 0.70f, 0.14f, 1}, k), 28);
  w.disc(cx, cy, radius * 0.55f, shade({1.0f, 0.85f, 0.3f, 1}, k), 28);
  w.disc(cx - radius * 0.35f, cy + radius * 0.35f, radius * 0.12f, shade({1, 0.98f, 0.85f, 1}, k), 10);
}

// A speaker, with sound waves while the game plays sound and a red cross while it is muted.
void speakerIcon(OverlayWriter& w, const Rect& r, bool muted, float k) {
  w.roundedRect(r.x, r.y, r.width, r.height, std::min(r.width, r.height) * 0.22f, shade({0.08f, 0.1f, 0.16f, 0.55f}, k));
  const float s = std::min(r.width, r.height), x = r.x + (r.width - s) * 0.5f, y = r.y + (r.height - s) * 0.5f;
  // Maps a unit square, y up, onto the largest square centred in the rectangle, so the icon keeps
  // its proportions in a wide button.
  auto p = [&](float u, float v) { return Vector3{x + u * s, y + v * s, 0}; };
  const Color white = shade({1, 1, 1, 1}, k);
  w.quad(p(0.2f, 0.4f), {0.14f * s, 0, 0}, {0, 0.2f * s, 0}, white);
  const Vector3 a = p(0.34f, 0.4f), b = p(0.52f, 0.22f), c = p(0.52f, 0.78f), d = p(0.34f, 0.6f);
  w.triangle(a, b, c, white);
  w.triangle(a, c, d, white);
  if (muted) {
    const Color red{0.95f, 0.3f, 0.28f, 1};
    const float t = 0.05f * s;
    for (float sign : {-1.0f, 1.0f}) {
      const Vector3 from = p(0.6f, sign > 0 ? 0.36f : 0.64f), to = p(0.84f, sign > 0 ? 0.64f : 0.36f);
      // Turning the stroke's direction a quarter turn gives its thickness; starting half of that
      // back centres the stroke on the line between the two points.
      const Vector3 along = to - from, across = Vector3{-along.y, along.x, 0}.normalized() * t;
      w.quad(from - across * 0.5f, along, across, red);
    }
    return;
  }
  // Two bands open to the right, from 0.16 to 0.215 and from 0.29 to 0.345 of the icon's size.
  // Each spans -0.8 to 0.8 radians in eight steps of 0.2, two triangles a step.
  for (int ring = 0; ring < 2; ++ring) {
    const float inner = (0.16f + 0.13f * static_cast<float>(ring)) * s, outer = inner + 0.055f * s;
    constexpr int kSteps = 8;
    for (int i = 0; i < kSteps; ++i) {
      const float a0 = -0.8f + 1.6f * static_cast<float>(i) / kSteps, a1 = -0.8f + 1.6f * static_cast<float>(i + 1) / kSteps;
      const Vector3 o = p(0.5f, 0.5f);
      const Vector3 i0 = o + Vector3{std::cos(a0) * inner, std::sin(a0) * inner, 0};
      const Vector3 i1 = o + Vector3{std::cos(a1) * inner, std::sin(a1) * inner, 0};
      const Vector3 o0 = o + Vector3{std::cos(a0) * outer, std::sin(a0) * outer, 0};
      const Vector3 o1 = o + Vector3{std::cos(a1) * outer, std::sin(a1) * outer, 0};
      w.triangle(i0, o0, o1, white);
      w.triangle(i0, o1, i1, white);
    }
  }
}

// Lives for the walk of one canvas. The covered list and the modal flag are references to the
// drawer's own, so they gather over all canvases of the frame and are only added to here.
struct CanvasWalk {
  OverlayWriter& writer;
  const Input& input;
  float width, height, scale;
  bool muted;
  std::vector<Rect>& covered;  // what the interface draws over, for the world's labels to avoid
  bool& modal;                 // an image covering most of the screen: a panel the labels hide under

  void element(GameObject& go) {
    UIRect* rect = go.getComponent<UIRect>();
    // Without a UIRect nothing is drawn for this object, but walk still visits its children.
    if (!rect) return;
    Rect r = rect->screenRect(width, height);
    UIButton* button = go.getComponent<UIButton>();
    float k = 1;
    // The hit test uses the full rectangle, before the sinking below, so a pointer on the edge
    // does not flicker in and out as the button shrinks.
    if (button && button->isActiveAndEnabled() && button->interactable && r.contains(input.pointerX(), input.pointerY())) {
      k = input.primaryButtonHeld() ? 0.75f : 1.12f;
      if (input.primaryButtonHeld()) {  // a pressed button sinks a little
        // The inset is taken from every side, so the centre stays put: a 100 by 50 button becomes
        // 96 by 46, moved in by 2.
        const float inset = std::min(r.width, r.height) * 0.04f;
        r = {r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset};
      }
    }
    if (UIImage* image = go.getComponent<UIImage>(); image && image->isActiveAndEnabled()) {
      const Color c = image->sprite ? times(image->color, image->sprite->color) : image->color;
      // Sprites named for a coin or the sound are drawn as those shapes; the rest as their colour.
      const std::string& name = image->sprite ? image->sprite->name : std::string();
      // The coin test wins if a name holds both words. The icons bring their own colours, so the
      // tint only shows on plain rectangles.
      if (name.find("coin") != std::string::npos) coinIcon(writer, r, k);
      else if (name.find("sound") != std::string::npos) speakerIcon(writer, r, muted, k);
      else writer.rect(r.x, r.y, r.width, r.height, shade(c, k));
      if (c.a > 0.05f) covered.push_back(r);
      // Half the screen's area is the limit: at 1280 by 720 that is 460800 pixels, so an 800 by
      // 600 panel of alpha 0.3 counts and a 640 by 600 one does not.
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
    // The root flag exempts the canvas being walked; without this stop a nested canvas would be
    // drawn here and again from the sorted list.
    if (!root && go.getComponent<Canvas>()) return;
    // A parent goes into the vertex list before its children, so they land on top of it.
    element(go);
    for (Transform* child : go.transform().children()) walk(child->gameObject(), false);
  }
};

}  // namespace

void SceneDrawer::screenInterface(Engine& engine, float width, float height) {
  // The three results are reset together once a frame, before any canvas adds to them.
  interface_.clear();
  interfaceRects_.clear();
  modalInterface_ = false;
  OverlayWriter writer(interface_, font_);
  const Input& input = engine.service<Input>();
  sortKeepingTies(canvases_, [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (Canvas* canvas : canvases_) {
    if (!canvas->isActiveAndEnabled()) continue;
    CanvasWalk walk{writer, input, width, height, canvas->scaleFor(width, height),
                    engine.service<SoundSettings>().muted, interfaceRects_, modalInterface_};
    walk.walk(canvas->gameObject(), true);
  }
  // Sticks come after the canvases and so lie over them; they add nothing to the covered
  // rectangles. The knob's centre moves by the stick's value times the range: 0.5 with a range of
  // 80 puts it 40 to the right.
  for (Joystick* stick : joysticks_) {
    if (!stick->isActiveAndEnabled() || !stick->touched()) continue;
    const float range = stick->handleRange;
    writer.disc(stick->originX(), stick->originY(), range * 1.15f, {0.1f, 0.1f, 0.15f, 0.35f}, 32);
    writer.disc(stick->originX(), stick->originY(), range * 1.0f, {1, 1, 1, 0.18f}, 32);
    writer.disc(stick->originX() + stick->horizontal() * range, stick->originY() + stick->vertical() * range,
                range * 0.42f, {1, 1, 1, 0.85f}, 24);
  }
}

}  // namespace platform::gl
