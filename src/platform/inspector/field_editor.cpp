/*
 * Shows the live state of an object or component as ImGui widgets and writes back what the user
 * changes. Each row reads the value anew, lets a widget edit a local copy and reports whether it
 * changed. Component rows pass the change as JSON to the field's own setter, which can refuse it
 * by throwing ValueError.
 */
#include "platform/inspector/field_editor.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/registry.h"

namespace platform::inspector {

namespace {

using nlohmann::json;

// A vector widget; true with `out` set when it was changed.
bool vectorRow(const char* label, const Vector3& v, Vector3& out, bool editable) {
  float xyz[3] = {v.x, v.y, v.z};
  ImGui::BeginDisabled(!editable);
  const bool changed = ImGui::DragFloat3(label, xyz, 0.05f);
  ImGui::EndDisabled();
  // Filled on each call, changed or not, so callers must go by the return value.
  out = {xyz[0], xyz[1], xyz[2]};
  return changed && editable;
}

// The widget for one value; true with the JSON to write when it was changed.
bool valueRow(const FieldInfo& f, const Value& v, json& written) {
  const char* label = f.name.c_str();
  const bool editable = !f.readOnly;
  bool changed = false;
  ImGui::BeginDisabled(!editable);
  switch (v.kind()) {
    case Value::Kind::Bool: {
      bool b = v.asBool();
      changed = ImGui::Checkbox(label, &b);
      written = b;
      break;
    }
    case Value::Kind::Int: {
      // The widget holds an int, so 5000000000 shows as 2147483647; the field itself keeps its
      // value unless the user drags.
      int i = static_cast<int>(std::clamp<long long>(v.asInt(), INT_MIN, INT_MAX));
      changed = ImGui::DragInt(label, &i, 0.2f);
      written = i;
      break;
    }
    case Value::Kind::Float:
    case Value::Kind::Double: {
      float x = static_cast<float>(v.asNumber());
      changed = ImGui::DragFloat(label, &x, 0.05f);
      written = x;
      break;
    }
    case Value::Kind::Enum: {
      if (f.enumNames.empty()) {
        ImGui::Text("%s: %s", label, v.toText().c_str());
        break;
      }
      int index = static_cast<int>(v.asInt());
      // A value with no name, such as 5 among three names, shows as its text, and no entry in the
      // list is marked.
      const std::string current = index >= 0 && static_cast<size_t>(index) < f.enumNames.size() ? f.enumNames[static_cast<size_t>(index)] : v.toText();
      if (ImGui::BeginCombo(label, current.c_str())) {
        for (size_t n = 0; n < f.enumNames.size(); ++n)
          if (ImGui::Selectable(f.enumNames[n].c_str(), static_cast<int>(n) == index)) {
            written = f.enumNames[n];
            changed = true;
          }
        ImGui::EndCombo();
      }
      break;
    }
    case Value::Kind::Vec3: {
      Vector3 out;
      // vectorRow() opens a disabled scope of its own, so the outer one is closed around it. It
      // must be reopened, because the EndDisabled() after the switch closes it again.
      ImGui::EndDisabled();
      changed = vectorRow(label, v.asVec3(), out, editable);
      ImGui::BeginDisabled(!editable);
      written = json::array({out.x, out.y, out.z});
      break;
    }
    default: {
      // References, lists, text: shown as the scenario runner prints them, cut to a line or two.
      std::string text = v.toText();
      // 157 characters and three dots make exactly 160.
      if (text.size() > 160) text = text.substr(0, 157) + "...";
      ImGui::TextWrapped("%s: %s", label, text.c_str());
      break;
    }
  }
  ImGui::EndDisabled();
  return changed && editable;
}

}  // namespace

void editObject(Engine& engine, GameObject& object, std::string& error) {
  bool active = object.activeSelf();
  if (ImGui::Checkbox("active", &active)) object.setActive(active);
  Transform& t = object.transform();
  Vector3 v;
  if (vectorRow("local position", t.localPosition(), v, true)) t.setLocalPosition(v);
  if (vectorRow("local angles", t.localEulerAngles(), v, true)) t.setLocalEulerAngles(v);
  if (vectorRow("local scale", t.localScale(), v, true)) t.setLocalScale(v);
  (void)engine;
  (void)error;
}

void editComponent(Engine& engine, Component& component, std::string& error) {
  bool enabled = component.enabled();
  if (ImGui::Checkbox("enabled", &enabled)) component.setEnabled(enabled);
  for (const FieldInfo& f : component.typeInfo().fields) {
    // Without this scope a field named "enabled" would share its widget id with the checkbox
    // above.
    ImGui::PushID(f.name.c_str());
    json written;
    if (valueRow(f, f.get(component), written)) {
      ValueContext ctx;
      ctx.engine = &engine;
      ctx.holder = &component.gameObject();
      // Catching here lets PopID() run after a refusal and keeps ImGui's id stack balanced. The
      // message stays until a later edit is accepted, whichever field that is. The log reads the
      // field back, so it shows what is stored, not what was asked for.
      try {
        f.set(component, written, ctx);
        error.clear();
        std::fprintf(stderr, "phalanx inspector: %s %s.%s = %s\n", component.gameObject().path().c_str(),
                     component.typeInfo().name.c_str(), f.name.c_str(), f.get(component).toText().c_str());
      } catch (const ValueError& e) {
        error = component.typeInfo().name + "." + f.name + ": " + e.what();
      }
    }
    ImGui::PopID();
  }
}

}  // namespace platform::inspector
