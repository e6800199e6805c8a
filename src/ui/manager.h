// The one manager of the game, kept across level loads: it starts the analytics client and sends
// the progress report of each completed level.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace ui {

class Manager : public platform::Component {
  PHALANX_COMPONENT(Manager)
 public:
  // The manager alive across loads; a level's own manager object makes way for it.
  static platform::Ref<Manager> instance;

  // Reports the level with build index `_level` as completed: "Level: " and the index.
  void OnLevelComplete(int32_t _level);

 protected:
  void onCreate() override;
  void onSetUp() override;
};

}  // namespace ui
