// Where a carried ram's run ends: a trigger volume across the track ahead of the ram. When the
// running ram (or anything it carries) reaches it, the carriers let go of the ram and walk to
// their end positions (PlayerFindTower), where they rejoin the army. Fires once.
#pragma once

#include "platform/object.h"

namespace finale {

class EndLevel;

class RamRunEnd : public platform::Component {
  PHALANX_COMPONENT(RamRunEnd)
 public:
  platform::Ref<EndLevel> endLevel;  // the end trigger that formed the ram
  bool hasBeenActivated = false;

  void onTriggerEntry(platform::Collider& other) override;
  // Sends every carrier still there to its end position.
  void ReleaseCarriers();
};

}  // namespace finale
