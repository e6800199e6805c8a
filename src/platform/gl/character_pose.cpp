/*
 * Turns a motion, a phase and a held weapon into one matrix per body part, keeping nothing between
 * calls but a few constant joint matrices. Names are matched to a Motion or a HeldWeapon first;
 * poseSoldier then picks joint angles in degrees and chains the joints parent times child. Head
 * and arms hang from the body, and a weapon hangs from the hand that holds it.
 */
#include "platform/gl/character_pose.h"

#include <cmath>
#include <string_view>

#include "platform/gl/models.h"

namespace platform::gl {

namespace {

Mat4 pivot(const Vector3& at, const Vector3& eulerDeg) { return Mat4::trs(at, Quaternion::euler(eulerDeg), {1, 1, 1}); }
Mat4 offset(const Vector3& by) { return Mat4::trs(by, Quaternion::identity(), {1, 1, 1}); }

// The strike: wind up high, swing through, settle back. Degrees about x (negative is forward).
float strikeAngle(float t) {
  // The three pieces meet end to end, 0 at t = 0, -150 at 0.35, -30 at 0.6 and 0 at 1, so the arm
  // never jumps; move one end and its neighbour must follow. Halfway through the swing, t = 0.475
  // gives -90.
  if (t < 0.35f) return -150.0f * (t / 0.35f);
  if (t < 0.6f) return -150.0f + 120.0f * ((t - 0.35f) / 0.25f);
  return -30.0f * (1.0f - (t - 0.6f) / 0.4f);
}

bool endsWith(std::string_view s, std::string_view tail) {
  // The length test must come first: the unsigned subtraction would wrap for a tail longer than
  // the string.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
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

Motion motionOfClip(const std::string& clip) {
  if (clip == "Fall") return Motion::fall;
  for (const char* strike : {"Attack", "Chop", "Shoot", "Punch", "Bash", "Slash"})
    if (endsWith(clip, strike)) return Motion::attack;
  return Motion::run;
}

SoldierPose poseSoldier(Motion motion, float phase, HeldWeapon weapon) {
  using R = SoldierRig;
  // At phase 0.25 the stride is 1: left leg -35, right leg 35, arms opposite at 30 and -30. The
  // bob takes the absolute value, so the body rises twice a cycle. Other motions get 0, which
  // leaves the limbs at rest until a branch below sets them.
  const float stride = motion == Motion::run ? std::sin(2 * kPi * phase) : 0.0f;
  const float bob = 0.03f * std::fabs(stride);
  float lean = motion == Motion::run ? 8.0f : 0.0f;
  float legL = -35 * stride, legR = 35 * stride, armL = 30 * stride, armR = -30 * stride;
  float spread = 0;
  if (motion == Motion::fall) {
    // Arms thrown up, legs kicking, flailing a little with the clip.
    const float flail = std::sin(2 * kPi * phase * 3) * 12;
    lean = -15;
    armL = -165 + flail;
    armR = -165 - flail;
    legL = -25 - flail;
    legR = 20 + flail;
    spread = 20;
  } else if (motion == Motion::attack) {
    armR = strikeAngle(phase);
    lean = 10 * std::sin(kPi * phase);
    if (weapon == HeldWeapon::bow) {  // bow arm aims, the other draws the string back
      armL = -85;
      armR = -80 + 30 * std::sin(kPi * phase);
    } else if (weapon == HeldWeapon::shield) {  // the shield itself strikes
      armL = -60 - 40 * std::sin(kPi * phase);
      armR = -20;
    }
  } else if (weapon == HeldWeapon::shield) {
    armL = -70;  // shield held up in front while running
  } else if (weapon == HeldWeapon::bow) {
    armL = -20 + armL * 0.3f;
  }

  // The rig's fixed joints, worked out once.
  static const Mat4 neck = offset({0, R::neckY, 0}), hand = offset({0, -R::armLength, 0}),
                    bowGrip = pivot({0, 0, 0}, {90, 0, 0}), shieldGrip = pivot({0, 0.12f, 0.06f}, {90, 0, 0});
  SoldierPose p;
  p.body = pivot({0, bob, 0}, {lean, 0, 0});
  p.head = p.body * neck;
  p.armLeft = p.body * pivot({-R::shoulderX, R::shoulderY, 0}, {armL, 0, -spread});
  p.armRight = p.body * pivot({R::shoulderX, R::shoulderY, 0}, {armR, 0, spread});
  // Legs are not chained to the body, so the lean does not tilt them; the bob is therefore added
  // to the hips by hand.
  p.legLeft = pivot({-R::hipX, R::hipY + bob, 0}, {legL, 0, -spread * 0.5f});
  p.legRight = pivot({R::hipX, R::hipY + bob, 0}, {legR, 0, spread * 0.5f});

  switch (weapon) {
    case HeldWeapon::sword:
    case HeldWeapon::axe: p.weapon = p.armRight * hand; break;
    case HeldWeapon::bow: p.weapon = (p.armLeft * hand) * bowGrip; break;
    case HeldWeapon::shield: p.weapon = (p.armLeft * hand) * shieldGrip; break;
    case HeldWeapon::none: break;
  }
  return p;
}

}  // namespace platform::gl
