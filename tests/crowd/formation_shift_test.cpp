// Sending one weapon's soldiers ahead as a wall, calling them back, and the army's reach.
#include "support/army_fixture.h"

namespace army_test {
namespace {

// Sets up armies whose reach is exactly zero, so the expected places of a wall can be written as
// plain numbers.
class FormationShift : public ArmyFixture {
 protected:
  // An army of 14 soldiers in play, all standing at or behind the army object (local z <= 0),
  // with the given pool entries carrying `weapon`.
  CrowdPositioner& armyWith(std::initializer_list<int> armed, WEAPON weapon) {
    ground();
    ArmySettings settings;
    settings.aliveStart = 14;
    CrowdPositioner& cp = army(settings);
    frames(1);
    for (int k : activeSlots(cp)) {
      platform::Transform& t = cp.children[static_cast<size_t>(k)]->transform();
      const Vector3 p = t.localPosition();
      // Soldiers ahead of the army are mirrored behind it: slot 5 at z = 0.866 moves to -0.866.
      // Only the transform changes; the slot offset in targetDifference stays as it was.
      t.setLocalPosition(Vector3(p.x, p.y, -std::fabs(p.z)));
    }
    // The weapon is written directly, without EquipArmy, so life, models and cloth stay those of
    // an unarmed soldier. The tests here need only the weapon.
    for (int k : armed) soldierAt(cp, k)._weap = weapon;
    return cp;
  }
};

TEST_F(FormationShift, TheWallFollowsThePoolIndexInColumnsAndRows) {
  CrowdPositioner& cp = armyWith({0, 1, 11, 12, 13}, WEAPON::SHIELD);
  ASSERT_EQ(cp.GetMaxZ(), 0.0f);
  cp.GoAhead(WEAPON::SHIELD);
  // The front row stands two row heights beyond the reach: 0 + 1.732 * 2 = 3.464. The second row
  // is one unit behind it, at 2.464.
  const float front = (1.0f * 1.732f) * 2.0f;
  const float second = front - 1.0f;
  // The place comes from the pool index, not from the order among those sent. Columns run 1, -1
  // and so on to -6 for index 11, and index 12 starts the next row at x = 1. Soldier 11 therefore
  // stands at -6 although it is only the third one sent.
  const std::pair<int, Vector3> expected[] = {{0, {1, 0, front}},   {1, {-1, 0, front}},  {11, {-6, 0, front}},
                                              {12, {1, 0, second}}, {13, {-1, 0, second}}};
  for (const auto& [k, offset] : expected) {
    const Vector3 got = flockAt(cp, k).targetDifference;
    EXPECT_EQ(got.x, offset.x) << k;
    EXPECT_EQ(got.y, offset.y) << k;
    EXPECT_EQ(got.z, offset.z) << k;
    EXPECT_TRUE(cp.goingForward[static_cast<size_t>(k)]) << k;
  }
  EXPECT_EQ(cp.unitsGoingForward.size(), 5u);
  EXPECT_EQ(flockAt(cp, 5).targetDifference, flockAt(cp, 5).initialTargetDifference);
  EXPECT_FALSE(cp.goingForward[5]);
}

TEST_F(FormationShift, StopGoAheadRestoresEverySlotExactly) {
  CrowdPositioner& cp = armyWith({2, 3, 7, 12}, WEAPON::SWORD);
  std::vector<Vector3> before;
  for (const auto& f : cp.flock) before.push_back(f->targetDifference);
  cp.GoAhead(WEAPON::SWORD);
  // The recall comes after the soldiers have had time to move, so restoring the slots must not
  // depend on where they stand.
  frames(30);  // on their way
  cp.StopGoAhead(WEAPON::SWORD);
  for (size_t k = 0; k < cp.flock.size(); ++k) {
    const Vector3 now = cp.flock[k]->targetDifference;
    // The comparison has no tolerance, so rounding left over from shifting a slot forward and back
    // would fail here. It covers the whole pool, so soldiers who were not sent are checked too.
    EXPECT_EQ(now.x, before[k].x) << k;
    EXPECT_EQ(now.y, before[k].y) << k;
    EXPECT_EQ(now.z, before[k].z) << k;
  }
  EXPECT_TRUE(cp.unitsGoingForward.empty());
  for (bool sent : cp.goingForward) EXPECT_FALSE(sent);
}

TEST_F(FormationShift, AWeaponNobodyCarriesChangesNothing) {
  CrowdPositioner& cp = armyWith({}, WEAPON::FIST);
  cp.GoAhead(WEAPON::AXE);
  EXPECT_TRUE(cp.unitsGoingForward.empty());
  for (const auto& f : cp.flock) EXPECT_EQ(f->targetDifference, f->initialTargetDifference);
}

TEST_F(FormationShift, TheReachIsTheFrontMostSoldierInPlayAndNeverBelowZero) {
  CrowdPositioner& cp = armyWith({}, WEAPON::FIST);
  EXPECT_EQ(cp.GetMaxZ(), 0.0f);
  cp.children[3]->transform().setLocalPosition(Vector3(0, 0, 2.5f));
  cp.children[40]->transform().setLocalPosition(Vector3(0, 0, 9.0f));  // not in play
  EXPECT_EQ(cp.GetMaxZ(), 2.5f);

  // A second wall of the same weapon goes beyond the first one.
  soldierAt(cp, 0)._weap = WEAPON::SHIELD;
  cp.GoAhead(WEAPON::SHIELD);
  // Soldier 3 at 2.5 sets the reach, so the first wall stands at 2.5 + 3.464 = 5.964. Once soldier
  // 0 is put there the reach is 5.964, and the second wall goes to 9.428.
  const float first = flockAt(cp, 0).targetDifference.z;
  cp.children[0]->transform().setLocalPosition(Vector3(0, 0, first));
  cp.GoAhead(WEAPON::SHIELD);
  EXPECT_FLOAT_EQ(flockAt(cp, 0).targetDifference.z, first + (1.0f * 1.732f) * 2.0f);
  // The list gains an entry per soldier and call, so one soldier sent twice is listed twice.
  EXPECT_EQ(cp.unitsGoingForward.size(), 2u);
  cp.StopGoAhead(WEAPON::SHIELD);
  EXPECT_EQ(cp.unitsGoingForward.size(), 1u);  // one recall removes one entry
}

}  // namespace
}  // namespace army_test
