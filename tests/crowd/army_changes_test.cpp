// Adding, arming and removing soldiers, the bulk state switches and the effects.
#include "support/army_fixture.h"

namespace army_test {
namespace {

using ArmyChanges = ArmyFixture;

// One row of the table below: n soldiers carrying `weapon` join an army that already fills slots 0
// to 9, so the rows can only name slots from 10 up.
struct AddCase {
  int n;
  WEAPON weapon;
  std::vector<int> slots;  // where the new soldiers stand
};

TEST_F(ArmyChanges, EachWeaponFillsItsPreferredSlots) {
  // The slots follow from each weapon's table and the ten already taken. Archers take rows level
  // with or behind the centre, so they skip 11 and 12 (half a row ahead) and go on to 13 and 14.
  // Shield bearers want the front half and skip 10. Axes want the wedge, whose first free slots
  // are 16 to 18. Fists and swords take the lowest free slots.
  const std::vector<AddCase> cases = {
      {3, WEAPON::BOW_AND_ARROW, {10, 13, 14}},
      {3, WEAPON::AXE, {16, 17, 18}},
      {2, WEAPON::SHIELD, {11, 12}},
      {3, WEAPON::FIST, {10, 11, 12}},
      {3, WEAPON::SWORD, {10, 11, 12}},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    // Each row gets its own army, named after the weapon's number, so soldiers added by one row
    // cannot take the slots the next one expects.
    CrowdPositioner& cp = army({.name = "Army" + std::to_string(static_cast<int>(c.weapon))});
    cp.AddArmy(c.n, c.weapon);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    expected.insert(expected.end(), c.slots.begin(), c.slots.end());
    // The comparison depends on order, so the row's slots are merged into ascending order first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(activeSlots(cp), expected);
    EXPECT_EQ(cp.currentActiveChildren, 10 + c.n);
    EXPECT_EQ(cp.numberText->text, std::to_string(10 + c.n));
    for (int s : c.slots) {
      Soldier& soldier = soldierAt(cp, s);
      EXPECT_EQ(soldier._weap, c.weapon);
      // A soldier's index is its place in the pool, which is also its slot. Removal and the bulk
      // switches address soldiers by that number.
      EXPECT_EQ(soldier.index, s);
      EXPECT_TRUE(cp.occupiedPos[static_cast<size_t>(s)]);
      // Only the weapon's own models are shown.
      EXPECT_EQ(soldier.AxeGOs[0]->activeSelf(), c.weapon == WEAPON::AXE);
      EXPECT_EQ(soldier.BowGOs[0]->activeSelf(), c.weapon == WEAPON::BOW_AND_ARROW);
      EXPECT_EQ(soldier.ShieldGOs[0]->activeSelf(), c.weapon == WEAPON::SHIELD);
      EXPECT_EQ(soldier.SwordGOs[0]->activeSelf(), c.weapon == WEAPON::SWORD);
    }
  }
}

// No frame runs between adding and checking, so AddArmy itself must set life, range and cloth. The
// shield bearer passes over slot 10, which lies behind the centre, and takes 11. That leaves 10
// free for the archer, although it is added second.
TEST_F(ArmyChanges, AddedWeaponsAreConfiguredAtOnce) {
  CrowdPositioner& cp = army({});
  cp.AddArmy(1, WEAPON::SHIELD);
  cp.AddArmy(1, WEAPON::BOW_AND_ARROW);
  FlockBase& shield = flockAt(cp, 11);
  EXPECT_EQ(shield.life, 4.0f);
  EXPECT_EQ(shield.curLife, 4.0f);
  EXPECT_EQ(shield.meshRenderer->material, shieldCloth);
  FlockBase& archer = flockAt(cp, 10);
  EXPECT_EQ(archer.curAttackRange, archer.rangedAttackRange);
  EXPECT_EQ(archer.meshRenderer->material, arrowCloth);
}

// A count of zero, a negative count and the number 9 cast to a weapon must each add nobody and
// leave the count at ten.
TEST_F(ArmyChanges, NothingToAddLeavesTheArmyAsItIs) {
  CrowdPositioner& cp = army({});
  cp.AddArmy(0, WEAPON::SHIELD);
  cp.AddArmy(-4, WEAPON::FIST);
  cp.AddArmy(3, static_cast<WEAPON>(9));
  EXPECT_EQ(cp.currentActiveChildren, 10);
  EXPECT_EQ(activeSlots(cp).size(), 10u);
}

// A pool of 61 has indices 0 to 60, and the general fill stops before the last one. A hundred
// swordsmen are asked for, 0 to 59 are placed, and entry 60 stays free and inactive. The count and
// the label show those placed, not those asked for.
TEST_F(ArmyChanges, GeneralFillNeverReachesTheLastPoolEntry) {
  CrowdPositioner& cp = army({.pool = 61, .aliveStart = 0});
  cp.AddArmy(100, WEAPON::SWORD);
  EXPECT_EQ(cp.currentActiveChildren, 60);
  EXPECT_EQ(cp.numberText->text, "60");
  EXPECT_FALSE(cp.occupiedPos[60]);
  EXPECT_FALSE(cp.children[60]->activeSelf());
}

TEST_F(ArmyChanges, SlotTablesBeyondASmallPoolAreSkipped) {
  // Pool of 20: shield bearers' table names slots up to 126; only those below 20 exist.
  CrowdPositioner& cp = army({.pool = 20, .aliveStart = 0});
  // Thirteen slots of the shield bearers' table lie below 20, so two of the fifteen are left over
  // for the general fill, which takes the lowest free slots.
  cp.AddArmy(15, WEAPON::SHIELD);
  const std::vector<int> front = {0, 1, 2, 5, 6, 7, 8, 11, 12, 16, 17, 18, 19};
  EXPECT_EQ(activeSlots(cp).size(), 15u);
  for (int s : front) EXPECT_TRUE(cp.occupiedPos[static_cast<size_t>(s)]) << s;
  // The table gives 13, the general fill adds slots 3 and 4.
  EXPECT_TRUE(cp.occupiedPos[3]);
  EXPECT_TRUE(cp.occupiedPos[4]);
  EXPECT_EQ(cp.currentActiveChildren, 15);
  EXPECT_EQ(cp.numberText->text, "15");

  // Slots 0 to 4 all lie level with or behind the centre, so the archers' table alone can fill
  // this pool of five. The other five of the ten requested are dropped.
  CrowdPositioner& archers = army({.pool = 5, .aliveStart = 0, .name = "Archers"});
  archers.AddArmy(10, WEAPON::BOW_AND_ARROW);
  EXPECT_EQ(archers.currentActiveChildren, 5);  // the table reaches slot 4, which the fill cannot
  EXPECT_EQ(archers.numberText->text, "5");
}

TEST_F(ArmyChanges, EquipArmyArmsUnarmedSoldiersInPoolOrder) {
  CrowdPositioner& cp = army({});
  GameObject& effectObject = engine.createObject("Puff");
  auto& puff = effectObject.addComponent<platform::ParticleEffect>();
  // All soldiers share one effect, so its play count is the total number of soldiers armed.
  for (auto& f : cp.flock) f->changeEquippedWeaponParticle = &puff;

  cp.EquipArmy(3, WEAPON::SWORD);
  // The second call must pass over soldiers 0 to 2, who are already armed, and go on to 3 to 5.
  // Otherwise the same three would be armed twice and only three swords would show.
  cp.EquipArmy(3, WEAPON::SWORD);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(soldierAt(cp, k)._weap, k < 6 ? WEAPON::SWORD : WEAPON::FIST) << k;
    EXPECT_EQ(soldierAt(cp, k).SwordGOs[0]->activeSelf(), k < 6) << k;
  }
  // The effect plays once for each soldier armed: two calls of three make six.
  EXPECT_EQ(puff.playCount(), 6);
  // Arming changes soldiers already in play, so neither the count nor the label may move.
  EXPECT_EQ(cp.currentActiveChildren, 10);
  EXPECT_EQ(cp.numberText->text, "10");

  cp.EquipArmy(0, WEAPON::SHIELD);  // still arms one
  EXPECT_EQ(soldierAt(cp, 6)._weap, WEAPON::SHIELD);
  EXPECT_EQ(flockAt(cp, 6).life, 4.0f);
  EXPECT_EQ(soldierAt(cp, 7)._weap, WEAPON::FIST);

  // Soldiers out of play are never armed.
  cp.EquipArmy(10, WEAPON::AXE);
  // Only 7, 8 and 9 are still unarmed in play, so a request for ten axes ends after three and does
  // not reach into the reserve.
  EXPECT_EQ(soldierAt(cp, 10)._weap, WEAPON::FIST);
  EXPECT_EQ(soldierAt(cp, 9)._weap, WEAPON::AXE);
}

TEST_F(ArmyChanges, RemovingTheLastSoldierEmptiesTheArmyAndHidesTheLabel) {
  CrowdPositioner& cp = army({.aliveStart = 1});
  GameObject& burst = engine.createObject("Death");
  auto& death = burst.addComponent<platform::ParticleEffect>();
  GameObject& splashObject = engine.createObject("Splash", &burst.transform());
  auto& splash = splashObject.addComponent<platform::ParticleEffect>();
  cp.deathParticleSystem = &death;
  cp.splashDeathParticle = &splash;
  // The soldier is moved away from its slot so that the last check can tell whether the burst is
  // placed where the soldier stood or left where it was created.
  cp.children[0]->transform().setPosition(Vector3(1, 0, 2));

  cp.RemoveArmy(0);
  // With nobody left the label is hidden. An army that starts empty differs: its label is set to
  // "0".
  EXPECT_EQ(cp.currentActiveChildren, 0);
  EXPECT_FALSE(cp.canvasText->gameObject().activeSelf());
  EXPECT_FALSE(cp.children[0]->activeSelf());
  EXPECT_FALSE(cp.occupiedPos[0]);
  EXPECT_EQ(death.emittedCount(), 40);
  EXPECT_EQ(splash.emittedCount(), 1);
  EXPECT_EQ(burst.transform().position(), Vector3(1, 0, 2));
}

// Ten soldiers less one real death leaves nine. Index 30 is inside the pool but inactive, while -1
// and 127 lie outside it, as indices end at 126 even in the largest pool. None of these may lower
// the count or touch another soldier.
TEST_F(ArmyChanges, RemovalCountsEachDeathOnceAndIgnoresIndicesOutsideThePool) {
  CrowdPositioner& cp = army({});
  cp.RemoveArmy(4);
  cp.RemoveArmy(4);   // the same death reported again
  cp.RemoveArmy(30);  // never placed
  cp.RemoveArmy(-1);
  cp.RemoveArmy(127);
  EXPECT_EQ(cp.currentActiveChildren, 9);
  EXPECT_EQ(cp.numberText->text, "9");
  EXPECT_EQ(activeSlots(cp), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

// Slot 0 is the lowest free slot after the removal, so the general fill reuses the same pool
// object. This shows which parts of the former archer are reset at removal, which on being placed
// again, and which stay.
TEST_F(ArmyChanges, AFreedSlotIsFilledAgainWithoutItsOldWeaponModels) {
  CrowdPositioner& cp = army({.aliveStart = 0});
  cp.AddArmy(1, WEAPON::BOW_AND_ARROW);  // slot 0, the first of the archers' table
  ASSERT_TRUE(soldierAt(cp, 0).BowGOs[0]->activeSelf());
  cp.RemoveArmy(0);
  EXPECT_FALSE(soldierAt(cp, 0).BowGOs[0]->activeSelf());
  EXPECT_EQ(soldierAt(cp, 0)._weap, WEAPON::BOW_AND_ARROW);  // kept until re-placed
  cp.AddArmy(1, WEAPON::FIST);
  EXPECT_TRUE(cp.children[0]->activeSelf());
  EXPECT_EQ(soldierAt(cp, 0)._weap, WEAPON::FIST);
  EXPECT_FALSE(soldierAt(cp, 0).BowGOs[0]->activeSelf());
  EXPECT_EQ(flockAt(cp, 0).curAttackRange, flockAt(cp, 0).rangedAttackRange);  // configuration kept
}

TEST_F(ArmyChanges, BulkSwitchesResetOnlyTheSoldiersInPlay) {
  CrowdPositioner& cp = army({});
  // The switch to fighting is made without an enemy, so a null target must be accepted.
  cp.setAllUnitsToFight(nullptr);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(flockAt(cp, k).unitState, units::FlockUnitState::FIGHTING);
  EXPECT_EQ(flockAt(cp, 10).unitState, units::FlockUnitState::WALKING);

  GameObject& other = engine.createObject("Foe");
  // The loop runs one past the ten in play. Soldier 10 gets the same spoiled values and serves as
  // the control that the reset must not touch.
  for (int k = 0; k < 11; ++k) {
    FlockBase& f = flockAt(cp, k);
    f.life = 0.5f;
    f.arrowAmmunition = 0;
    f.currentEnemy = &other.transform();
  }
  // Soldier 10 was still walking, so it is set to fighting here. Otherwise a switch that wrongly
  // reached it would go unnoticed.
  flockAt(cp, 10).unitState = units::FlockUnitState::FIGHTING;
  cp.children[3]->getComponent<platform::RigidBody>()->velocity = Vector3(1, 2, 3);
  cp.setAllUnitStates(units::FlockUnitState::WALKING);
  for (int k = 0; k < 10; ++k) {
    FlockBase& f = flockAt(cp, k);
    EXPECT_EQ(f.unitState, units::FlockUnitState::WALKING);
    EXPECT_EQ(f.life, f.initialLife);
    EXPECT_EQ(f.arrowAmmunition, 2);
    EXPECT_FALSE(f.currentEnemy);
  }
  // The reset also stops a body that was moving, so a soldier does not drift on with the speed it
  // had before.
  EXPECT_EQ(cp.children[3]->getComponent<platform::RigidBody>()->velocity, Vector3::zero());
  FlockBase& outOfPlay = flockAt(cp, 10);
  EXPECT_EQ(outOfPlay.life, 0.5f);
  EXPECT_EQ(outOfPlay.unitState, units::FlockUnitState::FIGHTING);
}

TEST_F(ArmyChanges, HitSparkPlaysWithItsSoundOnlyWhenTheEffectIsSet) {
  CrowdPositioner& cp = army({});
  auto& sound = cp.gameObject().addComponent<platform::AudioSource>();
  // No spark is set yet, so the call must do nothing at all, not even play the sound that is
  // already attached to the army object.
  cp.playHitSparkAt(Vector3(1, 1, 1));
  EXPECT_EQ(sound.playCount(), 0);

  GameObject& sparkObject = engine.createObject("Spark");
  auto& spark = sparkObject.addComponent<platform::ParticleEffect>();
  cp.hitSparkParticle = &spark;
  cp.playHitSparkAt(Vector3(1, 2, 3));
  EXPECT_EQ(spark.emittedCount(), 3);
  EXPECT_EQ(sparkObject.transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(sound.playCount(), 1);
}

}  // namespace
}  // namespace army_test
