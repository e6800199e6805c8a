/*
 * Turns soldiers that touch the end trigger into carriers of a ram. Set-up fixes the grid of
 * places they walk to after the run; each accepted touch then appends one entry to unitList,
 * unitPositionList and arieteList, which stay in step index for index. At the fortieth carrier, or
 * when the army's count reaches zero, completeRam binds carriers and segments to the ram object,
 * and handOverArmy switches the army's own movement off and the ram on.
 */
#include "finale/carried_ram/end_level.h"

#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "finale/carried_ram/unit_ariete_controller.h"
#include "finale/player_movers.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace finale {

using platform::GameObject;
using platform::Vector3;

void EndLevel::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  joystick = engine.find("JoystickCanvas");
  if (GameObject* flock = feature_gate::findPlayerArmy(engine)) _cp = flock->getComponent<crowd::CrowdPositioner>();

  // Four columns 3 apart, ten rows 5 apart, from the front left.
  endPosition.resize(kMaxCarriers);
  cont = 0;
  endPositionZ = 410.0f;
  for (int row = 0; row < 10; ++row) {
    endPositionX = 6.0f;
    for (int column = 0; column < 4; ++column) {
      // The index is row * 4 + column: 0 is (6, 0, 410), 5 is (3, 0, 405) and 39 is (-3, 0, 365).
      endPosition[static_cast<size_t>(cont)] = Vector3(endPositionX, 0, endPositionZ);
      ++cont;
      endPositionX -= 3.0f;
    }
    endPositionZ -= 5.0f;
  }
}

void EndLevel::onTriggerEntry(platform::Collider& other) {
  GameObject& soldier = other.gameObject();
  if (!soldier.compareTag("Player")) return;
  if (joystick) joystick->setActive(false);

  // completeRam and handOverArmy use unitAriete and target without checking them; finding both
  // components here is what guarantees them.
  UnitArieteController* ram = unitAriete ? unitAriete->getComponent<UnitArieteController>() : nullptr;
  crowd::CrowdPositioner* army = target ? target->getComponent<crowd::CrowdPositioner>() : nullptr;
  if (!ram || !army) return;  // the loader requires both; a code-built level without them does nothing
  if (ram->unitArietCont >= kMaxCarriers) return;
  // A carrier that passes through the trigger again (it moves with the ram) is not a new one.
  if (std::find(unitList.begin(), unitList.end(), platform::Ref<GameObject>(&soldier)) != unitList.end()) return;

  unitList.push_back(&soldier);
  army->currentActiveChildren -= 1;
  // Slots alternate sides and step back by one: (1.3, 0, 290), (-1.3, 0, 289), (1.3, 0, 288).
  unitPositionList.push_back(Vector3(side, 0, unitPosition));
  if (ariete) {
    const Vector3 model = ariete->transform().position();
    GameObject& segment = platform::Engine::current().instantiate(*ariete, Vector3(0, model.y, unitPosition),
                                                                   ariete->transform().rotation());
    arieteList.push_back(&segment);
    // The first log is the ram's front (the carriers' first slot is the ram's own place): its
    // iron head shows from then on.
    if (arieteList.size() == 1)
      if (auto* head = unitAriete->getComponent<platform::MeshRenderer>()) head->setEnabled(true);
  } else {
    // The null entry keeps this list as long as unitList, since completeRam reads both with the
    // same index.
    arieteList.push_back(nullptr);
  }
  unitPosition -= 1.0f;
  side = -side;
  ram->unitArietCont += 1;

  if (ram->unitArietCont == kMaxCarriers) {
    if (nextLevel) nextLevel->transform().setPosition(Vector3(0, 100, 0));
    completeRam(true);
    army->currentActiveChildren = army->currentActiveChildren > 0 ? kMaxCarriers : static_cast<int32_t>(unitList.size());
  } else {
    if (nextLevel) nextLevel->setActive(true);
    if (army->currentActiveChildren > 0) return;
    completeRam(false);
    // Taking carriers has counted the army down to zero; this sets the count back to the number of
    // carriers, one list entry each.
    army->currentActiveChildren = static_cast<int32_t>(arieteList.size());
  }
  handOverArmy();
}

void EndLevel::completeRam(bool reversed) {
  platform::Transform& ram = unitAriete->transform();
  const size_t n = unitList.size();
  for (size_t i = 0; i < n; ++i) {
    if (arieteList[i]) arieteList[i]->transform().setParent(&ram, true);
    GameObject* carrier = unitList[i].get();
    if (!carrier) continue;
    // With 40 carriers and reversed, carrier 0 gets place 39 and carrier 39 gets place 0; not
    // reversed, carrier 6 gets place 6.
    if (auto* tower = carrier->getComponent<PlayerFindTower>())
      tower->towerEndPosition = endPosition[reversed ? n - 1 - i : i];
    carrier->transform().setParent(&ram, true);
    // The walk ends exactly on the slot saved at the touch; the ram starts running when the last
    // carrier's position equals its slot.
    if (auto* walk = carrier->getComponent<PlayerFindEnd>()) {
      walk->targetPosition = unitPositionList[i];
      walk->setEnabled(true);
    }
  }
}

void EndLevel::handOverArmy() {
  // Once this component is off, CountFollowsArmy takes over placing the count label.
  if (auto* cp = target->getComponent<crowd::CrowdPositioner>()) cp->setEnabled(false);
  if (auto* tm = target->getComponent<crowd::TargetMovement>()) tm->setEnabled(false);
  target->transform().setParent(&unitAriete->transform(), true);
  if (auto* ram = unitAriete->getComponent<UnitArieteController>()) ram->setEnabled(true);
}

}  // namespace finale
