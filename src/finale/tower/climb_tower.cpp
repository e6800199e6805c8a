/*
 * Takes the army over at a trigger tagged "Tower" and moves its soldiers by writing their
 * transforms. onTriggerEntry stores the tower's markers, builds units and the parallel ucvList,
 * and switches off the army's own movement; from then on onFrame advances each record through
 * stepClimber and afterwards aims the end camera. The records end in LEAVING_CLIMBING, the state
 * TowerClimbEnd waits for.
 */
#include "finale/tower/climb_tower.h"

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "finale/carried_ram/end_level.h"
#include "finale/tower/camera_end_movement.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "units/flock_base.h"

namespace finale {

using platform::Transform;
using platform::Vector3;

void ClimbTower::onSetUp() {
  _cp = gameObject().getComponent<crowd::CrowdPositioner>();
  endLevel = platform::Engine::current().find("pref_end_level");
  _el = endLevel ? endLevel->getComponent<EndLevel>() : nullptr;
}

void ClimbTower::onTriggerEntry(platform::Collider& other) {
  if (!other.gameObject().compareTag("Tower")) return;
  Transform* tower = other.gameObject().transform().parent();
  if (!tower) return;
  Transform* gateLeft = tower->findChild("Left_Pos");
  Transform* gateRight = tower->findChild("Right_Pos");
  Transform* center = tower->findChild("Center_Pos");
  Transform* stairLeft = tower->findChild("Left_Stair_Pos");
  Transform* stairRight = tower->findChild("Right_Stair_Pos");
  // A tower without its five markers cannot be climbed; the army passes it by.
  if (!gateLeft || !gateRight || !center || !stairLeft || !stairRight) return;
  gateLeftPoint = gateLeft;
  gateRightPoint = gateRight;
  centerPoint = center;
  stairLeftPoint = stairLeft;
  stairRightPoint = stairRight;
  towerTop_ = tower->findChild("Top_Pos");

  // The order matters: SetMaxLeftRight measures the units just collected, and SetGoingToDoor needs
  // both that width and the gate points stored above.
  SetUnits();
  SetMaxLeftRight();
  SetGoingToDoor();
  enteringTower = true;
  if (moveCamera) {
    moveCamera->setEnabled(true);
    if (const auto* lens = moveCamera->gameObject().getComponent<platform::Camera>()) endCamera_.takeOver(*lens);
  }
  // Leader, positioner and flocking are disabled because they could otherwise move the same
  // soldiers that stepClimber places. The loop relies on units being filled already.
  if (auto* leader = gameObject().getComponent<crowd::TargetMovement>()) leader->setEnabled(false);
  if (_cp) _cp->setEnabled(false);
  for (const auto& soldier : units)
    if (soldier)
      if (auto* flock = soldier->getComponent<units::FlockBase>()) flock->setEnabled(false);
}

void ClimbTower::SetUnits() {
  units.clear();
  if (!_cp) return;
  const auto& pool = _cp->children;
  // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty pool. A
  // pool of 5 is read at 0 to 3.
  for (size_t i = 0; i + 1 < pool.size(); ++i)
    if (pool[i] && pool[i]->activeInHierarchy()) units.push_back(pool[i]);
}

void ClimbTower::SetMaxLeftRight() {
  // Starting at -1 and 1 keeps the width at 2 or more, so SetGoingToDoor never divides by zero,
  // even for one soldier.
  max_left = -1.0f;
  max_right = 1.0f;
  for (const auto& soldier : units) {
    if (!soldier) continue;
    const float s = soldier->transform().localPosition().x;
    if (s < max_left) max_left = s;
    if (s > max_right) max_right = s;
  }
}

void ClimbTower::SetGoingToDoor() {
  ucvList.clear();
  // Heights add up over successive towers: from 0 with a towerHeight of 12, the first climb stops
  // at 12 and the second at 24.
  nextTowerHeight += towerHeight;
  for (const auto& soldier : units) {
    UnitsClimbingValues record;
    if (soldier && gateLeftPoint && gateRightPoint) {
      const Vector3 local = soldier->transform().localPosition();
      // With limits -3 and 5, a soldier at x = 1 gets (1 + 3) / 8 = 0.5, the middle of the door.
      record.xUnitDist = (local.x - max_left) / (max_right - max_left);
      record.targetPos = alongLine(*gateLeftPoint, *gateRightPoint, record.xUnitDist, local.y);
    }
    // Pushed even for a missing soldier, so that entry i keeps matching units[i].
    ucvList.push_back(record);
  }
}

void ClimbTower::onFrame() {
  if (enteringTower) ClimbingTowerUpdate();
}

void ClimbTower::ClimbingTowerUpdate() {
  const float dt = platform::Engine::current().time().frameTime;
  for (size_t i = 0; i < units.size() && i < ucvList.size(); ++i) {
    if (!units[i]) continue;
    UnitsClimbingValues record = ucvList[i];
    stepClimber(units[i]->transform(), record, dt);
    ucvList[i] = record;
  }
  // Runs after the steps, so the camera is aimed at this frame's positions.
  frameClimb(dt);
}

void ClimbTower::frameClimb(float dt) {
  platform::Camera* lens = moveCamera ? moveCamera->gameObject().getComponent<platform::Camera>() : nullptr;
  // A tower without a "Top_Pos" marker is climbed all the same, but the camera is not aimed.
  if (!lens || !towerTop_) return;
  // The whole tower, from its top to the stair's foot, and every climber.
  std::vector<Vector3> shown = {towerTop_->position()};
  if (stairLeftPoint) shown.push_back(stairLeftPoint->position());
  if (stairRightPoint) shown.push_back(stairRightPoint->position());
  for (const auto& soldier : units)
    if (soldier && soldier->activeInHierarchy()) shown.push_back(soldier->transform().position());
  endCamera_.aim(*lens, shown, dt);
}

void ClimbTower::stepClimber(Transform& soldier, UnitsClimbingValues& record, float dt) {
  switch (record._CS) {
    case CLIMBING_STATE::GOING_TO_DOOR:
    case CLIMBING_STATE::GOING_TO_STAIRS: {
      const Vector3 p = Vector3::moveTowards(soldier.position(), record.targetPos, forwardVelocity * dt);
      soldier.setPosition(p);
      // moveTowards does not overshoot, so the last step lands on the target and the state changes
      // in that same frame.
      if (p != record.targetPos) return;
      if (record._CS == CLIMBING_STATE::GOING_TO_DOOR && stairLeftPoint && stairRightPoint) {
        const Vector3 foot = alongLine(*stairLeftPoint, *stairRightPoint, record.xUnitDist, soldier.localPosition().y);
        record = {CLIMBING_STATE::GOING_TO_STAIRS, record.xUnitDist, false, foot};
      } else if (record._CS == CLIMBING_STATE::GOING_TO_STAIRS) {
        record = {CLIMBING_STATE::CLIMBING_STAIRS, record.xUnitDist, false, Vector3::zero()};
      }
      return;
    }
    case CLIMBING_STATE::CLIMBING_STAIRS: {
      soldier.translate(Vector3(0, yVelocity * dt, 0));
      // Rising and turning together make the spiral. At 2 units and 90 degrees per second, a full
      // turn takes 4 seconds and gains 8 units.
      if (centerPoint) soldier.rotateAround(centerPoint->position(), Vector3::up(), angleVelocity * dt);
      const Vector3 p = soldier.position();
      if (p.y > nextTowerHeight) {
        // Cuts off the overshoot of the last step: with the stop at 12, a rise from 11.98 to 12.04
        // is set back to 12.
        soldier.setPosition(Vector3(p.x, nextTowerHeight, p.z));
        record = {CLIMBING_STATE::LEAVING_CLIMBING, 0.0f, true, Vector3::zero()};
      }
      return;
    }
    case CLIMBING_STATE::LEAVING_CLIMBING:
      return;
  }
}

Vector3 ClimbTower::alongLine(const Transform& left, const Transform& right, float d, float y) {
  const Vector3 l = left.position();
  const Vector3 r = right.position();
  // d = 0 gives the left marker and d = 1 the right; d = 0.25 between x = 2 and x = 10 gives 4.
  return Vector3(l.x + d * (r.x - l.x), y, l.z + d * (r.z - l.z));
}

}  // namespace finale
