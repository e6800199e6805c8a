/*
 * Drops stalactites in two groups as the player's army comes near. Set-up finds the army and fills
 * the dangerous list, and the first frame nearer than setUpDistance moves one entry per archer to
 * the harmless list. Each frame then lowers the lists whose distance limit is met. Killing does
 * not depend on the falling: the trap's trigger volume does it, for as long as arrowsAmount lasts.
 */
#include "traps/stalactite_trap.h"

#include <string>

#include "crowd/crowd_positioner.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "units/flock_base.h"

namespace traps {

using platform::Vector3;

namespace {
void fall(const TransformList& stalactites, float dt) {
  const Vector3 drop = Vector3::up() * (-StalactiteTrap::kFallSpeed * dt);
  for (const auto& s : stalactites)
    if (s) s->translate(drop);
}
}  // namespace

void StalactiteTrap::onSetUp() {
  const PlayerArmy army = findPlayerArmy();
  targetPlayer = army.transform;
  crowd = army.positioner;
  // Children are appended, so entries already in the registered list stay in front and are shot
  // down first.
  if (StalactitesTransform)
    for (platform::Transform* s : StalactitesTransform->children()) stalactiteTransforms.push_back(s);
  showCount();
}

void StalactiteTrap::onFrame() {
  if (!targetPlayer) return;
  dist = Vector3::distance(targetPlayer->position(), transform().position());
  // The split comes before either list moves in this frame, so a stalactite just shot down falls
  // as a harmless one.
  if (dist < static_cast<float>(setUpDistance) && !setUped) {
    SetStalactitesNoDamage();
    setUped = true;
  }
  // With setUpDistance at 30, the split happens below 30, the harmless ones fall below 28 and the
  // dangerous ones below 10.
  const float dt = platform::Engine::current().time().frameTime;
  // Widened before the subtraction so that no level value can overflow it.
  if (dist < static_cast<float>(static_cast<int64_t>(setUpDistance) - 2)) fall(stalactiteNoDamage, dt);
  if (dist < kDangerDistance) fall(stalactiteTransforms, dt);
}

void StalactiteTrap::SetStalactitesNoDamage() {
  if (!crowd) return;
  for (platform::GameObject* soldier : crowd->getActiveChildren()) {
    units::FlockBase* flock = soldier->getComponent<units::FlockBase>();
    if (!flock || flock->getWeapon() != WEAPON::BOW_AND_ARROW) continue;
    if (stalactiteTransforms.empty()) continue;  // nothing left for this archer to shoot
    stalactiteNoDamage.push_back(stalactiteTransforms.front());
    stalactiteTransforms.erase(stalactiteTransforms.begin());
    // Every stalactite shot down also costs the trap one kill: 13 with four archers and enough
    // stalactites leaves 9.
    arrowsAmount = oneLess(arrowsAmount);
    showCount();
  }
}

void StalactiteTrap::onTriggerEntry(platform::Collider& other) {
  platform::GameObject& entering = other.gameObject();
  if (hasTouchedAPlayer || !entering.compareTag("Player") || arrowsAmount < 1) return;
  units::FlockBase* soldier = entering.getComponent<units::FlockBase>();
  if (!soldier) return;  // not a soldier: nothing to kill, and the count stays
  soldier->getDamagedBy(kKillDamage, units::DeathCause::stalactite);
  --arrowsAmount;
}

// Shows the dangerous stalactites left, not arrowsAmount, so a kill does not change the label.
void StalactiteTrap::showCount() {
  if (arrowsAmountTxt) arrowsAmountTxt->text = std::to_string(stalactiteTransforms.size());
}

void registerStalactiteTrap() {
  using S = StalactiteTrap;
  platform::registry()
      .add<S>("StalactiteTrap")
      .field("arrowsAmount", &S::arrowsAmount)
      .field("setUpDistance", &S::setUpDistance)
      .field("StalactitesTransform", &S::StalactitesTransform)
      .field("stalactiteTransforms", &S::stalactiteTransforms)
      .field("hasTouchedAPlayer", &S::hasTouchedAPlayer)
      .field("arrowsAmountTxt", &S::arrowsAmountTxt)
      .field("stalactiteNoDamage", &S::stalactiteNoDamage)
      .field("crowd", &S::crowd)
      .field("dist", &S::dist)
      .field("setUped", &S::setUped)
      .field("unitsToDestroy", &S::unitsToDestroy)
      .field("targetPlayer", &S::targetPlayer)
      .op("SetStalactitesNoDamage", &S::SetStalactitesNoDamage);
}

}  // namespace traps
