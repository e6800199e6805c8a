#include "platform/gl/character_pose.h"

#include <cmath>

#include "platform/gl/models.h"

namespace platform::gl {

namespace {

Mat4 pivot(const Vector3& at, const Vector3& eulerDeg) { return Mat4::trs(at, Quaternion::euler(eulerDeg), {1, 1, 1}); }
Mat4 offset(const Vector3& by) { return Mat4::trs(by, Quaternion::identity(), {1, 1, 1}); }

// The strike: wind up high, swing through, settle back. Degrees about x (negative is forward).
float strikeAngle(float t) {
  if (t < 0) return 0;
  if (t < 0.35f) return -150.0f * (t / 0.35f);
  if (t < 0.6f) return -150.0f + 120.0f * ((t - 0.35f) / 0.25f);
  return -30.0f * (1.0f - (t - 0.6f) / 0.4f);
}

}  // namespace

HeldWeapon weaponFromOverride(const std::string& name) {
  if (name == "sword") return HeldWeapon::sword;
  if (name == "axe") return HeldWeapon::axe;
  if (name == "bow") return HeldWeapon::bow;
  if (name == "shield") return HeldWeapon::shield;
  return HeldWeapon::none;
}

const char* weaponModel(HeldWeapon w) {
  switch (w) {
    case HeldWeapon::sword: return "sword";
    case HeldWeapon::axe: return "axe";
    case HeldWeapon::bow: return "bow";
    case HeldWeapon::shield: return "shield";
    case HeldWeapon::none: break;
  }
  return nullptr;
}

SoldierPose poseSoldier(const PoseInput& in, HeldWeapon weapon) {
  using R = SoldierRig;
  const float s = std::sin(2 * kPi * in.cyclePhase) * in.runAmount;
  const float bob = 0.03f * std::fabs(s);
  SoldierPose p;
  float lean = 8.0f * in.runAmount;
  float legL = -35 * s, legR = 35 * s, armL = 30 * s, armR = -30 * s;
  float spread = 0;
  if (in.falling) {
    lean = -15;
    armL = armR = -165;
    legL = -25;
    legR = 20;
    spread = 20;
  }
  const float strike = strikeAngle(in.attack);
  if (in.attack >= 0) {
    armR = strike;
    if (weapon == HeldWeapon::bow) armL = -85;  // the bow arm points at the target
  }
  if (weapon == HeldWeapon::shield && !in.falling) armL = -70;  // shield held up in front

  p.body = pivot({0, bob, 0}, {lean, 0, 0});
  p.head = p.body * offset({0, R::neckY, 0});
  p.armLeft = p.body * pivot({-R::shoulderX, R::shoulderY, 0}, {armL, 0, -spread});
  p.armRight = p.body * pivot({R::shoulderX, R::shoulderY, 0}, {armR, 0, spread});
  p.legLeft = pivot({-R::hipX, R::hipY + bob, 0}, {legL, 0, -spread * 0.5f});
  p.legRight = pivot({R::hipX, R::hipY + bob, 0}, {legR, 0, spread * 0.5f});

  const Mat4 rightHand = p.armRight * offset({0, -R::armLength, 0});
  const Mat4 leftHand = p.armLeft * offset({0, -R::armLength, 0});
  switch (weapon) {
    case HeldWeapon::sword:
    case HeldWeapon::axe: p.weapon = rightHand; break;
    case HeldWeapon::bow: p.weapon = leftHand * pivot({0, 0, 0}, {90, 0, 0}); break;
    case HeldWeapon::shield: p.weapon = leftHand * pivot({0, 0.12f, 0.06f}, {90, 0, 0}); break;
    case HeldWeapon::none: break;
  }
  return p;
}

PoseInput CharacterClock::advance(float dt, float animationVelocity, float walkingOffset, int attackCount,
                                  bool falling) {
  phase += static_cast<double>(dt * animationVelocity * kCyclesPerVelocity);
  phase -= std::floor(phase);
  if (attackCount != attacksSeen) {
    attacksSeen = attackCount;
    attackTime = 0;
  } else if (attackTime >= 0) {
    attackTime += dt;
    if (attackTime >= kAttackSeconds) attackTime = -1;
  }
  PoseInput in;
  in.cyclePhase = static_cast<float>(phase) + walkingOffset;
  in.runAmount = animationVelocity > 0.01f ? 1.0f : 0.0f;
  in.attack = attackTime >= 0 ? attackTime / kAttackSeconds : -1;
  in.falling = falling;
  return in;
}

}  // namespace platform::gl
