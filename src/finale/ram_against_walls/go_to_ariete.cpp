/*
 * Reshapes an arriving army into rows with a ram between them. Set-up fills a pool of inactive ram
 * sections; the trigger then centres the army, sets its speed, gives soldiers their row places,
 * frames the view, prepares the drawn ranks and places the ram. Standing places and drawn places
 * are kept apart: layOutRows writes the first into targetDifference, drawRanks stores the
 * difference to the second, and onFrame blends that offset in over a short time.
 */
#include "finale/ram_against_walls/go_to_ariete.h"

#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "units/flock_base.h"

namespace finale {

using platform::GameObject;
using platform::Vector3;

platform::Ref<GoToAriete> GoToAriete::instance;

void GoToAriete::onCreate() { instance = this; }

void GoToAriete::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  targetPlayerFlock = feature_gate::findPlayerArmy(engine);
  if (!arieteSectionPrefab || !arieteParent) return;
  for (int i = 0; i < kSectionPool; ++i) {
    GameObject& section = engine.instantiate(*arieteSectionPrefab, arieteParent.get());
    arieteSectionsList.push_back(&section);
    section.setActive(false);
  }
}

void GoToAriete::onTriggerEntry(platform::Collider& other) {
  GameObject& army = other.gameObject();
  if (!army.compareTag("FlockPoint")) return;
  auto* cp = army.getComponent<crowd::CrowdPositioner>();
  const std::vector<GameObject*> soldiers = cp ? cp->getActiveChildren() : std::vector<GameObject*>{};

  if (targetPlayerFlock) {
    if (platform::Transform* stick = targetPlayerFlock->transform().findChild("JoystickCanvas"))
      stick->gameObject().setActive(false);
    const Vector3 p = targetPlayerFlock->transform().position();
    targetPlayerFlock->transform().setPosition(Vector3(0, p.y, p.z));
  }
  const Vector3 a = army.transform().position();
  army.transform().setPosition(Vector3(0, a.y, a.z));

  if (auto* tm = army.getComponent<crowd::TargetMovement>()) {
    tm->maxForwardSpeed = kArmySpeed;
    tm->constantForwardSpeed = kArmySpeed;
    tm->forwardSpeed = kArmySpeed;
  }
  // This has to come before drawRanks, which measures its offsets from the targetDifference values
  // written here.
  layOutRows(soldiers);
  // The rows reach from initZ back by zDelta each; soldiers left over from the last full row
  // stay round the army's middle. The view takes them in, and the ranks are drawn at its middle.
  const size_t rows = soldiers.size() / kRowLength;
  // With the default spacing, 40 soldiers make 5 rows: back is 20 - 20 * 4 = -60, front is 20, and
  // the ranks are drawn round -20. With 20 soldiers, back is 0 and the middle is 10.
  const float back = std::min(rows > 0 ? initZ - zDelta * static_cast<float>(rows - 1) : 0.0f, 0.0f);
  const float front = std::max(initZ, 0.0f);
  if (auto* tm = army.getComponent<crowd::TargetMovement>()) tm->frameFormation(back, front);
  drawRanks(soldiers, 0.5f * (back + front));
  // The ram takes its z from the army's position and becomes its child, so the army has to be
  // centred by now.
  formRam(army, static_cast<int>(soldiers.size()));
  if (nextLevel) nextLevel->setActive(true);

  for (platform::Collider* c : army.getComponents<platform::Collider>()) {
    if (c->shape != platform::ColliderShape::box) continue;
    c->size = Vector3(1, 1, 40);
    break;
  }
}

void GoToAriete::layOutRows(const std::vector<GameObject*>& soldiers) {
  // Whole rows only: of 20 soldiers, 16 get places in 2 rows and the last 4 keep the
  // targetDifference they had.
  const size_t rows = soldiers.size() / kRowLength;
  for (size_t r = 0; r < rows; ++r) {
    // With the defaults, columns 0 to 3 stand at x -8, -6, -4, -2 and columns 4 to 7 at 2, 4, 6,
    // 8.
    for (int c = 0; c < kRowLength; ++c) {
      auto* flock = soldiers[r * kRowLength + static_cast<size_t>(c)]->getComponent<units::FlockBase>();
      if (!flock) continue;
      // Columns 4 to 7 stand 2 further out, leaving the centre line to the ram.
      flock->targetDifference.x = initX + xDelta * static_cast<float>(c) + (c >= 4 ? 2.0f : 0.0f);
      flock->targetDifference.z = initZ - zDelta * static_cast<float>(r);
      flock->horizontalSpeed = 50.0f;
      flock->verticalSpeed = 25.0f;
    }
  }
}

void GoToAriete::drawRanks(const std::vector<GameObject*>& soldiers, float middle) {
  const size_t rank = kRowLength;
  // An army too small for a row keeps its crowd.
  if (soldiers.size() < rank) return;
  // Rounds up, so a partial rank counts: 20 soldiers give 3 ranks. Round a middle of 10 they are
  // drawn at z 12.5, 10 and 7.5.
  const size_t ranks = (soldiers.size() + rank - 1) / rank;
  const float first = middle + 0.5f * rankSpacing * static_cast<float>(ranks - 1);
  // The last, partial rank fills its places from the ram outwards, one each side in turn.
  static constexpr int kMiddleOut[kRowLength] = {3, 4, 2, 5, 1, 6, 0, 7};
  drawnSlots_.clear();
  for (size_t k = 0; k < soldiers.size(); ++k) {
    auto* flock = soldiers[k]->getComponent<units::FlockBase>();
    if (!flock) continue;
    const size_t r = k / rank;
    // For 20 soldiers, numbers 16 to 19 form the partial rank and take columns 3, 4, 2, 5, which
    // is x -2, 2, -4, 4.
    const int c = (r + 1) * rank <= soldiers.size() ? static_cast<int>(k % rank) : kMiddleOut[k % rank];
    const Vector3 drawn(initX + xDelta * static_cast<float>(c) + (c >= 4 ? 2.0f : 0.0f), 0,
                        first - rankSpacing * static_cast<float>(r));
    const Vector3 stands = flock->targetDifference;
    // The first soldier stands at z 20 and is drawn at 12.5 in that example, so its offset is -7.5
    // along z and 0 along x.
    drawnSlots_.push_back({soldiers[k], Vector3(drawn.x - stands.x, 0, drawn.z - stands.z)});
  }
  closingUp_ = 0;
}

void GoToAriete::onFrame() {
  if (closingUp_ < 0) return;
  closingUp_ += platform::Engine::current().time().frameTime;
  const float t = std::min(closingUp_ / kClosingUpTime, 1.0f);
  // Starts and ends gently: a quarter of the way through the time, the offset is at about 0.16 of
  // its full size.
  const float eased = t * t * (3.0f - 2.0f * t);
  for (const DrawnSlot& slot : drawnSlots_)
    if (slot.soldier) platform::setDrawnOffset(*slot.soldier, slot.offset * eased);
  // The full offset has just been applied and stays in place; the negative timer only stops
  // further updates.
  if (t >= 1.0f) closingUp_ = -1;
}

void GoToAriete::formRam(GameObject& army, int soldiers) {
  if (!arieteParent) return;
  const float z = army.transform().position().z + initZ + 0.5f * zDelta;
  arieteParent->setPosition(Vector3(0, 1.5f, z));
  // Struck sections have left the list, so a second pass may find it shorter than 30.
  const int sections = std::min({(3 * soldiers) / 4, kSectionPool, static_cast<int>(arieteSectionsList.size())});
  // Three sections for every four soldiers, up to the pool: 20 soldiers get 15, and 40 or more get
  // 30 while none is missing.
  for (int d = 0; d < sections; ++d) {
    GameObject* section = arieteSectionsList[static_cast<size_t>(d)].get();
    if (!section) continue;
    // Three sections span one row distance: at zDelta 20 they are about 6.67 apart, and section 3
    // lies 20 behind the front one.
    section->transform().setLocalPosition(Vector3(0, 0, -zDelta * static_cast<float>(d) / 3.0f));
    section->setActive(true);
  }
  arieteParent->setParent(&army.transform(), true);
  for (const auto& section : arieteSectionsList)
    if (section && section->activeInHierarchy()) ++arieteCont;
}

void GoToAriete::SendAllForward() {
  // The same spacing as in formRam, so each remaining section lands where the one ahead of it was.
  const float step = zDelta / 3.0f;
  for (const auto& section : arieteSectionsList) {
    if (!section) continue;
    Vector3 p = section->transform().localPosition();
    p.z += step;
    section->transform().setLocalPosition(p);
  }
}

}  // namespace finale
