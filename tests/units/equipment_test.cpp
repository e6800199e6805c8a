// The weapon set-up, changing weapons, the weapon-change effect and the bone follower.
#include "support/army_fixture.h"
#include "units/weapon_bone.h"

namespace army_test {
namespace {

// Checks what a weapon sets on a soldier: body material, life, attack range and animation
// overrides. The weapon arrives either stored on the soldier before ConfigureSoldierType runs, or
// as the argument of changeWeapon. soldier() prepares an army of one with known values in those
// fields, so a test can tell a field that was written from one that was left alone. The last tests
// cover the optional weapon-change effect and a weapon model that takes its position from a bone
// while frames run.
class Equipment : public ArmyFixture {
 protected:
  FlockBase& soldier() {
    CrowdPositioner& cp = army({.aliveStart = 1});
    FlockBase& f = flockAt(cp, 0);
    f.SetLife(3);
    f.meeleeAtackRange = 1.5f;
    f.rangedAttackRange = 4.5f;
    // 9 equals neither 1.5 nor 4.5, so a set-up that forgot to write the range would show.
    f.curAttackRange = 9;
    f.meshRenderer->material = body;
    return f;
  }
  platform::MaterialRef body = material("body");
};

struct WeaponCase {
  WEAPON weapon;
  const char* cloth;  // nullptr: the body keeps its material
  float life;
  float range;
  const char* overrides;
};

TEST_F(Equipment, EachWeaponSetsItsLookLifeRangeAndAnimations) {
  const WeaponCase cases[] = {
      {WEAPON::FIST, nullptr, 3, 1.5f, "fist"},
      {WEAPON::BOW_AND_ARROW, "arrowCloth", 2, 4.5f, "bow"},
      {WEAPON::SWORD, "swordCloth", 2, 1.5f, "sword"},
      {WEAPON::AXE, nullptr, 3, 1.5f, "axe"},
      {WEAPON::SHIELD, "shieldCloth", 4, 1.5f, "shield"},
  };
  for (const WeaponCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    FlockBase& f = soldier();
    // ConfigureSoldierType takes no argument and finds the weapon here, so this must be stored
    // first.
    f.soldier->_weap = c.weapon;
    f.ConfigureSoldierType();
    EXPECT_EQ(f.meshRenderer->material->name, c.cloth ? c.cloth : "body");
    EXPECT_EQ(f.life, c.life);
    EXPECT_EQ(f.curLife, c.life);
    EXPECT_EQ(f.curAttackRange, c.range);
    ASSERT_TRUE(f.animator->overrides);
    EXPECT_EQ(f.animator->overrides->name, c.overrides);
    // The next pass builds another army, so this soldier is taken out of play first.
    f.gameObject().setActive(false);
  }
}

TEST_F(Equipment, AnUnknownWeaponChangesNothing) {
  FlockBase& f = soldier();
  // Set beforehand so that clearing or replacing the overrides would be noticed too.
  f.animator->overrides = platform::findAnimatorOverride("sword");
  f.changeWeapon(static_cast<WEAPON>(7));
  EXPECT_EQ(f.meshRenderer->material, body);
  EXPECT_EQ(f.life, 3.0f);
  EXPECT_EQ(f.curLife, 3.0f);
  EXPECT_EQ(f.curAttackRange, 9.0f);
  EXPECT_EQ(f.animator->overrides->name, "sword");
}

TEST_F(Equipment, ChangeWeaponLeavesModelsAndLifeOfTheOldWeapon) {
  CrowdPositioner& cp = army({.aliveStart = 0});
  cp.AddArmy(1, WEAPON::SHIELD);
  FlockBase& f = flockAt(cp, 0);
  ASSERT_EQ(f.life, 4.0f);
  f.changeWeapon(WEAPON::FIST);
  EXPECT_EQ(f.getWeapon(), WEAPON::FIST);
  // Fist brings no life of its own: the 4 from the shield stays, as do the shield's cloth and
  // model. Only the weapon, range and animations change.
  EXPECT_EQ(f.life, 4.0f);
  EXPECT_EQ(f.meshRenderer->material, shieldCloth);
  EXPECT_TRUE(soldierAt(cp, 0).ShieldGOs[0]->activeSelf());
  EXPECT_EQ(f.curAttackRange, f.meeleeAtackRange);
  EXPECT_EQ(f.animator->overrides->name, "fist");

  // The same weapon again restores its life.
  f.changeWeapon(WEAPON::SWORD);
  // Sword life is 2, so a drop to 0.5 shows that the second call writes it again although the
  // weapon is the same.
  f.life = 0.5f;
  f.changeWeapon(WEAPON::SWORD);
  EXPECT_EQ(f.life, 2.0f);
}

TEST_F(Equipment, WeaponChangeEffectIsOptional) {
  FlockBase& f = soldier();
  f.playChangeEquippedWeaponParticle();  // no effect set: nothing happens
  GameObject& puff = engine.createObject("Puff");
  f.changeEquippedWeaponParticle = &puff.addComponent<platform::ParticleEffect>();
  f.playChangeEquippedWeaponParticle();
  EXPECT_EQ(f.changeEquippedWeaponParticle->playCount(), 1);
}

TEST_F(Equipment, WeaponBoneFollowsThePositionButNotTheTurnOfItsBone) {
  GameObject& bone = engine.createObject("Hand");
  // The model is not a child of the bone, so only the component can move it.
  GameObject& model = engine.createObject("Sword");
  auto& wb = model.addComponent<units::WeaponBone>();
  wb.bone = &bone.transform();
  bone.transform().setPosition(Vector3(1, 2, 3));
  bone.transform().setEulerAngles(Vector3(0, 90, 0));
  model.transform().setLocalScale(Vector3(2, 2, 2));
  frames(1);
  EXPECT_EQ(model.transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(model.transform().rotation(), platform::Quaternion::identity());
  EXPECT_EQ(model.transform().localScale(), Vector3(2, 2, 2));
  bone.transform().setPosition(Vector3(-4, 0, 8));
  frames(1);
  EXPECT_EQ(model.transform().position(), Vector3(-4, 0, 8));
}

}  // namespace
}  // namespace army_test
