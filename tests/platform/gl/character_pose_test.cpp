/*
 * Checks how a clip name and a phase become a soldier's pose. motionOfClip turns the clip name
 * into a Motion, and poseSoldier turns that motion, a phase and a held weapon into one matrix per
 * limb. The tests push fixed points through those matrices and compare where feet and hands land.
 * The last test takes clip and phase from a running Animator instead of constants.
 */
#include <gtest/gtest.h>

#include "game/register_types.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/gl/character_pose.h"
#include "platform/gl/models.h"

namespace platform::gl {
namespace {

Vector3 origin(const Mat4& m) { return m.transformPoint({0, 0, 0}); }
// The leg hangs along -y from its own origin, so the point hipY below that origin is the foot.
Vector3 foot(const Mat4& leg) { return leg.transformPoint({0, -SoldierRig::hipY, 0}); }
Vector3 hand(const Mat4& arm) { return arm.transformPoint({0, -SoldierRig::armLength, 0}); }

TEST(CharacterPose, ClipsMapToMotions) {
  const std::pair<const char*, Motion> cases[] = {
      {"Run", Motion::run},          {"SwordRun", Motion::run},      {"ShieldRun", Motion::run},
      {"Attack", Motion::attack},    {"SwordSlash", Motion::attack}, {"AxeChop", Motion::attack},
      {"BowShoot", Motion::attack},  {"FistPunch", Motion::attack},  {"ShieldBash", Motion::attack},
      {"Fall", Motion::fall},        {"", Motion::run},
  };
  for (const auto& [clip, motion] : cases) EXPECT_EQ(motionOfClip(clip), motion) << clip;
}

TEST(CharacterPose, RunCycleSwingsLegsInTurnAndRepeats) {
  const SoldierPose quarter = poseSoldier(Motion::run, 0.25f, HeldWeapon::none);
  const SoldierPose threeQuarters = poseSoldier(Motion::run, 0.75f, HeldWeapon::none);
  // At a quarter of the stride the left foot is ahead (+z) and the right behind; at three
  // quarters the other way round.
  EXPECT_GT(foot(quarter.legLeft).z, 0.1f);
  EXPECT_LT(foot(quarter.legRight).z, -0.1f);
  // Half a cycle swaps the legs: the right foot at 0.75 stands where the left stood at 0.25.
  EXPECT_NEAR(foot(threeQuarters.legRight).z, foot(quarter.legLeft).z, 1e-4f);
  // Phases past 1 wrap, so 1.25 must pose like 0.25.
  const SoldierPose again = poseSoldier(Motion::run, 1.25f, HeldWeapon::none);
  EXPECT_NEAR(foot(again.legLeft).z, foot(quarter.legLeft).z, 1e-4f);
}

TEST(CharacterPose, StrikeRaisesTheWeaponArmAndFallThrowsArmsUp) {
  const SoldierPose run = poseSoldier(Motion::run, 0.0f, HeldWeapon::sword);
  const SoldierPose windUp = poseSoldier(Motion::attack, 0.35f, HeldWeapon::sword);
  const SoldierPose fall = poseSoldier(Motion::fall, 0.0f, HeldWeapon::none);
  EXPECT_GT(hand(windUp.armRight).y, SoldierRig::shoulderY);
  EXPECT_LT(hand(run.armRight).y, SoldierRig::shoulderY);
  EXPECT_GT(hand(fall.armLeft).y, SoldierRig::neckY);
  EXPECT_GT(hand(fall.armRight).y, SoldierRig::neckY);
  // The sword stays in the right hand whatever the arm does.
  EXPECT_EQ(origin(windUp.weapon), hand(windUp.armRight));
  // A fist has no model, so a null name is a valid result here.
  EXPECT_EQ(weaponModel(weaponFromOverride("fist")), nullptr);
  EXPECT_STREQ(weaponModel(weaponFromOverride("bow")), "bow");
}

// The animator decides the phase: two soldiers half a cycle apart by "WalkingOffset" stride
// with opposite legs, and "Falling" switches the pose to the fall.
TEST(CharacterPose, AnimatorStateDrivesThePose) {
  game::registerAllTypes();
  Engine engine;
  // Both soldiers share controller and velocity, so the offset is the only thing that can set
  // their strides apart.
  auto soldier = [&](float offset) -> Animator& {
    Animator& a = engine.createObject("Soldier").addComponent<Animator>();
    a.controller = findAnimatorController("soldier");
    a.setFloat("AnimationVelocity", 2.0f);
    a.setFloat("WalkingOffset", offset);
    return a;
  };
  Animator& a = soldier(0.0f);
  Animator& b = soldier(0.5f);
  for (int i = 0; i < 10; ++i) engine.step(1.0f / 60.0f);
  const SoldierPose pa = poseSoldier(motionOfClip(a.currentClip()), a.clipPhase(), HeldWeapon::none);
  const SoldierPose pb = poseSoldier(motionOfClip(b.currentClip()), b.clipPhase(), HeldWeapon::none);
  // Without this, two soldiers with both feet near z = 0 would pass the comparison below without
  // striding at all.
  EXPECT_GT(std::fabs(foot(pa.legLeft).z), 0.05f);
  EXPECT_NEAR(foot(pa.legLeft).z, foot(pb.legRight).z, 1e-3f);

  b.setBool("Falling", true);
  // The clip is read after a step, and a single one must be enough to reach the fall.
  engine.step(1.0f / 60.0f);
  EXPECT_EQ(motionOfClip(b.currentClip()), Motion::fall);
}

}  // namespace
}  // namespace platform::gl
