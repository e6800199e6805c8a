/*
 * Defines the leader pointer shared by both armies' soldiers and registers it once, however often
 * registration is called.
 */
#include "units/army_link.h"

#include "platform/engine.h"

namespace units {

IArmy::~IArmy() = default;
ILeader::~ILeader() = default;

platform::Ref<ILeader> ILeader::player;

void registerArmyLinkFields() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registerStaticField(&ILeader::player);
}

}  // namespace units
