// The assembly point of a walled level: the army that reaches it is centred, sped up, lined up
// in rows of eight around a gap, and given a ram of up to 30 sections to carry against the walls.
// The rows stand zDelta apart along the ram; they are drawn closed up into ranks rankSpacing
// apart round the middle of the view (drawing only: where the soldiers stand is unchanged).
// One per level: `instance`.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/field_types.h"

namespace finale {

class GoToAriete : public platform::Component {
  PHALANX_COMPONENT(GoToAriete)
 public:
  static constexpr int kSectionPool = 30;
  static constexpr int kRowLength = 8;
  static constexpr float kArmySpeed = 20.0f;

  // The current level's assembly point; none in a level without one.
  static platform::Ref<GoToAriete> instance;

  float initX = -8.0f;
  float initZ = 20.0f;
  float xDelta = 2.0f;
  float zDelta = 20.0f;
  float rankSpacing = 2.5f;  // between the drawn ranks
  platform::Ref<platform::Transform> arieteParent;  // the ram holder
  platform::TemplateRef arieteSectionPrefab;
  std::vector<platform::Ref<platform::GameObject>> arieteSectionsList;  // entry 0 is the front
  platform::Ref<platform::GameObject> nextLevel;
  int32_t arieteCont = 0;  // sections the ram has
  platform::Ref<platform::GameObject> targetPlayerFlock;

  void onTriggerEntry(platform::Collider& other) override;
  // Moves every section one place forward, after the front one has been struck off.
  void SendAllForward();

 protected:
  void onCreate() override;
  void onSetUp() override;
  void onFrame() override;

 private:
  static constexpr float kClosingUpTime = 0.6f;  // seconds for the drawn ranks to close up

  struct DrawnSlot {
    platform::Ref<platform::GameObject> soldier;
    platform::Vector3 offset;  // from where the soldier stands to where it is drawn, once closed up
  };

  void layOutRows(const std::vector<platform::GameObject*>& soldiers);
  void drawRanks(const std::vector<platform::GameObject*>& soldiers, float middle);
  void formRam(platform::GameObject& army, int soldiers);

  std::vector<DrawnSlot> drawnSlots_;
  float closingUp_ = -1;  // seconds since the ranks began to close up; below 0: not begun
};

}  // namespace finale
