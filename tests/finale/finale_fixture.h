// Finale scenes built in code on top of the army fixture: soldiers carry the two finale movers
// (disabled, as on the levels' soldier template), the level runs at time scale 1, and trigger
// entries are handed to a component the way the physics step reports them.
#pragma once

#include "finale/player_movers.h"
#include "platform/physics.h"
#include "support/army_fixture.h"

namespace finale_test {

using platform::Collider;
using platform::GameObject;
using platform::Vector3;

class FinaleFixture : public army_test::ArmyFixture {
 protected:
  // A player army whose pool soldiers carry PlayerFindEnd and PlayerFindTower, set up and running.
  crowd::CrowdPositioner& playerArmy(int alive, Vector3 position = Vector3(), int pool = 127) {
    ArmySettings s;
    s.aliveStart = alive;
    s.pool = pool;
    s.position = position;
    s.leader = true;
    crowd::CrowdPositioner& cp = army(s);
    for (const auto& soldier : cp.children) {
      soldier->addComponent<finale::PlayerFindEnd>().setEnabled(false);
      soldier->addComponent<finale::PlayerFindTower>().setEnabled(false);
    }
    auto& body = cp.gameObject().addComponent<platform::RigidBody>();
    body.isKinematic = true;
    // A trigger, so that the army's own soldiers are not pushed out of it.
    cp.gameObject().addComponent<Collider>().isTrigger = true;
    return cp;
  }

  // Runs the set-up frame, then lifts the first-touch freeze the leader point puts on the level.
  void start() {
    frames(1);
    engine.time().timeScale = 1;
  }

  static Collider& colliderOf(GameObject& go) { return *go.getComponent<Collider>(); }

  template <class C>
  static void enter(C& receiver, GameObject& other) {
    receiver.onTriggerEntry(colliderOf(other));
  }

  GameObject& templateObject(const std::string& name, const std::string& tag = "Untagged") {
    GameObject& t = engine.createDetached(name);
    t.setTag(tag);
    t.addComponent<Collider>().isTrigger = true;
    engine.makeTemplate(t);
    return t;
  }

  GameObject& objectAt(const std::string& name, Vector3 p, platform::Transform* parent = nullptr) {
    GameObject& go = engine.createObject(name, parent);
    go.transform().setPosition(p);
    return go;
  }
};

}  // namespace finale_test
