// The tower top: each soldier of the player arriving there walks to the next of 120 places on
// the top, a celebration burst plays, and the 75th arrival shows the level-complete panel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"

namespace finale {

class TowerTopEnd : public platform::Component {
  PHALANX_COMPONENT(TowerTopEnd)
 public:
  static constexpr int kRows = 12;
  static constexpr int kColumns = 10;
  static constexpr int kPlaces = kRows * kColumns;
  static constexpr int kArrivalsForPanel = 75;
  static constexpr platform::Vector3 kStartPosition{12, 39, 470};

  platform::Ref<platform::GameObject> panel;  // the level-complete panel, shown with its parent
  std::vector<platform::Vector3> topPositions;
  int32_t topPositionsID = 0;  // next free place; the number of soldiers placed so far
  platform::Vector3 startPosition = kStartPosition;

  void onTriggerEntry(platform::Collider& other) override;
  // Shows the panel's parent, then the panel, and completes the level through the completion
  // that owns the panel (the level-complete trigger), which fills it and freezes the game.
  void ShowPanel();

 protected:
  void onSetUp() override;
};

}  // namespace finale
