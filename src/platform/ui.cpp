/*
 * Places widgets on the screen, finds the button under a press and runs the calls that button
 * holds. Anchors and offsets become pixels by climbing the parents up to a canvas, and hit testing
 * uses those same rectangles. At the start of a frame the press service takes the topmost button
 * under the pointer and presses it; each of its calls then finds its component and operation by
 * name. The registration at the end supplies those names, along with checks that report bad values
 * and calls.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "platform/builtin_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/rendering.h"

namespace platform {

Value ValueTraits<nlohmann::json>::toValue(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value::boolean(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value::integer(j.get<long long>());
    case nlohmann::json::value_t::number_unsigned: return Value::integer(static_cast<long long>(j.get<unsigned long long>()));
    case nlohmann::json::value_t::number_float: return Value::real64(j.get<double>());
    case nlohmann::json::value_t::string: return Value::string(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      std::vector<Value> items;
      for (const auto& e : j) items.push_back(toValue(e));
      return Value::list(std::move(items));
    }
    // An object is handed on as its JSON text, while a list is converted item by item; null falls
    // to the default and becomes an empty Value.
    case nlohmann::json::value_t::object: return Value::string(j.dump());
    default: return Value();
  }
}

// ---------------------------------------------------------------- layout

float Canvas::scaleFor(float screenWidth, float screenHeight) const {
  float refShort = std::min(referenceWidth, referenceHeight);
  // A zero or negative reference gives 1 instead of a division by zero; the negated test also
  // catches a NaN in refShort.
  if (!(refShort > 0.0f)) return 1.0f;
  return std::max(0.0f, std::min(screenWidth, screenHeight)) / refShort;
}

namespace {

Rect fullScreen(float w, float h) { return {0, 0, std::max(0.0f, w), std::max(0.0f, h)}; }

// The rectangle a widget's anchors are fractions of.
Rect parentRect(const GameObject& go, float w, float h) {
  if (go.getComponent<Canvas>()) return fullScreen(w, h);
  // Ancestors with neither component are passed over. The first UIRect found resolves itself
  // through screenRect, which comes back here for its own parent, so the recursion climbs until a
  // canvas or the root.
  for (const Transform* t = go.transform().parent(); t; t = t->parent()) {
    const GameObject& p = t->gameObject();
    if (p.getComponent<Canvas>()) return fullScreen(w, h);
    if (const UIRect* r = p.getComponent<UIRect>()) return r->screenRect(w, h);
  }
  return fullScreen(w, h);
}

}  // namespace

Rect UIRect::screenRect(float screenWidth, float screenHeight) const {
  // On the canvas's own object the anchors and offsets are ignored: it fills the screen.
  if (gameObject().getComponent<Canvas>()) return fullScreen(screenWidth, screenHeight);
  Rect p = parentRect(gameObject(), screenWidth, screenHeight);
  const Canvas* canvas = gameObject().getComponentInParent<Canvas>();
  // Only the offsets are scaled, since the parent rectangle is already in screen pixels. With the
  // default fields on a 540 by 960 screen, s is 0.5, x0 is 270 - 25 = 245 and x1 is 295.
  float s = canvas ? canvas->scaleFor(screenWidth, screenHeight) : 1.0f;
  float x0 = p.x + anchorMin.x * p.width + offsetMin.x * s;
  float y0 = p.y + anchorMin.y * p.height + offsetMin.y * s;
  float x1 = p.x + anchorMax.x * p.width + offsetMax.x * s;
  float y1 = p.y + anchorMax.y * p.height + offsetMax.y * s;
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// ---------------------------------------------------------------- buttons

void UIButton::press() {
  if (!isActiveAndEnabled() || !interactable) return;
  // Counted before the calls run, so a press whose calls are all skipped still counts.
  ++presses_;
  // A call may change this button or destroy its object; work from a copy and re-check.
  const std::vector<ButtonCall> calls = onClick;
  Ref<GameObject> holder = &gameObject();
  // Taken now because a message may be needed after a call has destroyed the button's object.
  const std::string name = gameObject().path();
  for (const ButtonCall& call : calls) {
    auto skip = [&](const std::string& why) {
      std::fprintf(stderr, "phalanx: button '%s': %s.%s skipped: %s\n", name.c_str(), call.component.c_str(),
                   call.method.c_str(), why.c_str());
    };
    GameObject* target = call.target.get();
    if (!target) { skip("its target is gone"); continue; }
    Component* component = nullptr;
    // The first component whose type name matches gets the call, should the target carry several.
    for (Component* c : target->getComponents<Component>())
      if (c->typeInfo().name == call.component) {
        component = c;
        break;
      }
    if (!component) { skip("'" + target->path() + "' has no such component"); continue; }
    const OpInfo* op = component->typeInfo().op(call.method);
    if (!op) { skip("no such operation"); continue; }
    ValueContext ctx;
    ctx.engine = &Engine::current();
    ctx.holder = holder.get();
    // Arguments that do not fit end this call alone and the loop goes on; other exception types
    // pass through to the caller of press.
    try {
      op->call(*component, call.args, ctx);
    } catch (const ValueError& e) {
      skip(e.what());
    }
  }
}

std::vector<ShownButton> shownButtons(float screenWidth, float screenHeight) {
  std::vector<ShownButton> shown;
  if (!Engine::hasCurrent()) return shown;
  struct Candidate {
    int sortOrder, canvasOrder, order;
    UIButton* button;
    const UIRect* rect;
  };
  std::vector<Candidate> candidates;
  std::vector<std::pair<const Canvas*, int>> canvasOrder;
  int order = 0;
  Engine::current().visitScene([&](GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    // Counts active objects from 1 in visiting order, one number per object, shared by canvases
    // and buttons.
    ++order;
    if (const Canvas* c = go.getComponent<Canvas>()) canvasOrder.emplace_back(c, order);
    UIButton* b = go.getComponent<UIButton>();
    const UIRect* r = go.getComponent<UIRect>();
    const Canvas* canvas = go.getComponentInParent<Canvas>();
    // A disabled canvas takes its buttons out of reach too.
    if (!b || !r || !canvas || !b->enabled() || !b->interactable || !canvas->enabled()) return true;
    // Relies on the walk meeting a canvas no later than its widgets; one not yet met would leave
    // 0, below every recorded canvas.
    int at = 0;
    for (const auto& [known, index] : canvasOrder)
      if (known == canvas) at = index;
    candidates.push_back({canvas->sortOrder, at, order, b, r});
    return true;
  });
  // Compares with > to put the topmost first: sortOrder 1 comes before 0, and within one canvas
  // order 7 before 5. Order numbers are unique, so no two candidates tie and the unstable sort has
  // a single result.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.sortOrder, a.canvasOrder, a.order) > std::tie(b.sortOrder, b.canvasOrder, b.order);
  });
  shown.reserve(candidates.size());
  for (const Candidate& c : candidates) shown.push_back({c.button, c.rect->screenRect(screenWidth, screenHeight)});
  return shown;
}

// The list is topmost first, so the first hit is the answer. Edges count as inside, so on a border
// shared by two buttons the upper one wins.
UIButton* hitTestButton(float px, float py, float screenWidth, float screenHeight) {
  for (const ShownButton& b : shownButtons(screenWidth, screenHeight))
    if (b.rect.contains(px, py)) return b.button;
  return nullptr;
}

// Leaves `out` untouched when it returns false. True does not mean pressable or within the
// screen's bounds: neither the enabled state nor the position is tested.
bool widgetOnScreen(const GameObject& widget, Rect& out) {
  const UIRect* r = widget.getComponent<UIRect>();
  if (!r || !widget.activeInHierarchy()) return false;
  const ScreenSize& screen = Engine::current().screen();
  out = r->screenRect(screen.width, screen.height);
  return true;
}

// The result is not needed; asking is what brings the service into being.
void UIButton::onCreate() { Engine::current().service<ButtonPresses>(); }

// Asking for the input first places it before this service, so its frame is read when presses
// are looked at.
ButtonPresses::ButtonPresses(Engine& engine) : engine_(engine) { engine.service<Input>(); }

void ButtonPresses::beginFrame() {
  // Cleared first, so a frame without a hit reports no button on each early return.
  last_ = nullptr;
  Input& input = engine_.service<Input>();
  if (!input.primaryButtonDown()) return;
  UIButton* hit = hitTestButton(input.pointerX(), input.pointerY(), engine_.screen().width, engine_.screen().height);
  if (!hit) return;
  // Recorded, and the pointer claimed, before the press, so the calls it runs already see both.
  last_ = hit;
  input.claimPointer();
  hit->press();
}

// ---------------------------------------------------------------- registration

namespace {

// Names in a button call that the loader can check before anything runs: the component type,
// its operation and the number of arguments. Whether the target carries that component is
// known only once the whole scene is built, so a press skips such a call instead.
void checkCalls(const UIButton& b, Problems& p) {
  for (size_t i = 0; i < b.onClick.size(); ++i) {
    const ButtonCall& call = b.onClick[i];
    std::string where = "onClick[" + std::to_string(i) + "]";
    if (!call.target) p.add(where + ".target", "must name an object");
    const TypeInfo* type = registry().find(call.component);
    // An unknown type or operation ends the checks of this call, since each later check needs the
    // one before; a missing target is reported as well.
    if (!type) {
      p.add(where + ".component", "unknown component type \"" + call.component + "\"");
      continue;
    }
    const OpInfo* op = type->op(call.method);
    if (!op) {
      p.add(where + ".method", call.component + " has no operation \"" + call.method + "\"");
      continue;
    }
    // An operation of arity 2 given [5] is reported as taking 2 argument(s), given 1.
    if (!call.args.is_array()) p.add(where + ".args", "must be a list");
    else if (call.args.size() != op->arity)
      p.add(where + ".args", call.component + "." + call.method + " takes " + std::to_string(op->arity) +
                                 " argument(s), given " + std::to_string(call.args.size()));
  }
}

}  // namespace

void detail::registerUiTypes() {
  // Makes repeated calls harmless: the types are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  registry()
      .add<Canvas>("Canvas")
      .field("referenceWidth", &Canvas::referenceWidth)
      .field("referenceHeight", &Canvas::referenceHeight)
      .field("sortOrder", &Canvas::sortOrder)
      .check([](const Canvas& c, Problems& p) {
        // The negated test rejects NaN as well as zero. scaleFor keeps its own guard, as these
        // public fields can change after the check.
        if (!(c.referenceWidth > 0.0f)) p.add("referenceWidth", "must be greater than 0");
        if (!(c.referenceHeight > 0.0f)) p.add("referenceHeight", "must be greater than 0");
      });
  registry()
      .add<UIRect>("UIRect")
      .field("anchorMin", &UIRect::anchorMin)
      .field("anchorMax", &UIRect::anchorMax)
      .field("offsetMin", &UIRect::offsetMin)
      .field("offsetMax", &UIRect::offsetMax);
  registry()
      .add<UIText>("UIText")
      .field("text", &UIText::text)
      .field("fontSize", &UIText::fontSize)
      .field("color", &UIText::color)
      .check([](const UIText& t, Problems& p) {
        if (!(t.fontSize > 0.0f)) p.add("fontSize", "must be greater than 0");
      });
  registry().add<UIImage>("UIImage").field("sprite", &UIImage::sprite).field("color", &UIImage::color);
  // With press registered as an operation, a button call can name UIButton and press to set off
  // another button.
  registry()
      .add<UIButton>("UIButton")
      .field("onClick", &UIButton::onClick)
      .field("interactable", &UIButton::interactable)
      .op("press", &UIButton::press)
      .check(checkCalls);
}

}  // namespace platform
