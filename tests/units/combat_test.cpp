// A soldier in a fight: the blow of each weapon, the choice of opponent, closing in against
// striking, the attack cycle, the archer's two long shots and the axe's sweep.
#include <cmath>
#include <functional>
#include <vector>

#include "units/fight_fixture.h"

namespace army_test {
namespace {

constexpr float kSixteenth = 0.0625f;  // a frame time that adds up exactly

class Combat : public FightFixture {
 protected:
  // One player's soldier facing one enemy soldier, `gap` apart along the track; the enemy
  // soldier holds still with plenty of life.
  void duel(WEAPON attacker, float gap) {
    twoArmies(1, 1);
    startFight();
    p = &flockAt(*player, 0);
    e = &hold(flockAt(*enemy, 0));
    p->changeWeapon(attacker);
    p->transform().setPosition(Vector3(0, 0, 5));
    e->transform().setPosition(Vector3(0, 0, 5 + gap));
    e->life = 100;
  }

  // Frames (1-based) in which the enemy soldier lost life, over n frames of length dt.
  std::vector<int> hitFrames(int n, float dt) {
    std::vector<int> hits;
    for (int i = 1; i <= n; ++i) {
      const float before = e->life;
      frames(1, dt);
      if (e->life < before) hits.push_back(i);
    }
    return hits;
  }

  // The enemy soldier the lookout should choose: a scan of the enemy army's soldiers in play
  // over their full world poses.
  platform::Transform* nearestByWorldPose(FlockBase& lookout) {
    const Vector3 here = lookout.transform().position();
    platform::Transform* best = nullptr;
    float bestDistance = 0;
    for (GameObject* o : enemy->getActiveChildren()) {
      const float d = Vector3::distance(o->transform().position(), here);
      if (!best || d < bestDistance) {
        best = &o->transform();
        bestDistance = d;
      }
    }
    return best;
  }

  FlockBase* p = nullptr;
  FlockBase* e = nullptr;
};

TEST_F(Combat, EachWeaponDealsItsDamageAtTheHitMoment) {
  struct Case {
    WEAPON attacker, opponent;
    float damage;
  };
  const Case cases[] = {
      {WEAPON::FIST, WEAPON::FIST, 0},          {WEAPON::FIST, WEAPON::SHIELD, 0},
      {WEAPON::BOW_AND_ARROW, WEAPON::SHIELD, 0.5f}, {WEAPON::BOW_AND_ARROW, WEAPON::FIST, 1},
      {WEAPON::BOW_AND_ARROW, WEAPON::SWORD, 1},     {WEAPON::BOW_AND_ARROW, WEAPON::BOW_AND_ARROW, 1},
      {WEAPON::SWORD, WEAPON::BOW_AND_ARROW, 2},     {WEAPON::SWORD, WEAPON::SHIELD, 4},
      {WEAPON::SWORD, WEAPON::AXE, 4},               {WEAPON::SWORD, WEAPON::SWORD, 4},
      {WEAPON::AXE, WEAPON::SHIELD, 1},              {WEAPON::AXE, WEAPON::SWORD, 1},
      {WEAPON::SHIELD, WEAPON::SWORD, 1},            {WEAPON::SHIELD, WEAPON::BOW_AND_ARROW, 2},
      {WEAPON::SHIELD, WEAPON::SHIELD, 2},           {WEAPON::SHIELD, WEAPON::FIST, 2},
  };
  twoArmies(1, 1);
  FlockBase& attacker = hold(flockAt(*player, 0));
  FlockBase& opponent = hold(flockAt(*enemy, 0));
  // Straight ahead of the attacker, at the height of the axe's rays.
  attacker.transform().setPosition(Vector3(0, 1, 0));
  attacker.transform().setRotation(platform::Quaternion::identity());
  opponent.transform().setPosition(Vector3(0, 0, 1));
  frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.attacker) << " on " << static_cast<int>(c.opponent));
    attacker.changeWeapon(c.attacker);
    opponent.changeWeapon(c.opponent);
    opponent.life = 10;
    attacker.currentEnemy = &opponent.transform();
    attacker.timeCurrentAttack = 0.24f;
    attacker.Attack();
    EXPECT_FLOAT_EQ(10 - opponent.life, c.damage);
    EXPECT_FLOAT_EQ(FlockBase::blowDamage(c.attacker, c.opponent), c.damage);
  }
  EXPECT_EQ(FlockBase::blowDamage(static_cast<WEAPON>(7), WEAPON::FIST), 0.0f);
}

TEST_F(Combat, TheNearestOpponentWinsAndTiesGoToTheEarlierInThePool) {
  twoArmies(3, 3);
  for (int k = 0; k < 3; ++k) {
    hold(flockAt(*player, k));
    hold(flockAt(*enemy, k));
  }
  player->RemoveArmy(0);
  enemy->RemoveArmy(0);
  leader().currentEnemyCrowdScript = enemy;
  FlockBase& p1 = flockAt(*player, 1);
  FlockBase& p2 = flockAt(*player, 2);
  FlockBase& e1 = flockAt(*enemy, 1);
  FlockBase& e2 = flockAt(*enemy, 2);
  p1.transform().setPosition(Vector3(-1, 0, 0));
  p2.transform().setPosition(Vector3(1, 0, 0));
  e1.transform().setPosition(Vector3(-1, 0, 30));
  e2.transform().setPosition(Vector3(1, 0, 30));

  FlockBase& lookout = flockAt(*player, 1);
  lookout.transform().setPosition(Vector3(0, 0, 0));
  lookout.GetClosestEnemy();
  EXPECT_EQ(lookout.currentEnemy.get(), &e1.transform());  // an exact tie
  // A tie of distances between different squares: the earlier soldier's square is the larger by
  // a rounding, and its root is the same. It is still the earlier one that wins.
  e1.transform().setPosition(Vector3(3, 0.0015f, 4));
  e2.transform().setPosition(Vector3(0, 0, 5));
  const float earlier = (e1.transform().position() - lookout.transform().position()).sqrMagnitude();
  const float later = (e2.transform().position() - lookout.transform().position()).sqrMagnitude();
  ASSERT_GT(earlier, later);
  ASSERT_EQ(std::sqrt(earlier), std::sqrt(later));
  lookout.GetClosestEnemy();
  EXPECT_EQ(lookout.currentEnemy.get(), &e1.transform());
  e1.transform().setPosition(Vector3(-1, 0, 30));
  e2.transform().setPosition(Vector3(0.999f, 0, 30));
  lookout.GetClosestEnemy();
  EXPECT_EQ(lookout.currentEnemy.get(), &e2.transform());

  // Enemy soldiers scan the leader point's army the same way.
  p1.transform().setPosition(Vector3(-1, 0, 0));
  e1.transform().setPosition(Vector3(0, 0, 30));
  e1.GetClosestEnemy();
  EXPECT_EQ(e1.currentEnemy.get(), &p1.transform());

  leader().currentEnemyCrowdScript = nullptr;
  lookout.GetClosestEnemy();
  EXPECT_EQ(lookout.currentEnemy.get(), nullptr);
}

TEST_F(Combat, TheNearestOpponentIsMeasuredWhereItStandsInTheWorld) {
  struct Case {
    const char* what;
    float armyTurn = 0;            // degrees about up
    Vector3 armyScale = Vector3::one();
    bool turnedHolder = false;     // the army under an object at z 30 turned 90 degrees
    bool plainHolder = false;      // the army under an unturned object at z 10
    bool carriedOff = false;       // slot 3 moved under an object at z 28 turned about
    bool thrownToInfinity = false;  // slot 0's local x infinite
    int nearest;
  };
  const Case cases[] = {
      {.what = "plain army", .nearest = 1},
      {.what = "turned army", .armyTurn = 90, .nearest = 2},
      {.what = "mirrored army", .armyScale = Vector3(1, 1, -1), .nearest = 3},
      {.what = "army under a turned object", .turnedHolder = true, .nearest = 2},
      {.what = "army under a plain object", .plainHolder = true, .nearest = 1},
      {.what = "opponent carried off", .carriedOff = true, .nearest = 3},
      // Its pose reads as not-a-number, which no later distance beats.
      {.what = "opponent thrown to infinity", .thrownToInfinity = true, .nearest = 0},
  };
  const Vector3 locals[] = {{-5, 0, 0}, {0, 0, -3}, {5, 0, 0}, {0, 0, 3}};
  twoArmies(1, 4);
  startFight();
  FlockBase& lookout = hold(flockAt(*player, 0));
  lookout.transform().setPosition(Vector3());
  for (int k = 0; k < 4; ++k) hold(flockAt(*enemy, k));
  platform::Transform& army = enemy->transform();
  GameObject& holder = engine.createObject("Holder");
  GameObject& ram = engine.createObject("Ram");
  ram.transform().setPosition(Vector3(0, 0, 28));
  ram.transform().setLocalEulerAngles(Vector3(0, 180, 0));

  auto byWorldPose = [&] { return nearestByWorldPose(lookout); };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    army.setParent(c.turnedHolder || c.plainHolder ? &holder.transform() : nullptr, false);
    holder.transform().setLocalPosition(Vector3(0, 0, c.turnedHolder ? 30.0f : 10.0f));
    holder.transform().setLocalEulerAngles(Vector3(0, c.turnedHolder ? 90.0f : 0.0f, 0));
    army.setLocalPosition(Vector3(0, 0, c.turnedHolder ? 0.0f : c.plainHolder ? 20.0f : 30.0f));
    army.setLocalEulerAngles(Vector3(0, c.armyTurn, 0));
    army.setLocalScale(c.armyScale);
    for (int k = 0; k < 4; ++k) {
      platform::Transform& t = flockAt(*enemy, k).transform();
      t.setParent(k == 3 && c.carriedOff ? &ram.transform() : &army, false);
      t.setLocalPosition(locals[k]);
    }
    if (c.thrownToInfinity) flockAt(*enemy, 0).transform().setLocalPosition(Vector3(INFINITY, 0, 0));

    lookout.GetClosestEnemy();
    EXPECT_EQ(lookout.currentEnemy.get(), byWorldPose());
    EXPECT_EQ(lookout.currentEnemy.get(), &flockAt(*enemy, c.nearest).transform());
  }
}

TEST_F(Combat, TheNearestOpponentFollowsEveryWayTheOpposingArmyChanges) {
  // Each step changes which opponent is nearest: an answer kept from before the step fails.
  twoArmies(1, 5);
  startFight();
  FlockBase& lookout = hold(flockAt(*player, 0));
  lookout.transform().setPosition(Vector3());
  for (int k = 0; k < 5; ++k) hold(flockAt(*enemy, k));
  platform::Transform& army = enemy->transform();
  GameObject& holder = engine.createObject("Holder");
  GameObject& ram = engine.createObject("Ram");
  ram.transform().setPosition(Vector3(0, 0, -38));
  army.setParent(&holder.transform(), false);
  army.setLocalPosition(Vector3(0, 0, 30));
  const Vector3 locals[] = {{-5, 0, 0}, {0, 0, -3}, {5, 0, 0}, {0, 0, 3}, {0, 0, 9}};
  for (int k = 0; k < 5; ++k) flockAt(*enemy, k).transform().setLocalPosition(locals[k]);
  auto soldier = [&](int k) -> platform::Transform& { return flockAt(*enemy, k).transform(); };

  auto byWorldPose = [&] { return nearestByWorldPose(lookout); };

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"an opponent steps closer", [&] { soldier(2).setPosition(Vector3(0, 0, 20)); }},
      {"the army turns about", [&] { army.setLocalEulerAngles(Vector3(0, 180, 0)); }},
      {"the army's holder moves", [&] { holder.transform().setLocalPosition(Vector3(0, 0, -50)); }},
      {"the army is mirrored", [&] { army.setLocalScale(Vector3(1, 1, -1)); }},
      {"the nearest falls", [&] { enemy->RemoveArmy(byWorldPose()->gameObject().getComponent<units::Soldier>()->index); }},
      {"the lookout steps back", [&] { lookout.transform().setPosition(Vector3(0, 0, -40)); }},
      {"the nearest is destroyed", [&] { engine.destroyImmediate(byWorldPose()->gameObject()); }},
      // Last: soldiers under two parents are read again at every call.
      {"an opponent is carried off", [&] { soldier(0).setParent(&ram.transform(), false); }},
      {"the carrier moves", [&] { ram.transform().setPosition(Vector3(40, 0, 0)); }},
  };
  lookout.GetClosestEnemy();
  ASSERT_EQ(lookout.currentEnemy.get(), byWorldPose());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    platform::Transform* before = byWorldPose();
    step.change();
    ASSERT_NE(byWorldPose(), before);
    lookout.GetClosestEnemy();
    EXPECT_EQ(lookout.currentEnemy.get(), byWorldPose());
  }
}

TEST_F(Combat, AnOpponentAtExactlyTheRangeIsStruckAndOneAHairFartherApproached) {
  duel(WEAPON::FIST, 1.0f);
  ASSERT_EQ(p->curAttackRange, 1.0f);
  const int strikes = p->animator->triggerCount("Attack");
  frames(1);
  EXPECT_EQ(p->transform().position(), Vector3(0, 0, 5));
  EXPECT_EQ(p->rg->constraints, platform::RigidBodyConstraints::freezeAll);
  EXPECT_EQ(p->animator->triggerCount("Attack"), strikes + 1);
  EXPECT_FLOAT_EQ(p->timeCurrentAttack, kDt);
  EXPECT_EQ(p->currentEnemy.get(), &e->transform());

  e->transform().setPosition(Vector3(0, 0, 6.00001f));
  ASSERT_GT(Vector3::distance(p->transform().position(), e->transform().position()), 1.0f);
  frames(1);
  EXPECT_FLOAT_EQ(p->transform().position().z, 5 + 8 * kDt);
  EXPECT_EQ(p->rg->constraints, platform::RigidBodyConstraints::freezeRotation);
  EXPECT_EQ(p->animator->triggerCount("Attack"), strikes + 1);
  EXPECT_FLOAT_EQ(p->timeCurrentAttack, kDt);
  EXPECT_EQ(e->life, 100);  // fists never hurt
}

TEST_F(Combat, TheFirstHitLandsAfterAQuarterSecondAndThenEveryHalfSecond) {
  duel(WEAPON::SWORD, 1.0f);
  EXPECT_EQ(hitFrames(8, kSixteenth), (std::vector<int>{4}));
  EXPECT_EQ(p->timeCurrentAttack, 0.5f);  // wraps only once past half a second
  EXPECT_EQ(hitFrames(16, kSixteenth), (std::vector<int>{4, 12}));  // frames 12 and 20
  EXPECT_FLOAT_EQ(e->life, 100 - 3 * 4);
}

TEST_F(Combat, AFrameThatJumpsPastTheWholeCycleStillLandsItsHit) {
  duel(WEAPON::SWORD, 1.0f);
  p->timeCurrentAttack = 0.2f;
  frames(1, 0.32f);
  EXPECT_FLOAT_EQ(e->life, 96);
  EXPECT_FLOAT_EQ(p->timeCurrentAttack, 0.52f);  // no wrap in the frame of a hit
  frames(1, kSixteenth);
  EXPECT_FLOAT_EQ(e->life, 96);
  EXPECT_FLOAT_EQ(p->timeCurrentAttack, 0.52f + kSixteenth - 0.5f);
}

TEST_F(Combat, AnArcherShootsTwiceFromAfarThenClosesInAndFightsAtCloseRange) {
  duel(WEAPON::BOW_AND_ARROW, 3.0f);
  ASSERT_EQ(p->curAttackRange, p->rangedAttackRange);
  EXPECT_EQ(hitFrames(12, kSixteenth), (std::vector<int>{4, 12}));
  EXPECT_EQ(p->arrowAmmunition, 0);
  EXPECT_EQ(p->curAttackRange, p->meeleeAtackRange);
  EXPECT_EQ(p->transform().position(), Vector3(0, 0, 5));

  frames(1, kSixteenth);
  EXPECT_FLOAT_EQ(p->transform().position().z, 5 + 8 * kSixteenth);
  // Out of arrows it still shoots, with bow damage, once at close range.
  const std::vector<int> later = hitFrames(24, kSixteenth);
  ASSERT_FALSE(later.empty());
  EXPECT_LE(Vector3::distance(p->transform().position(), e->transform().position()), 1.0f);
  EXPECT_FLOAT_EQ(e->life, 100 - 2 - static_cast<float>(later.size()));
}

TEST_F(Combat, ADrawnArrowLeavesTheBowBeforeTheShotAndRestsAfterIt) {
  duel(WEAPON::BOW_AND_ARROW, 3.0f);
  frames(2, kSixteenth);  // 0.125 s into the cycle
  const Vector3 drawn = p->arrow->localPosition();
  EXPECT_NE(drawn, FlockBase::kArrowRest);
  frames(2, kSixteenth);  // the shot
  EXPECT_EQ(p->arrow->localPosition(), FlockBase::kArrowRest);
  EXPECT_EQ(p->arrowAmmunition, 1);
}

TEST_F(Combat, TheAxeSweepHurtsEveryOpponentOnItsTenLinesAndNothingElse) {
  twoArmies(2, 7);
  FlockBase& axeman = hold(flockAt(*player, 0));
  FlockBase& comrade = hold(flockAt(*player, 1));
  axeman.changeWeapon(WEAPON::AXE);
  axeman.transform().setPosition(Vector3(0, 1, 0));
  axeman.transform().setRotation(platform::Quaternion::identity());
  auto along = [](float degrees, float distance) {
    const float r = degrees * platform::kDeg2Rad;
    return Vector3(distance * std::sin(r), 0, distance * std::cos(r));
  };
  struct Spot {
    float degrees, distance;
    bool hit;
  };
  // Positive angles lie to the soldier's right; the sweep runs from 25 right to 20 left.
  const Spot spots[] = {{25, 5, true},  {-20, 5, true}, {0, 5, true},   {0, 40, true},
                        {5, 8, true},   {-30, 5, false}, {35, 5, false}};
  for (int k = 0; k < 7; ++k) {
    FlockBase& f = hold(flockAt(*enemy, k));
    f.transform().setPosition(along(spots[k].degrees, spots[k].distance));
    f.life = 10;
  }
  comrade.transform().setPosition(along(10, 3));
  comrade.life = 10;
  // Track furniture on a line is collected and left alone; it hides nobody behind it.
  GameObject& post = engine.createObject("Post");
  post.addComponent<platform::Collider>().size = Vector3(0.5f, 4, 0.5f);
  post.transform().setPosition(along(5, 4));
  frames(1);

  axeman.currentEnemy = &flockAt(*enemy, 2).transform();
  axeman.timeCurrentAttack = 0.24f;
  axeman.Attack();
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(flockAt(*enemy, k).life, spots[k].hit ? 9 : 10) << spots[k].degrees << " at " << spots[k].distance;
  EXPECT_EQ(comrade.life, 10);
}

TEST_F(Combat, AHitOnAnOpponentThatLeftPlayDealsNothingAndKeepsTheArrows) {
  duel(WEAPON::BOW_AND_ARROW, 3.0f);
  hold(*p);
  p->currentEnemy = &e->transform();
  enemy->RemoveArmy(0);
  p->timeCurrentAttack = 0.24f;
  p->Attack();
  EXPECT_EQ(e->life, 100);
  EXPECT_EQ(p->arrowAmmunition, 2);
  EXPECT_FLOAT_EQ(p->timeCurrentAttack, 0.24f + kDt);
}

TEST_F(Combat, WithNoOpponentLeftSoldiersAdvanceInFormationOnTheOtherArmy) {
  twoArmies(3, 1);
  startFight();
  enemy->RemoveArmy(0);
  FlockBase& f = flockAt(*player, 1);
  const Vector3 start = f.transform().position();
  frames(1);
  EXPECT_EQ(f.currentEnemy.get(), &enemy->transform());
  const Vector3 step = f.transform().position() - start;
  EXPECT_FLOAT_EQ(step.z, 8 * kDt);
  EXPECT_FLOAT_EQ(step.y, 0);

  // Enemy soldiers with nobody left to fight march on the leader point's army object.
  FlockBase& g = flockAt(*enemy, 0);
  enemy->AddArmy(1, WEAPON::FIST);
  for (int k = 0; k < 3; ++k) player->RemoveArmy(k);
  frames(1);
  EXPECT_EQ(g.currentEnemy.get(), &player->transform());
}

}  // namespace
}  // namespace army_test
