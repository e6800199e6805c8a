/*
 * Gives the test components their behaviour and makes them known to the registry. The probe's
 * operations hand their work to the current engine, so one must exist when they run. The input
 * probe copies what the input service and its joystick say on each frame. Scenarios and paths
 * reach both types by name, so registerTestTypes has to run before any of them is looked up.
 */
#include "test_components.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

PHALANX_ENUM_NAMES(testing_support::ProbeMode, "IDLE", "RUNNING", "DONE")

namespace testing_support {

platform::Ref<Probe> Probe::instance;

// The call is made by name, so "Tick" must match the operation registered below.
void Probe::CountLater(float seconds) { platform::Engine::current().invoke(*this, "Tick", seconds); }

int Probe::Roll() { return platform::Engine::current().random().range(0, 1000000); }

void Probe::LoadLevel(int buildIndex) { platform::Engine::current().loadLevel(buildIndex); }

void Probe::Say(std::string line) { platform::debugLog(line); }

void Probe::Vanish() { platform::Engine::current().destroy(gameObject()); }

void InputProbe::onFrame() {
  platform::Input& input = platform::Engine::current().service<platform::Input>();
  touchCount = input.touchCount();
  if (input.primaryButtonDown()) ++downFrames;
  // Without a joystick the two axes keep their last values.
  if (platform::Joystick* j = joystick.get()) {
    horizontal = j->horizontal();
    vertical = j->vertical();
  }
}

void registerTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // The order of registration shows: path_test.cpp expects error messages that list the fields
  // from count and speed on, and the operations from Add to Roll.
  platform::registry()
      .add<Probe>("Probe")
      .field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("flag", &Probe::flag)
      .field("label", &Probe::label)
      .field("offset", &Probe::offset)
      .field("mode", &Probe::mode)
      .field("values", &Probe::values)
      .field("others", &Probe::others)
      .field("partner", &Probe::partner)
      .field("framesRun", &Probe::framesRun)
      .field("activations", &Probe::activations)
      .op("Add", &Probe::Add)
      .op("SetMode", &Probe::SetMode)
      .op("CountLater", &Probe::CountLater)
      .op("Tick", &Probe::Tick)
      .op("LoadLevel", &Probe::LoadLevel)
      .op("Roll", &Probe::Roll)
      .op("Say", &Probe::Say)
      .op("Vanish", &Probe::Vanish)
      .staticField("instance", &Probe::instance);
  platform::registry()
      .add<InputProbe>("InputProbe")
      .field("joystick", &InputProbe::joystick)
      .field("touchCount", &InputProbe::touchCount)
      .field("downFrames", &InputProbe::downFrames)
      .field("horizontal", &InputProbe::horizontal)
      .field("vertical", &InputProbe::vertical);
}

}  // namespace testing_support
