// Damage, death and the body colour by life.
#include "support/army_fixture.h"

namespace army_test {
namespace {

using Life = ArmyFixture;

// The upper end of a band belongs to it: life 2 is still band 0 and 2.5 is band 1, with further
// limits at 4, 6 and 8. The last band has no upper end, so 99 is band 4.
TEST_F(Life, BodyColourFollowsTheLifeBand) {
  const std::pair<float, int> bands[] = {{0.5f, 0}, {2, 0}, {2.5f, 1}, {4, 1}, {4.5f, 2}, {6, 2},
                                         {7, 3},    {8, 3}, {8.5f, 4}, {99, 4}};
  CrowdPositioner& cp = army({.aliveStart = 1});
  FlockBase& f = flockAt(cp, 0);
  for (const auto& [life, band] : bands) {
    f.life = life;
    f.changeColorBasedOnLife();
    EXPECT_EQ(f.meshRenderer->material, lifeMaterials[static_cast<size_t>(band)]) << life;
  }
}

TEST_F(Life, ShortMaterialListsColourOnlyTheBandsTheyCover) {
  CrowdPositioner& cp = army({.aliveStart = 1});
  FlockBase& f = flockAt(cp, 0);
  const auto start = f.meshRenderer->material;
  // Life 3 lies in band 1, yet with a list of two the material must stay what it was before the
  // call.
  f.lifeMaterials = {lifeMaterials[0], lifeMaterials[1]};
  f.life = 3;
  f.changeColorBasedOnLife();
  EXPECT_EQ(f.meshRenderer->material, start);

  f.lifeMaterials = {lifeMaterials[0], lifeMaterials[1], lifeMaterials[2]};
  f.life = 5;
  f.changeColorBasedOnLife();
  EXPECT_EQ(f.meshRenderer->material, lifeMaterials[2]);
  // Life 7 is band 3, and a list of three ends at index 2.
  f.life = 7;  // beyond the last band supplied: the body keeps its look
  f.changeColorBasedOnLife();
  EXPECT_EQ(f.meshRenderer->material, lifeMaterials[2]);
}

TEST_F(Life, ASoldierAtZeroOrBelowLeavesItsArmy) {
  struct Case {
    WEAPON weapon;
    float damage;
    bool dies;
  };
  const Case cases[] = {{WEAPON::FIST, 2, true},       {WEAPON::FIST, 1.5f, false}, {WEAPON::SHIELD, 99, true},
                        {WEAPON::SHIELD, 3.5f, false}, {WEAPON::SWORD, 999, true}};
  // Watching starts before the first blow, so the list read at the end covers the whole table.
  engine.service<units::Casualties>().watch();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    CrowdPositioner& cp = army({.aliveStart = 0, .name = "A" + std::to_string(i++)});
    cp.AddArmy(1, c.weapon);
    // The slot is looked up because AddArmy picks it.
    const int slot = activeSlots(cp).at(0);
    FlockBase& f = flockAt(cp, slot);
    // Reaching exactly zero counts as death: 2 kills a fist soldier, while a shield soldier with
    // life 4 survives 3.5 with 0.5 left.
    f.getDamaged(c.damage);
    EXPECT_EQ(cp.children[static_cast<size_t>(slot)]->activeSelf(), !c.dies);
    EXPECT_EQ(cp.currentActiveChildren, c.dies ? 0 : 1);
    if (c.dies) f.getDamaged(c.damage);  // a blow to the dead is no second death
  }
  // A blow is a fight's; each death is kept once.
  const auto& deaths = engine.service<units::Casualties>().list();
  // Three cases die and are struck twice, so a second blow that counted would give six.
  ASSERT_EQ(deaths.size(), 3u);
  for (const units::Casualty& d : deaths) EXPECT_EQ(d.cause, units::DeathCause::fight);
}

TEST_F(Life, EveryHitShowsASparkInFrontOfTheSoldierAndRecolours) {
  CrowdPositioner& cp = army({.aliveStart = 0});
  cp.AddArmy(1, WEAPON::SHIELD);
  GameObject& sparkObject = engine.createObject("Spark");
  cp.hitSparkParticle = &sparkObject.addComponent<platform::ParticleEffect>();
  FlockBase& f = flockAt(cp, 0);
  f.transform().setPosition(Vector3(2, 0, 5));
  f.transform().setRotation(platform::Quaternion::lookRotation(Vector3(1, 0, 0)));
  f.getDamaged(1);
  EXPECT_EQ(f.life, 3.0f);
  // One unit along the soldier's forward, here +x, and one up: (2, 0, 5) becomes (3, 1, 5).
  EXPECT_EQ(sparkObject.transform().position(), Vector3(3, 1, 5));
  EXPECT_EQ(f.meshRenderer->material, lifeMaterials[1]);
  f.getDamaged(3);  // the killing hit sparks too
  // The total over both hits.
  EXPECT_EQ(cp.hitSparkParticle->emittedCount(), 6);
  // 4 - 1 - 3 = 0, which is band 0; the colour is updated even by the hit that kills.
  EXPECT_EQ(f.meshRenderer->material, lifeMaterials[0]);
  EXPECT_FALSE(f.gameObject().activeSelf());
  // A hit on a soldier already out of play does not count it out again.
  f.getDamaged(99);
  EXPECT_EQ(cp.currentActiveChildren, 0);
}

TEST_F(Life, WalkingHealsWithoutRecolouring) {
  ground();
  CrowdPositioner& cp = army({.aliveStart = 1});
  frames(1);
  FlockBase& f = flockAt(cp, 0);
  f.SetLife(5);
  f.getDamaged(2);
  ASSERT_EQ(f.meshRenderer->material, lifeMaterials[1]);
  frames(1);
  EXPECT_EQ(f.life, 5.0f);
  // Life 5 belongs to band 2, but the material is still the one the hit chose at life 3.
  EXPECT_EQ(f.meshRenderer->material, lifeMaterials[1]);
  f.life = 1;
  f.RecoverLife();
  // Recovery goes back to the 5 given to SetLife, not to a value fixed by the weapon.
  EXPECT_EQ(f.life, 5.0f);
}

}  // namespace
}  // namespace army_test
