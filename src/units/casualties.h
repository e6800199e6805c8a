// Where and why soldiers died, for the level designer's tools (phalanx-sim deathmap). Nothing
// is kept until a tool calls watch(), so play keeps no growing list.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace units {

// What took a soldier's last life.
enum class DeathCause { fight, arrowWall, stalactite, palisade, axe, fan, fall };
constexpr int kDeathCauseCount = 7;
// "fight", "arrow wall", ... as the tools print them.
const char* deathCauseName(DeathCause cause);

struct Casualty {
  platform::Vector3 position;  // where the soldier was when it died
  DeathCause cause = DeathCause::fight;
  bool player = false;  // of the player's army
};

class Casualties : public platform::EngineService {
 public:
  explicit Casualties(platform::Engine&) {}
  void watch() { watching_ = true; }
  void record(const Casualty& c) {
    if (watching_) list_.push_back(c);
  }
  const std::vector<Casualty>& list() const { return list_; }

 private:
  bool watching_ = false;
  std::vector<Casualty> list_;
};

}  // namespace units
