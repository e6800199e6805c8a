// The slot list, the slot tables, the pool made at creation, the label's place and the lane range.
#include <algorithm>
#include <set>
#include <utility>

#include "support/army_fixture.h"

namespace army_test {
namespace {

using Formation = ArmyFixture;

// The formation as runs of slots sharing a row k, with their a values in slot order.
struct Run {
  // The slot number of the run's first entry. It must equal the number of slots in all the runs
  // before it, which expectedSlots checks.
  int first;
  // The row in units of 1.732 gaps, negative behind the centre. Half rows hold the soldiers that
  // stand between two columns.
  float k;
  std::vector<float> a;
};
// Runs are in slot order, from the centre outwards, and that order matters because the general
// fill takes the lowest free slot. The last run starts at 120 and has seven entries, which gives
// 127 slots in all.
const std::vector<Run> kRuns = {
    {0, 0, {0, -1, 1}},         {3, -0.5f, {-0.5f, 0.5f}},  {5, 0.5f, {-0.5f, 0.5f}},
    {7, 0, {-2, 2}},            {9, -0.5f, {-1.5f, 1.5f}},  {11, 0.5f, {-1.5f, 1.5f}},
    {13, -1, {0, -1, 1}},       {16, 1, {0, -1, 1}},        {19, 0, {-3, 3}},
    {21, -0.5f, {-2.5f, 2.5f}}, {23, 0.5f, {-2.5f, 2.5f}},  {25, -1, {-2, 2}},
    {27, 1, {-2, 2}},           {29, -1.5f, {-0.5f, 0.5f, -1.5f, 1.5f}},
    {33, 1.5f, {-0.5f, 0.5f, -1.5f, 1.5f}},                 {37, 0, {-4, 4}},
    {39, -0.5f, {-3.5f, 3.5f}}, {41, 0.5f, {-3.5f, 3.5f}},  {43, -1, {-3, 3}},
    {45, 1, {-3, 3}},           {47, -1.5f, {-2.5f, 2.5f}}, {49, 1.5f, {-2.5f, 2.5f}},
    {51, -2, {0, -1, 1, -2, 2}}, {56, 2, {0, -1, 1, -2, 2}}, {61, 0, {-5, 5}},
    {63, -0.5f, {-4.5f, 4.5f}}, {65, 0.5f, {-4.5f, 4.5f}},  {67, -1, {-4, 4}},
    {69, 1, {-4, 4}},           {71, -1.5f, {-3.5f, 3.5f}}, {73, 1.5f, {-3.5f, 3.5f}},
    {75, -2, {-3, 3}},          {77, 2, {-3, 3}},
    {79, -2.5f, {-0.5f, 0.5f, -1.5f, 1.5f, -2.5f, 2.5f}},  {85, 2.5f, {-0.5f, 0.5f, -1.5f, 1.5f, -2.5f, 2.5f}},
    {91, 0, {-6, 6}},           {93, -0.5f, {-5.5f, 5.5f}}, {95, 0.5f, {-5.5f, 5.5f}},
    {97, -1, {-5, 5}},          {99, 1, {-5, 5}},           {101, -1.5f, {-4.5f, 4.5f}},
    {103, 1.5f, {-4.5f, 4.5f}}, {105, -2, {-4, 4}},         {107, 2, {-4, 4}},
    {109, -2.5f, {-3.5f, 3.5f}}, {111, 2.5f, {-3.5f, 3.5f}},
    {113, -3, {0, -1, 1, -2, 2, -3, 3}},                    {120, 3, {0, -1, 1, -2, 2, -3, 3}},
};

std::vector<std::pair<float, float>> expectedSlots() {  // (a, k) by slot
  std::vector<std::pair<float, float>> slots;
  for (const Run& run : kRuns) {
    // Guards the table against typing mistakes. The first run has three entries, so the second
    // must start at 3; a missing or extra value shows up at the next run.
    EXPECT_EQ(run.first, static_cast<int>(slots.size()));
    for (float a : run.a) slots.push_back({a, run.k});
  }
  return slots;
}

TEST_F(Formation, SlotListFollowsTheRingTableExactly) {
  // Two gap sizes show that both x and z scale with the gap.
  for (float gap : {1.0f, 2.0f}) {
    CrowdPositioner cp;
    cp.gapSize = gap;
    cp.SetPositions();
    const auto expected = expectedSlots();
    ASSERT_EQ(cp.positions.size(), 127u);
    for (size_t s = 0; s < expected.size(); ++s) {
      const auto [a, k] = expected[s];
      // The sign goes into the row height and the size of k is multiplied in afterwards. With gap
      // 2 and k = -0.5 this gives -3.464 * 0.5 = -1.732. The checks below are exact, so another
      // order of multiplication could differ in the last bit.
      const float h = gap * (k < 0 ? -1.732f : 1.732f);
      const float z = k == 0 ? 0.0f : h * std::fabs(k);
      EXPECT_EQ(cp.positions[s].x, a * gap) << "slot " << s;
      EXPECT_EQ(cp.positions[s].y, 0.0f) << "slot " << s;
      EXPECT_EQ(cp.positions[s].z, z) << "slot " << s;
    }
  }
}

TEST_F(Formation, SlotsAreDistinctMirroredAndOneGapApart) {
  CrowdPositioner cp;
  cp.SetPositions();
  std::set<std::pair<float, float>> seen;
  for (const Vector3& p : cp.positions) {
    // The insert reports false for a place already seen, which would mean two soldiers sharing one
    // slot.
    EXPECT_TRUE(seen.insert({p.x, p.z}).second) << p.x << "," << p.z;
    // Each slot needs a partner at the opposite x in the same row. A slot at x = 0 is its own
    // partner.
    EXPECT_TRUE(std::any_of(cp.positions.begin(), cp.positions.end(),
                            [&](const Vector3& q) { return q.x == -p.x && q.z == p.z; }));
  }
  // Slot 1 sits beside the centre, slot 13 straight behind it at a full row's distance.
  CrowdPositioner wide;
  wide.gapSize = 2.0f;
  wide.SetPositions();
  EXPECT_EQ(wide.positions[1].x, -2.0f);
  EXPECT_EQ(wide.positions[13].z, 2.0f * -1.732f);
  // Slot 3 lies at (-0.5, -0.866), and 1.732 only approximates the square root of three, so the
  // distance is just short of 1 and needs the tolerance.
  EXPECT_NEAR(Vector3::distance(cp.positions[0], cp.positions[3]), 1.0f, 1e-3f);
}

TEST_F(Formation, SlotTablesHoldTheFrontTheBackAndTheWedge) {
  CrowdPositioner cp;
  cp.SetPositions();
  const auto slots = expectedSlots();
  std::vector<int> front, back;
  for (int s = 0; s < 127; ++s) {
    // The centre row, k = 0, passes both conditions, so its slots belong to the front table as
    // well as the back one.
    if (slots[static_cast<size_t>(s)].second >= 0) front.push_back(s);
    if (slots[static_cast<size_t>(s)].second <= 0) back.push_back(s);
  }
  EXPECT_EQ(std::vector<int>(cp.frontArmyValues.begin(), cp.frontArmyValues.end()), front);
  // The archers' table lists 93 twice and 94 not at all.
  std::replace(back.begin(), back.end(), 94, 93);
  EXPECT_EQ(std::vector<int>(cp.backArmyValues.begin(), cp.backArmyValues.end()), back);
  // Entries 53 and 54 are the two places where the list derived from the rows has 93 and 94.
  EXPECT_EQ(cp.backArmyValues[53], 93);
  EXPECT_EQ(cp.backArmyValues[54], 93);
  std::vector<int> wedge;
  for (int s = 0; s < 127; ++s) {
    const auto [a, k] = slots[static_cast<size_t>(s)];
    // The wedge widens by one column on each side per row. Slot 5 at (-0.5, 0.5) is inside, while
    // slot 11 at (-1.5, 0.5) is in the same row but too far out.
    if (k >= 0 && std::fabs(a) <= k + 1e-6f) wedge.push_back(s);
  }
  EXPECT_EQ(std::vector<int>(cp.frontestArmyValues.begin(), cp.frontestArmyValues.end()), wedge);
}

TEST_F(Formation, CreationMakesThePoolAndPlacesTheStartingSoldiers) {
  CrowdPositioner& cp = army({.pool = 61, .position = Vector3(3, 0, 5)});
  // The four lists run in parallel: the same index means the same soldier in each, so they must
  // all be as long as the pool, not as the number in play.
  ASSERT_EQ(cp.children.size(), 61u);
  ASSERT_EQ(cp.flock.size(), 61u);
  ASSERT_EQ(cp.occupiedPos.size(), 61u);
  ASSERT_EQ(cp.goingForward.size(), 61u);
  EXPECT_EQ(activeSlots(cp), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(cp.currentActiveChildren, 10);
  EXPECT_EQ(cp.numberText->text, "10");
  for (int k = 0; k < 61; ++k) {
    EXPECT_EQ(soldierAt(cp, k).index, k);
    EXPECT_EQ(soldierAt(cp, k)._weap, WEAPON::FIST);
    // The whole pool exists from the start, but only the ten starting soldiers occupy their slots.
    // The others wait with a fist and an index already set.
    EXPECT_EQ(cp.occupiedPos[static_cast<size_t>(k)], k < 10);
    EXPECT_EQ(cp.children[static_cast<size_t>(k)]->transform().parent(), &cp.transform());
    EXPECT_EQ(flockAt(cp, k).crowdPositioner.get(), &cp);
    EXPECT_EQ(flockAt(cp, k).life, 2.0f);
  }
  // Slot 9 is (a, k) = (-1.5, -0.5) from the army's position.
  EXPECT_EQ(cp.children[9]->transform().position(), Vector3(3 - 1.5f, 0, 5 - 0.866f));
}

TEST_F(Formation, AnEmptyStartShowsZero) {
  CrowdPositioner& cp = army({.aliveStart = 0});
  EXPECT_TRUE(activeSlots(cp).empty());
  EXPECT_EQ(cp.currentActiveChildren, 0);
  EXPECT_EQ(cp.numberText->text, "0");
  const auto active = cp.getActiveChildren();
  EXPECT_TRUE(active.empty());
  // The place is kept from before the call, because with no soldiers there is no average to move
  // the label to.
  const Vector3 label = cp.canvasText->position();
  cp.PutTextOnCenterOfMass();  // no centre to stand over: the label stays put
  EXPECT_EQ(cp.canvasText->position(), label);
}

TEST_F(Formation, TheActiveListFollowsEveryChangeOfPlay) {
  CrowdPositioner& cp = army({.aliveStart = 5});
  // Reads the list afresh at each call and turns it into pool indices, so both membership and
  // order are checked.
  auto slots = [&cp] {
    std::vector<int> out;
    for (GameObject* o : cp.getActiveChildren()) out.push_back(o->getComponent<Soldier>()->index);
    return out;
  };
  EXPECT_EQ(slots(), (std::vector<int>{0, 1, 2, 3, 4}));
  // The soldier's object is switched off directly, without RemoveArmy, so the list has to follow
  // the object's own flag and not just the army's methods.
  cp.children[2]->setActive(false);
  EXPECT_EQ(slots(), (std::vector<int>{0, 1, 3, 4}));
  cp.children[2]->setActive(true);  // back at its place in the pool
  cp.AddArmy(1, WEAPON::FIST);
  EXPECT_EQ(slots(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // A soldier's own flag counts even while the army object is out of play.
  cp.gameObject().setActive(false);
  cp.children[0]->setActive(false);
  EXPECT_EQ(slots(), (std::vector<int>{1, 2, 3, 4, 5}));
  cp.gameObject().setActive(true);

  // A destroyed soldier drops out; the kept references read it as none.
  engine.destroy(*cp.children[4]);
  frames(1);
  // Soldier 0 was switched off above and 4 is destroyed, which leaves these four.
  EXPECT_EQ(slots(), (std::vector<int>{1, 2, 3, 5}));
  // The kept list may still hold an empty reference after a soldier is destroyed, so whoever walks
  // it must test each entry before using it.
  for (const auto& ref : cp.activeChildren()) EXPECT_TRUE(!ref || ref->activeSelf());
}

TEST_F(Formation, ArmyLifeReachesEverySoldier) {
  GameObject& prefab = soldierTemplate();
  // The army is built outside the scene so that its template and life are set before it enters and
  // makes its soldiers.
  GameObject& root = engine.createDetached("Army");
  auto& cp = root.addComponent<CrowdPositioner>();
  cp.childrenPrefab = &prefab;
  cp.initialLife = 7;
  engine.addToScene(root);
  frames(1);
  for (int k = 0; k < 10; ++k) {
    // Both values must be 7 and not the 2 a soldier has otherwise: initialLife is what a later
    // reset restores, curLife what the soldier has now.
    EXPECT_EQ(flockAt(cp, k).initialLife, 7.0f);
    EXPECT_EQ(flockAt(cp, k).curLife, 7.0f);
  }
}

TEST_F(Formation, LabelStandsOverTheCentreOfMassAtItsOwnHeight) {
  CrowdPositioner& one = army({.aliveStart = 1, .position = Vector3(4, 0, 9), .name = "One"});
  one.PutTextOnCenterOfMass();
  EXPECT_EQ(one.canvasText->position(), Vector3(4, 3, 9));

  CrowdPositioner& three = army({.aliveStart = 3, .name = "Three"});  // slots 0, 1, 2
  // Slots 1 and 2 stay at x = -1 and 1 with z = 0. The mean is then x = 0 and z = 3 / 3 = 1, while
  // the label keeps its height of 3.
  three.children[0]->transform().setPosition(Vector3(0, 0, 3));
  three.PutTextOnCenterOfMass();
  const Vector3 label = three.canvasText->position();
  EXPECT_FLOAT_EQ(label.x, 0.0f);
  EXPECT_FLOAT_EQ(label.z, 1.0f);
  EXPECT_FLOAT_EQ(label.y, 3.0f);
}

TEST_F(Formation, LaneRangeKeepsTheOuterSoldiersInTheLane) {
  CrowdPositioner& empty = army({.aliveStart = 0, .name = "Empty"});
  empty.LerpXMovementCenter = 1.5f;
  float lo = 0, hi = 0;
  empty.getMinAndMaxX(lo, hi);
  // With nobody in play the range is the full 12 to each side of the eased lane centre, here -10.5
  // to 13.5.
  EXPECT_EQ(lo, 1.5f - 12.0f);
  EXPECT_EQ(hi, 1.5f + 12.0f);

  CrowdPositioner& cp = army({.aliveStart = 10, .name = "Ten"});  // local x from -2 to +2
  cp.getMinAndMaxX(lo, hi);
  // The outermost soldiers stand at local x of -2 and 2, in slots 7 and 8, so the leader must stay
  // 2 short of each edge: -12 + 2 and 12 - 2.
  EXPECT_EQ(lo, -10.0f);
  EXPECT_EQ(hi, 10.0f);
  // The same bounds must also be found in the army's fields after the call.
  EXPECT_EQ(cp.minXPosition, -10.0f);
  EXPECT_EQ(cp.maxXPosition, 10.0f);

  // A soldier out of play does not narrow the range.
  cp.children[7]->setActive(false);
  cp.getMinAndMaxX(lo, hi);
  // With slot 7 out, the leftmost soldier is slot 9 at -1.5, so the left bound moves out to -12 +
  // 1.5. Slot 8 still holds the right bound at 10.
  EXPECT_EQ(lo, -10.5f);
  EXPECT_EQ(hi, 10.0f);

  cp.xMovementRange = 8;
  // These getters do not allow for the soldiers' width: slot 8 still stands at 2, yet the right
  // bound is 12.
  EXPECT_EQ(cp.getMinXPosition(), -12.0f);
  EXPECT_EQ(cp.getMaxXPosition(), 12.0f);
}

TEST_F(Formation, LaneCentreEasesTowardsItsTargetAndArrives) {
  CrowdPositioner& cp = army({.aliveStart = 0});
  cp.xMovementCenter = 13.5f;
  frames(1);
  // A frame first covers a share kDt of the way left, then adds a fixed step of at most kDt / 5.
  // The share alone would shrink with the distance and keep falling short; the fixed step closes
  // the rest and cannot overshoot, which is why the final check can be exact.
  const float first = platform::mathf::moveTowards(platform::mathf::lerp(0, 13.5f, kDt), 13.5f, kDt / 5);
  EXPECT_EQ(cp.LerpXMovementCenter, first);
  frames(60 * 30);
  EXPECT_EQ(cp.LerpXMovementCenter, 13.5f);
}

}  // namespace
}  // namespace army_test
