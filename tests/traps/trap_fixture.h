// The player's army standing still on a track, ready for a trap to be put in front of it, and
// the small helpers the trap tests share.
#pragma once

#include <string>
#include <vector>

#include "platform/log.h"
#include "support/army_fixture.h"
#include "units/casualties.h"

namespace army_test {

class TrapFixture : public ArmyFixture {
 protected:
  // The player's army at the origin with its leader point, the level started (time scale 1) and
  // the leader standing still, so that only a test moves the army object.
  CrowdPositioner& standingArmy(int count) {
    ground();
    player = &army({.aliveStart = count, .leader = true});
    engine.service<platform::Input>().setPointer(true, 10, 10);
    frames(1);
    leader().constantForwardSpeed = 0;
    leader().maxForwardSpeed = 0;
    return *player;
  }

  TargetMovement& leader() { return *player->gameObject().getComponent<TargetMovement>(); }

  void arm(int slot, WEAPON w) { flockAt(*player, slot).changeWeapon(w); }
  void moveArmyTo(float z) { player->transform().setPosition(Vector3(0, 0, z)); }

  // A label on a child of `owner`.
  platform::TextLabel& label(GameObject& owner) {
    return engine.createObject("Label", &owner.transform()).addComponent<platform::TextLabel>();
  }
  // A box trigger volume of full extents `size` on `owner`.
  platform::Collider& trigger(GameObject& owner, const Vector3& size) {
    auto& c = owner.addComponent<platform::Collider>();
    c.isTrigger = true;
    c.size = size;
    return c;
  }

  // Starts keeping deaths, for the death map's causes; then the causes kept, in order.
  void watchDeaths() { engine.service<units::Casualties>().watch(); }
  std::vector<units::DeathCause> deathCauses(bool playerSide) {
    std::vector<units::DeathCause> out;
    for (const units::Casualty& c : engine.service<units::Casualties>().list())
      if (c.player == playerSide) out.push_back(c.cause);
    return out;
  }

  platform::Transform* soldierTransform(int slot) { return &player->children[static_cast<size_t>(slot)]->transform(); }
  bool alive(int slot) { return player->children[static_cast<size_t>(slot)]->activeSelf(); }

  CrowdPositioner* player = nullptr;
};

// Collects the diagnostic log while it lives.
class LogCapture {
 public:
  LogCapture() : previous_(platform::setLogSink([this](const std::string& l) { lines.push_back(l); })) {}
  ~LogCapture() { platform::setLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;

 private:
  platform::LogSink previous_;
};

}  // namespace army_test
