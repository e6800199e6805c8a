#include "platform/gl/models.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/gl/model_palette.h"
#include "platform/gl/prop_models.h"

namespace platform::gl {

namespace {

using namespace palette;


void track(MeshBuilder& b) {
  // A segment: top at y = 0, 20 wide (x), 20 long (z), with raised curbs, lane stripes and dark
  // sides so the edges read clearly from the chase camera.
  b.box({0, -0.25f, 0}, {19, 0.5f, 20}, kTrack);
  for (float side : {-1.0f, 1.0f}) {
    b.box({side * 9.75f, -0.1f, 0}, {0.5f, 0.5f, 20}, kCurb);
    b.box({side * 9.95f, -1.5f, 0}, {0.1f, 2.5f, 20}, kSide);
    b.box({side * 3.2f, 0.005f, -5}, {0.15f, 0.01f, 6}, kStone);
    b.box({side * 3.2f, 0.005f, 5}, {0.15f, 0.01f, 6}, kStone);
  }
  b.box({0, -1.6f, 0}, {19.8f, 2.2f, 19.9f}, kSide);
}

void soldierBody(MeshBuilder& b) {
  b.box({0, 0.58f, 0}, {0.34f, 0.34f, 0.22f}, kWhite);
  b.box({0, 0.43f, 0}, {0.35f, 0.06f, 0.23f}, kDark);  // belt
  b.box({0, 0.735f, 0}, {0.26f, 0.05f, 0.18f}, kWhite);
  // The cap belongs to the body so it takes the army colour while the face keeps its own.
  b.cylinder({0, SoldierRig::neckY + 0.17f, 0}, 0.135f, 0.06f, 0.1f, 7, kWhite);
}

void soldierFar(MeshBuilder& b) {
  // The whole soldier in one piece for the far distance, where a stride is smaller than a pixel:
  // a sixth of the instances and vertices of the posed parts.
  b.box({0, 0.58f, 0}, {0.34f, 0.34f, 0.22f}, kWhite);
  b.box({0, 0.88f, 0}, {0.24f, 0.24f, 0.24f}, kSkin);
  b.box({0, 1.01f, 0}, {0.26f, 0.06f, 0.26f}, kWhite);
  b.box({-SoldierRig::hipX, 0.2f, 0}, {0.12f, 0.4f, 0.13f}, kTrouser);
  b.box({SoldierRig::hipX, 0.2f, 0}, {0.12f, 0.4f, 0.13f}, kTrouser);
  for (float side : {-1.0f, 1.0f}) b.box({side * SoldierRig::shoulderX, 0.57f, 0}, {0.09f, 0.3f, 0.09f}, kWhite);
}

void soldierHead(MeshBuilder& b) {
  // Pivot at the neck.
  b.sphere({0, 0.12f, 0}, 0.125f, 4, 7, kSkin);
  for (float x : {-0.045f, 0.045f})  // eyes: flat patches just in front of the face
    b.quad({x - 0.015f, 0.12f, 0.127f}, {x - 0.015f, 0.16f, 0.127f}, {x + 0.015f, 0.16f, 0.127f},
           {x + 0.015f, 0.12f, 0.127f}, kDark);
}

void soldierArm(MeshBuilder& b) {
  // Pivot at the shoulder, hanging down.
  b.box({0, -0.14f, 0}, {0.09f, 0.28f, 0.09f}, kWhite);
  b.box({0, -SoldierRig::armLength + 0.02f, 0}, {0.09f, 0.08f, 0.09f}, kSkin);
}

void soldierLeg(MeshBuilder& b) {
  // Pivot at the hip.
  b.box({0, -0.17f, 0}, {0.12f, 0.34f, 0.13f}, kTrouser);
  b.box({0, -0.37f, 0.03f}, {0.13f, 0.06f, 0.19f}, kDark);
}

// Weapons: the grip at the origin, pointing along +z.
void sword(MeshBuilder& b) {
  b.box({0, 0, 0}, {0.04f, 0.04f, 0.12f}, kWoodDark);
  b.box({0, 0, 0.07f}, {0.18f, 0.03f, 0.03f}, kGold);
  b.box({0, 0, 0.32f}, {0.06f, 0.015f, 0.46f}, kSteel);
}

void axe(MeshBuilder& b) {
  b.box({0, 0, 0.15f}, {0.035f, 0.035f, 0.5f}, kWood);
  b.quad({0, 0.02f, 0.30f}, {0, 0.2f, 0.25f}, {0, 0.2f, 0.45f}, {0, 0.02f, 0.40f}, kSteel);
  b.quad({0, 0.02f, 0.40f}, {0, 0.2f, 0.45f}, {0, 0.2f, 0.25f}, {0, 0.02f, 0.30f}, kSteel);
  b.box({0, 0.05f, 0.35f}, {0.05f, 0.08f, 0.1f}, kStoneDark);
}

void bow(MeshBuilder& b) {
  // An arc in the x = 0 plane, bulging forward, with its string.
  const int n = 6;
  for (int i = 0; i < n; ++i) {
    const float a0 = -0.9f + 1.8f * static_cast<float>(i) / n, a1 = -0.9f + 1.8f * static_cast<float>(i + 1) / n;
    const Vector3 p0{0, std::sin(a0) * 0.3f, std::cos(a0) * 0.12f}, p1{0, std::sin(a1) * 0.3f, std::cos(a1) * 0.12f};
    b.setPose(placed((p0 + p1) * 0.5f, {-(a0 + a1) * 0.5f * kRad2Deg, 0, 0}));
    b.box({0, 0, 0}, {0.035f, (p1 - p0).magnitude() + 0.01f, 0.035f}, kWood);
  }
  b.resetPose();
  b.box({0, 0, std::cos(0.9f) * 0.12f}, {0.01f, std::sin(0.9f) * 0.6f, 0.01f}, kWhite);
}

void shield(MeshBuilder& b) {
  // A round shield facing +y: wooden planks inside a steel rim, an iron band across and a steel
  // boss in front, the grip's bar behind, so it reads as a shield from the side and either face.
  b.cylinder({0, 0, 0}, 0.2f, 0.2f, 0.035f, 12, kWoodDark);
  for (int i = 0; i < 4; ++i) {
    const float x = -0.135f + 0.09f * static_cast<float>(i);
    const float half = std::sqrt(std::max(0.0f, 0.185f * 0.185f - x * x)) + 0.02f;
    b.box({x, 0.045f, 0}, {0.085f, 0.02f, 2 * half}, i % 2 ? kWood : kWoodLight);
  }
  constexpr int kRim = 12;
  for (int i = 0; i < kRim; ++i) {
    const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / kRim;
    b.setPose(placed({std::cos(a) * 0.205f, 0.03f, std::sin(a) * 0.205f}, {0, -a * kRad2Deg, 0}));
    b.box({0, 0, 0}, {0.03f, 0.07f, 0.115f}, kSteel);
  }
  b.resetPose();
  b.box({0, 0.058f, 0}, {0.36f, 0.012f, 0.05f}, kIron);
  b.cylinder({0, 0.05f, 0}, 0.065f, 0.03f, 0.05f, 8, kSteel);
  b.box({0, -0.02f, 0}, {0.04f, 0.03f, 0.2f}, kIron);
}

void arrow(MeshBuilder& b) {
  b.box({0, 0, -0.05f}, {0.03f, 0.03f, 0.9f}, kWood);
  b.setPose(placed({0, 0, 0.4f}, {90, 0, 0}));
  b.cylinder({0, 0, 0}, 0.05f, 0, 0.1f, 4, kSteel, false);
  b.resetPose();
  b.box({0, 0, -0.45f}, {0.01f, 0.1f, 0.1f}, kWhite);
}

void gate(MeshBuilder& b) {
  // 5 wide, 4 tall, standing on y = 0: posts, a top beam and a thin panel in the gate's colour.
  for (float side : {-1.0f, 1.0f}) b.box({side * 2.4f, 2.0f, 0}, {0.25f, 4.0f, 0.25f}, kStone);
  b.box({0, 4.0f, 0}, {5.2f, 0.3f, 0.35f}, kStone);
  b.box({0, 2.0f, 0}, {4.5f, 3.9f, 0.05f}, kWhite);
}

void coin(MeshBuilder& b) {
  // On its rim, centred: diameter 1, facing z.
  b.setPose(placed({0, 0, 0}, {90, 0, 0}));
  b.cylinder({0, -0.06f, 0}, 0.5f, 0.5f, 0.12f, 12, kGold);
  b.box({0, 0.065f, 0}, {0.12f, 0.02f, 0.5f}, kWoodDark);
  b.resetPose();
}

void ram(MeshBuilder& b) {
  // A log along z with an iron head at +z.
  b.setPose(placed({0, 0, 0}, {90, 0, 0}));
  b.cylinder({0, -2, 0}, 0.3f, 0.3f, 4, 8, kWood);
  b.cylinder({0, 2, 0}, 0.34f, 0.1f, 0.5f, 8, kStoneDark);
  for (float y : {-1.5f, 0.0f, 1.5f}) b.cylinder({0, y, 0}, 0.32f, 0.32f, 0.12f, 8, kDark);
  b.resetPose();
}

void wall(MeshBuilder& b) {
  // 20 wide, 5 tall, 1 deep, with battlements and two wooden doors facing the army (-z).
  for (float x : {-8.0f, 0.0f, 8.0f}) b.box({x, 2.5f, 0}, {4, 5, 1}, kStone);
  for (float x : {-4.0f, 4.0f}) {
    b.box({x, 4.0f, 0}, {4, 2, 1}, kStone);
    b.box({x, 1.5f, 0}, {3.9f, 3, 0.4f}, kWood);
    for (float y : {0.6f, 2.4f}) b.box({x, y, -0.22f}, {3.9f, 0.18f, 0.06f}, kDark);
  }
  for (int i = 0; i < 9; ++i) b.box({-9.0f + 2.25f * static_cast<float>(i), 5.35f, 0}, {1.0f, 0.7f, 1.05f}, kStoneDark);
}

void tower(MeshBuilder& b) {
  // 12 tall to its top floor, a door facing the army (-z) and a spiral stair round the outside.
  b.cylinder({0, 0, 0}, 3.0f, 2.7f, 12, 10, kStone);
  b.cylinder({0, 12, 0}, 3.4f, 3.4f, 0.6f, 10, kStoneDark);
  for (int i = 0; i < 10; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 10;
    b.box({std::cos(a) * 3.1f, 13.0f, std::sin(a) * 3.1f}, {0.8f, 0.8f, 0.8f}, kStone);
  }
  b.box({0, 1.2f, -2.9f}, {1.6f, 2.4f, 0.4f}, kWoodDark);
  for (int i = 0; i < 24; ++i) {
    const float a = -kPi * 0.5f + 2 * kPi * static_cast<float>(i) / 24;
    b.setPose(placed({std::cos(a) * 3.6f, 0.5f * static_cast<float>(i), std::sin(a) * 3.6f}, {0, -a * kRad2Deg, 0}));
    b.box({0, 0.2f, 0}, {1.2f, 0.4f, 0.9f}, i % 2 ? kStone : kStoneDark);
  }
  b.resetPose();
}

void stalactite(MeshBuilder& b) {
  // Hangs from the origin, 3 long, tip down.
  b.setPose(placed({0, 0, 0}, {180, 0, 0}));
  b.cylinder({0, 0, 0}, 0.5f, 0, 3.0f, 6, kStoneDark);
  b.resetPose();
}

void swingingAxe(MeshBuilder& b) {
  // Pivot at the top; the blade swings below it.
  b.box({0, -2, 0}, {0.15f, 4, 0.15f}, kWood);
  b.quad({0, -3.4f, -1.0f}, {0, -4.4f, -1.2f}, {0, -4.4f, 1.2f}, {0, -3.4f, 1.0f}, kSteel);
  b.quad({0, -3.4f, 1.0f}, {0, -4.4f, 1.2f}, {0, -4.4f, -1.2f}, {0, -3.4f, -1.0f}, kSteel);
}

void fan(MeshBuilder& b) {
  b.cylinder({0, 0, 0}, 0.4f, 0.4f, 0.6f, 8, kStoneDark);
  for (int i = 0; i < 4; ++i) {
    b.setPose(placed({0, 0.3f, 0}, {0, 90.0f * static_cast<float>(i), 0}));
    b.box({0, 0, 1.6f}, {0.2f, 0.5f, 2.6f}, kCurb);
    b.resetPose();
  }
}

void primitiveCapsule(MeshBuilder& b) {
  b.cylinder({0, -0.5f, 0}, 0.5f, 0.5f, 1, 10, kWhite, false);
  b.sphere({0, 0.5f, 0}, 0.5f, 6, 10, kWhite);
  b.sphere({0, -0.5f, 0}, 0.5f, 6, 10, kWhite);
}

using Maker = void (*)(MeshBuilder&);
const std::vector<std::pair<std::string, Maker>>& makers() {
  static const std::vector<std::pair<std::string, Maker>> list = {
      {"box", [](MeshBuilder& b) { b.box({0, 0, 0}, {1, 1, 1}, kWhite); }},
      {"sphere", [](MeshBuilder& b) { b.sphere({0, 0, 0}, 0.5f, 6, 10, kWhite); }},
      {"capsule", primitiveCapsule},
      {"cylinder", [](MeshBuilder& b) { b.cylinder({0, -1, 0}, 0.5f, 0.5f, 2, 10, kWhite); }},
      {"cone", [](MeshBuilder& b) { b.cylinder({0, -0.5f, 0}, 0.5f, 0, 1, 10, kWhite); }},
      {"plane", [](MeshBuilder& b) { b.quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, kWhite); }},
      {"quad", [](MeshBuilder& b) { b.quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, kWhite); }},
      {"track", track},
      {"soldier_body", soldierBody},  // the skinned "soldier", drawn in posed parts
      {"soldier_head", soldierHead},
      {"soldier_arm", soldierArm},
      {"soldier_leg", soldierLeg},
      {"soldier_far", soldierFar},
      {"sword", sword},
      {"axe", axe},
      {"bow", bow},
      {"shield", shield},
      {"arrow", arrow},
      {"gate", gate},
      {"coin", coin},
      {"ram", ram},
      {"ramSection", props::ramSection},
      {"wall", wall},
      {"tower", tower},
      {"arrowWall", props::arrowWall},
      {"stalactite", stalactite},
      {"palisade", props::palisade},
      {"swingingAxe", swingingAxe},
      {"fan", fan},
      {"trapArrow", props::trapArrow},
      {"stalactiteRock", props::stalactiteRock},
      {"overhang", props::overhang},
      {"axeHead", props::axeHead},
      {"axeArm", props::axeArm},
      {"axeFrame", props::axeFrame},
      {"fanBlade", props::fanBlade},
      {"fanHub", props::fanHub},
      {"fanPost", props::fanPost},
      {"ramLog", props::ramLog},
      {"ramHead", props::ramHead},
      {"wallHalf", props::wallHalf},
      {"castleTower", props::castleTower},
      {"shadow", [](MeshBuilder& b) { b.disc(0.5f, 14, {0.05f, 0.05f, 0.15f, 1}, 0.55f); }},
      {"particle", [](MeshBuilder& b) { b.box({0, 0, 0}, {1, 1, 1}, kWhite); }},
  };
  return list;
}

}  // namespace

const std::vector<std::string>& modelNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, make] : makers()) out.push_back(name);
    return out;
  }();
  return names;
}

int modelIndex(const std::string& name) {
  // Looked up for every renderer drawn, every frame.
  static const std::unordered_map<std::string, int> indices = [] {
    std::unordered_map<std::string, int> out;
    const auto& names = modelNames();
    for (size_t i = 0; i < names.size(); ++i) out.emplace(names[i], static_cast<int>(i));
    return out;
  }();
  const auto it = indices.find(name);
  return it == indices.end() ? -1 : it->second;
}

MeshData buildModel(const std::string& name) {
  MeshBuilder b;
  for (const auto& [n, make] : makers())
    if (n == name) make(b);
  return b.take();
}

}  // namespace platform::gl
