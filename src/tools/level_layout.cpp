/*
 * Walks the loaded scene once and gathers flat marks for the track, gates, traps, enemy armies and
 * finale, recognising the pieces by the type names of their components. After the walk the marks
 * are put in order along z, the earliest finale piece is kept and the bounds are computed.
 * sectionAt() works on the finished layout alone and needs no engine.
 */
#include "tools/level_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "feature_gate/player_army.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace tools {

namespace {

// Component type names the layout knows, and how a trap is called in the legend.
const std::pair<const char*, const char*> kTraps[] = {
    {"StalactiteTrap", "stalactites"}, {"ArrowWallTrap", "arrow wall"}, {"SwingingAxe", "swinging axe"},
    {"Fan", "fan"},                    {"PalisadeWallController", "palisade"}};
const char* const kFinales[] = {"EndLevel", "GoToAriete", "WallEndLevel", "TowerClimbEnd", "TowerTopEnd", "NextLevel"};

bool has(const platform::GameObject& go, const char* type) {
  for (const auto& c : go.components())
    if (c->typeInfo().name == type) return true;
  return false;
}

const platform::Component* component(const platform::GameObject& go, const char* type) {
  for (const auto& c : go.components())
    if (c->typeInfo().name == type) return c.get();
  return nullptr;
}

// A gate's label as the player reads it: the text its `_text` field points at.
std::string gateLabel(const platform::Component& gate) {
  // Comes out empty when the field is absent or does not hold a UIText; the gate itself is still
  // listed.
  const platform::FieldInfo* f = gate.typeInfo().field("_text");
  if (!f) return "";
  const platform::Value v = f->get(gate);
  if (auto* text = dynamic_cast<platform::UIText*>(v.asObject())) return text->text;
  return "";
}

std::string formatZ(float z) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(z));
  return buf;
}

}  // namespace

LevelLayout readLevelLayout(platform::Engine& engine) {
  LevelLayout out;
  std::map<long, GatePair> pairs;  // by z rounded to a unit
  std::vector<LayoutMark> finales;
  engine.visitScene([&](platform::GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    const platform::Vector3 p = go.transform().position();
    // The track: box colliders of the objects whose child shows the track model.
    for (const auto& c : go.components()) {
      if (c->typeInfo().name != "MeshRenderer") continue;
      const platform::FieldInfo* mesh = c->typeInfo().field("mesh");
      // The text form of a string carries its quotes, so they are part of the comparison.
      if (!mesh || mesh->get(*c).toText() != "\"track\"") continue;
      // The mesh may sit below the object with the collider, so the search climbs from the mesh's
      // own object to the first one that has a collider.
      platform::Transform* holder = &go.transform();
      while (holder && !holder->gameObject().getComponent<platform::Collider>()) holder = holder->parent();
      if (!holder) continue;
      const auto* box = holder->gameObject().getComponent<platform::Collider>();
      const platform::Vector3 s = holder->lossyScale();
      // The collider's centre and size are local, so they are scaled to world units; height is
      // dropped and rotation is not applied. A holder at x = 3 with scale 2, centre 1 and size 4
      // gives a middle of 5 and a half width of 4, thus 1 to 9. A mirrored (negative) scale still
      // yields positive halves through fabs.
      const platform::Vector3 centre = holder->position() + platform::Vector3(box->center.x * s.x, 0, box->center.z * s.z);
      const float hx = std::fabs(box->size.x * s.x) / 2, hz = std::fabs(box->size.z * s.z) / 2;
      out.track.push_back({centre.x - hx, centre.x + hx, centre.z - hz, centre.z + hz});
    }
    for (const char* type : {"Gate", "OldGate"})
      if (const platform::Component* gate = component(go, type)) {
        // Gates at z 94.8 and 95.2 both round to 95 and share an entry. The map also hands the
        // pairs back in order of z.
        GatePair& pair = pairs[std::lround(p.z)];
        pair.z = p.z;
        const platform::Transform* parent = go.transform().parent();
        pair.name = parent ? parent->gameObject().name() : go.name();
        pair.gates.push_back({p.x, p.z, gateLabel(*gate)});
      }
    for (const auto& [type, kind] : kTraps)
      if (has(go, type)) out.traps.push_back({p.x, p.z, kind});
    if (const platform::Component* army = component(go, "CrowdPositioner"); army && !feature_gate::isPlayerArmy(go)) {
      const platform::FieldInfo* count = army->typeInfo().field("currentActiveChildren");
      // Without the count field the army is labelled with its object's name.
      out.enemies.push_back({p.x, p.z, count ? count->get(*army).toText() : go.name()});
    }
    for (const char* type : kFinales)
      if (has(go, type)) {
        // A tower's climb begins at its door, well before its top.
        const platform::Transform* parent = go.transform().parent();
        // The door stands in for the top only if the parent has a child of that name; otherwise
        // the object's own position counts.
        const platform::Transform* door = std::string(type) == "TowerTopEnd" && parent ? parent->findChild("Door") : nullptr;
        if (door) finales.push_back({door->position().x, door->position().z, parent->gameObject().name()});
        else finales.push_back({p.x, p.z, go.name()});
      }
    return true;
  });
  for (auto& [z, pair] : pairs) {
    // Ordered by x, so the result does not depend on the order of the walk.
    std::sort(pair.gates.begin(), pair.gates.end(), [](const LayoutMark& a, const LayoutMark& b) { return a.x < b.x; });
    out.gatePairs.push_back(pair);
  }
  auto byZ = [](const LayoutMark& a, const LayoutMark& b) { return a.z < b.z; };
  std::sort(out.traps.begin(), out.traps.end(), byZ);
  std::sort(out.enemies.begin(), out.enemies.end(), byZ);
  if (!finales.empty()) out.finale = *std::min_element(finales.begin(), finales.end(), byZ);

  // The first call sets the bounds outright; otherwise the initial zeros would count as a point of
  // the level.
  bool first = true;
  auto extend = [&](float x0, float x1, float z0, float z1) {
    out.minX = first ? x0 : std::min(out.minX, x0);
    out.maxX = first ? x1 : std::max(out.maxX, x1);
    out.minZ = first ? z0 : std::min(out.minZ, z0);
    out.maxZ = first ? z1 : std::max(out.maxZ, z1);
    first = false;
  };
  for (const TrackRect& r : out.track) extend(r.minX, r.maxX, r.minZ, r.maxZ);
  for (const auto& list : {out.traps, out.enemies})
    for (const LayoutMark& m : list) extend(m.x, m.x, m.z, m.z);
  // Gates widen just the z range: passing the current x bounds back leaves those as they are.
  for (const GatePair& g : out.gatePairs) extend(out.minX, out.maxX, g.z, g.z);
  return out;
}

std::string sectionAt(const LevelLayout& layout, float z) {
  std::string best;
  float bestZ = 0;
  auto consider = [&](float at, const std::string& name) {
    // Only a strictly nearer landmark replaces the current one, so on a tie the earlier candidate
    // stays: gate pairs first, then traps, armies and the finale.
    if (best.empty() || std::fabs(at - z) < std::fabs(bestZ - z)) {
      bestZ = at;
      best = name;
    }
  };
  for (const GatePair& g : layout.gatePairs) consider(g.z, g.name);
  for (const LayoutMark& t : layout.traps) consider(t.z, t.label);
  for (const LayoutMark& e : layout.enemies) consider(e.z, "enemy army");
  if (layout.finale) consider(layout.finale->z, "finale");
  if (best.empty()) return "z " + formatZ(z);
  // The z shown is the landmark's, not the one asked for: z = 100 between Gates2 at 95 and a fan
  // at 110 gives "at Gates2 (z 95)".
  return "at " + best + " (z " + formatZ(bestZ) + ")";
}

}  // namespace tools
