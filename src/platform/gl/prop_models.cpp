// The traps' and finales' models, in the sizes the level templates place them at (world units,
// the track 26 wide): each reads at a glance from the chase camera.
#include "platform/gl/prop_models.h"

#include <cmath>

#include "platform/gl/model_palette.h"

namespace platform::gl::props {

namespace {

using namespace palette;

// A square timber from `from` to `to`, `thickness` across.
void beam(MeshBuilder& b, const Vector3& from, const Vector3& to, float thickness, const Color& c) {
  const Vector3 d = to - from;
  b.setPose(Mat4::trs((from + to) * 0.5f, Quaternion::lookRotation(d), {1, 1, 1}));
  b.box({0, 0, 0}, {thickness, thickness, d.magnitude()}, c);
  b.resetPose();
}


// A small deterministic wobble so repeated pieces do not look stamped.
float jitter(int i, float amount) {
  const float s = std::sin(static_cast<float>(i) * 12.9898f) * 43758.5453f;
  return (s - std::floor(s) - 0.5f) * 2.0f * amount;
}

// A sharpened log standing on `base`, `height` tall to the start of its point.
void stake(MeshBuilder& b, const Vector3& base, float radius, float height, const Color& c) {
  b.cylinder(base, radius, radius, height, 6, c, false);
  b.cylinder(base + Vector3{0, height, 0}, radius, 0, radius * 2.2f, 6, kWoodLight, false);
}

}  // namespace

void arrowWall(MeshBuilder& b) {
  // A wooden wall across the track (26 wide, 4 tall, its face towards the army at -z), planks,
  // iron bands and posts, with a dark loophole behind every arrow slot of the template.
  for (int i = 0; i < 13; ++i) {
    const float x = -12.0f + 2.0f * static_cast<float>(i);
    b.box({x, 2.0f + jitter(i, 0.08f), 0}, {1.9f, 4.0f, 0.8f}, i % 2 ? kWood : kWoodDark);
  }
  for (float y : {0.7f, 3.3f}) b.box({0, y, -0.43f}, {26.2f, 0.25f, 0.08f}, kIron);
  for (float x : {-13.2f, 13.2f}) {
    b.box({x, 2.6f, 0}, {0.8f, 5.2f, 1.2f}, kWoodDark);
    b.cylinder({x, 5.2f, 0}, 0.55f, 0, 0.8f, 6, kWoodLight, false);
  }
  b.box({0, 4.25f, 0}, {26.8f, 0.5f, 1.1f}, kWoodLight);
  for (int i = 0; i < 16; ++i) {
    const float x = -11.0f + 22.0f * static_cast<float>(i) / 15.0f;
    const float y = i % 2 ? 1.5f : 2.5f;
    b.box({x, y, -0.41f}, {0.55f, 0.55f, 0.04f}, kHole);
    b.box({x, y + 0.36f, -0.42f}, {0.75f, 0.12f, 0.06f}, kIron);
  }
}

void trapArrow(MeshBuilder& b) {
  // Pointing at the army (-z), big enough to see at the chase camera's distance: a shaft with a
  // broad iron head and white fletching.
  b.box({0, 0, 0.2f}, {0.09f, 0.09f, 1.5f}, kWoodLight);
  b.setPose(placed({0, 0, -0.55f}, {-90, 0, 0}));
  b.cylinder({0, 0, 0}, 0.2f, 0, 0.45f, 4, kSteel, false);
  b.resetPose();
  for (float r : {0.0f, 90.0f}) {
    b.setPose(placed({0, 0, 0.85f}, {0, 0, r}));
    b.box({0, 0, 0}, {0.02f, 0.32f, 0.35f}, kEdge);
  }
  b.resetPose();
}

void palisade(MeshBuilder& b) {
  // Sharpened logs across the 26 wide track, lashed to two rails, with a row of spikes leaning
  // out at the army (-z).
  for (int i = 0; i < 27; ++i) {
    const float x = -13.0f + static_cast<float>(i);
    stake(b, {x, 0, 0}, 0.46f, 2.6f + jitter(i, 0.35f), i % 2 ? kWood : kWoodDark);
  }
  for (float y : {0.8f, 2.0f}) b.box({0, y, -0.48f}, {26.6f, 0.22f, 0.14f}, kWoodDark);
  for (int i = 0; i < 13; ++i) {
    const float x = -12.0f + 2.0f * static_cast<float>(i);
    b.setPose(placed({x, 0.2f, -0.7f}, {-50, 0, 0}));
    stake(b, {0, 0, 0}, 0.18f, 1.5f, kWoodLight);
  }
  b.resetPose();
}

void axeHead(MeshBuilder& b) {
  // A heavy double blade on the swinging arm's end: two broad crescents along x (the way it
  // swings) round an iron hub, about 3.4 wide and 2.4 tall.
  b.box({0, 0, 0}, {0.7f, 1.0f, 0.7f}, kIron);
  b.cylinder({0, 0.5f, 0}, 0.2f, 0.2f, 0.6f, 6, kWoodDark);
  for (float side : {-1.0f, 1.0f}) {
    const int n = 6;
    for (int i = 0; i < n; ++i) {
      const float a0 = -0.95f + 1.9f * static_cast<float>(i) / n, a1 = -0.95f + 1.9f * static_cast<float>(i + 1) / n;
      const Vector3 in0{side * 0.35f, std::sin(a0) * 0.55f, 0}, in1{side * 0.35f, std::sin(a1) * 0.55f, 0};
      const Vector3 out0{side * (0.9f + std::cos(a0) * 0.8f), std::sin(a0) * 1.25f, 0};
      const Vector3 out1{side * (0.9f + std::cos(a1) * 0.8f), std::sin(a1) * 1.25f, 0};
      for (float z : {-0.14f, 0.14f}) {
        const Vector3 dz{0, 0, z};
        if (side * z > 0) b.quad(in0 + dz, out0 + dz, out1 + dz, in1 + dz, kSteel);
        else b.quad(in1 + dz, out1 + dz, out0 + dz, in0 + dz, kSteel);
      }
      // The bright cutting edge all round the crescent.
      b.quad(out0 + Vector3{0, 0, -0.14f}, out0 + Vector3{0, 0, 0.14f}, out1 + Vector3{0, 0, 0.14f},
             out1 + Vector3{0, 0, -0.14f}, kEdge);
    }
  }
}

void axeArm(MeshBuilder& b) {
  // The pendulum's arm in the template's unit cylinder space (y from -1 to 1): an iron-banded
  // beam with its pivot block at the top.
  b.box({0, 0, 0}, {1.0f, 2.0f, 1.0f}, kWoodDark);
  for (float y : {-0.8f, -0.3f, 0.2f, 0.7f}) b.box({0, y, 0}, {1.2f, 0.05f, 1.2f}, kIron);
}

void axeFrame(MeshBuilder& b) {
  // The timber A-frame the pendulum hangs from: a leg pair in front of the swing and one behind
  // it (clear of the spinning blade), feet 18 apart on the track 10 below the pivot, a ridge beam
  // over the pivot and braces high enough that the arm never meets them.
  constexpr float kGround = -10.0f, kFootX = 9.0f, kLegZ = 2.0f;
  for (float z : {-kLegZ, kLegZ}) {
    for (float side : {-1.0f, 1.0f}) {
      beam(b, {side * kFootX, kGround, z}, {side * 0.3f, 0.6f, z}, 0.55f, side < 0 ? kWoodDark : kWood);
      b.box({side * kFootX, kGround + 0.2f, z}, {1.3f, 0.4f, 1.3f}, kStoneDark);
    }
    beam(b, {-3.2f, -2.5f, z}, {3.2f, -2.5f, z}, 0.3f, kWoodDark);
  }
  for (float side : {-1.0f, 1.0f}) beam(b, {side * 2.8f, -2.5f, -kLegZ}, {side * 2.8f, -2.5f, kLegZ}, 0.3f, kWoodDark);
  b.box({0, 0.9f, 0}, {1.1f, 0.8f, 2 * kLegZ + 0.9f}, kWood);
  for (float z : {-kLegZ, kLegZ}) b.box({0, 0.9f, z}, {1.25f, 0.95f, 0.25f}, kIron);
}

void fanPost(MeshBuilder& b) {
  // The post the fan turns on: it stands behind the blades (+z) under the far end of the axle,
  // 5.2 up from the track, on a stone footing with two struts.
  constexpr float kGround = -5.2f, kZ = 3.8f;
  b.box({0, (kGround + 0.4f) * 0.5f, kZ}, {0.9f, -kGround + 0.4f, 0.9f}, kWoodDark);
  b.box({0, 0, kZ}, {1.5f, 1.3f, 1.3f}, kIron);
  b.box({0, kGround + 0.2f, kZ}, {3.0f, 0.4f, 2.2f}, kStoneDark);
  for (float side : {-1.0f, 1.0f}) beam(b, {side * 1.4f, kGround + 0.4f, kZ}, {0, -2.4f, kZ}, 0.3f, kWood);
}

void fanBlade(MeshBuilder& b) {
  // A blade in the template's unit box, whichever of x or y the template stretches it along: a
  // steel paddle with red warning ends and an iron spine (on the short axis the ends are a trim).
  b.box({0, 0, 0}, {0.8f, 0.8f, 0.5f}, kSteel);
  for (float side : {-1.0f, 1.0f}) {
    b.box({side * 0.45f, 0, 0}, {0.1f, 1.0f, 0.55f}, kWarning);
    b.box({0, side * 0.45f, 0}, {1.0f, 0.1f, 0.55f}, kWarning);
  }
  b.box({0, 0, -0.27f}, {0.3f, 0.3f, 0.06f}, kIron);
}

void fanHub(MeshBuilder& b) {
  // Hub and axle of the fan, turning with it about z; round about z so only the blades show
  // the turn.
  b.setPose(placed({0, 0, 0}, {90, 0, 0}));
  b.cylinder({0, -0.6f, 0}, 1.1f, 1.1f, 1.2f, 10, kIron);
  b.cylinder({0, 0.6f, 0}, 0.5f, 0.5f, 4.0f, 8, kStoneDark);
  b.cylinder({0, -0.9f, 0}, 0.5f, 0.2f, 0.3f, 8, kSteel);
  b.resetPose();
}

void stalactiteRock(MeshBuilder& b) {
  // In the unit cone's space (base at y = -0.5, tip at y = 0.5; the template flips it to hang):
  // a rough main spike with two small ones beside it and a chunk of rock where it meets the roof.
  b.cylinder({0, -0.5f, 0}, 0.5f, 0.32f, 0.22f, 7, kRockDark);
  b.cylinder({0, -0.28f, 0}, 0.4f, 0, 0.78f, 7, kRock);
  b.cylinder({0.28f, -0.35f, 0.1f}, 0.18f, 0, 0.4f, 5, kStone);
  b.cylinder({-0.25f, -0.35f, -0.15f}, 0.15f, 0, 0.3f, 5, kStone);
}

void overhang(MeshBuilder& b) {
  // The rock ceiling the stalactites hang from: lumpy slabs about 15 wide and 9 deep whose
  // underside is at y = 0, with a lip of rock hanging at the front and back.
  for (int i = 0; i < 7; ++i) {
    const float x = -6.6f + 2.2f * static_cast<float>(i);
    b.box({x, 0.8f + jitter(i, 0.25f), jitter(i + 3, 0.5f)}, {2.6f, 1.6f + jitter(i + 7, 0.3f), 9.0f},
          i % 2 ? kRock : kRockDark);
    b.box({x, 0.1f, -4.3f}, {2.0f, 0.8f + jitter(i + 11, 0.3f), 0.8f}, kRockDark);
  }
  for (float side : {-1.0f, 1.0f}) b.box({side * 8.0f, 0.6f, 0}, {1.6f, 2.2f, 8.0f}, kRockDark);
}

void ramLog(MeshBuilder& b) {
  // The carried ram, one segment per carrier, in the segment's unit cylinder space (y from -1 to
  // 1; the template lays it along z at half size): a thick banded log, raised off the segment's
  // line to the carriers' shoulders.
  b.setPose(placed({0, 0, -0.7f}));
  b.cylinder({0, -1.0f, 0}, 0.9f, 0.9f, 2.0f, 8, kWood);
  b.cylinder({0, -0.15f, 0}, 0.96f, 0.96f, 0.3f, 8, kIron);
  b.resetPose();
}

void ramHead(MeshBuilder& b) {
  // The carried ram's iron head, capping the front of the first carrier's log (the carriers'
  // first slot is the ram's own place): a banded collar over the log's end and a heavy blunt
  // iron head, wider than the log, pointing ahead (+z).
  constexpr float kY = 1.35f, kFront = 0.5f;
  b.setPose(placed({0, kY, kFront}, {90, 0, 0}));
  b.cylinder({0, -0.45f, 0}, 0.58f, 0.58f, 0.6f, 8, kIron);
  b.cylinder({0, -0.3f, 0}, 0.62f, 0.62f, 0.1f, 8, kSteel);
  b.cylinder({0, 0.15f, 0}, 0.75f, 0.75f, 0.35f, 8, kIron);
  b.cylinder({0, 0.5f, 0}, 0.75f, 0.42f, 0.7f, 8, kIron);
  b.cylinder({0, 1.2f, 0}, 0.42f, 0.42f, 0.06f, 8, kSteel);
  b.resetPose();
}

void ramSection(MeshBuilder& b) {
  // One section of the sectioned ram: a log segment 6 long along z (its collider's length) with
  // iron bands at both ends and a lighter cut face.
  b.setPose(placed({0, 0, 0}, {90, 0, 0}));
  b.cylinder({0, -3.0f, 0}, 0.6f, 0.6f, 6.0f, 8, kWood);
  for (float y : {-2.7f, 2.45f}) b.cylinder({0, y, 0}, 0.65f, 0.65f, 0.25f, 8, kIron);
  b.cylinder({0, 3.0f, 0}, 0.5f, 0.5f, 0.01f, 8, kWoodLight);
  b.resetPose();
}

void wallHalf(MeshBuilder& b) {
  // Half of a breakable wall, hinged at its bottom corner: stone courses 13 wide and 4 tall with
  // a wooden door, crenellations along the top. It stands to +x of its hinge, so turning it
  // clockwise (as the wall does when it breaks) lays it down under the track.
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 7; ++i) {
      const float w = 13.0f / 6.5f, x = (static_cast<float>(i) + (row % 2 ? 0.0f : 0.5f)) * w;
      const float x0 = std::max(0.0f, x - w * 0.5f), x1 = std::min(13.0f, x + w * 0.5f);
      if (x1 - x0 < 0.1f) continue;
      b.box({(x0 + x1) * 0.5f, 0.5f + static_cast<float>(row), 0}, {x1 - x0 - 0.06f, 0.94f, 1.0f},
            (row + i) % 3 ? kStone : kStoneLight);
    }
  for (int i = 0; i < 6; ++i) b.box({1.1f + 2.2f * static_cast<float>(i), 4.35f, 0}, {1.1f, 0.7f, 1.0f}, kStoneDark);
  b.box({6.5f, 1.4f, -0.52f}, {3.0f, 2.8f, 0.1f}, kWoodDark);
  for (float y : {0.6f, 2.2f}) b.box({6.5f, y, -0.58f}, {3.1f, 0.16f, 0.06f}, kIron);
}

void castleTower(MeshBuilder& b) {
  // A castle tower in the template's unit cylinder space (y from -1 to 1, radius 0.5): stone
  // courses, a crenellated top, a door at the front (-z) and a stair winding up the outside the
  // way the climbers go (clockwise from above, 3.25 turns from the door to the top, just outside
  // the wall), so they visibly walk up it.
  b.cylinder({0, -1.0f, 0}, 0.53f, 0.5f, 0.06f, 16, kStoneDark);
  b.cylinder({0, -0.94f, 0}, 0.5f, 0.48f, 1.84f, 16, kStone);
  for (float y : {-0.6f, -0.2f, 0.2f, 0.6f}) b.cylinder({0, y, 0}, 0.49f, 0.49f, 0.015f, 16, kStoneDark, false);
  b.cylinder({0, 0.9f, 0}, 0.56f, 0.56f, 0.1f, 16, kStoneDark);
  for (int i = 0; i < 16; ++i) {
    const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 16;
    b.setPose(placed({std::cos(a) * 0.53f, 1.03f, std::sin(a) * 0.53f}, {0, -a * kRad2Deg, 0}));
    b.box({0, 0, 0}, {0.06f, 0.06f, 0.1f}, kStoneLight);
  }
  b.resetPose();
  b.box({0, -0.86f, -0.49f}, {0.16f, 0.28f, 0.04f}, kWoodDark);
  b.box({0, -0.7f, -0.5f}, {0.22f, 0.05f, 0.05f}, kStoneDark);
  constexpr int kSteps = 78;  // 24 a turn
  for (int i = 0; i < kSteps; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / kSteps;
    const float a = -kPi * 0.5f - 3.25f * 2 * kPi * t;
    b.setPose(placed({std::cos(a) * 0.57f, -1.0f + 2.0f * t, std::sin(a) * 0.57f}, {0, -a * kRad2Deg, 0}));
    b.box({0, -0.01f, 0}, {0.14f, 0.026f, 0.14f}, i % 2 ? kStoneLight : kStone);
  }
  b.resetPose();
}

}  // namespace platform::gl::props
