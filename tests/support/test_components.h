// Component types that exist only in the test build: they give scenarios and runner tests
// fields of every kind, operations and class fields to work on.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"

namespace testing_support {

enum class ProbeMode { IDLE, RUNNING, DONE };

// Counts its frames and offers fields of every value kind.
class Probe : public platform::Component {
  PHALANX_COMPONENT(Probe)
 public:
  int count = 0;
  float speed = 0.1f;
  bool flag = false;
  std::string label = "probe";
  platform::Vector3 offset{1, 2, 3};
  ProbeMode mode = ProbeMode::IDLE;
  std::vector<int> values;
  std::vector<platform::Ref<platform::GameObject>> others;
  platform::Ref<Probe> partner;
  int framesRun = 0;  // frames this probe has run
  int activations = 0;

  static platform::Ref<Probe> instance;  // the last probe set up

  int Add(int amount) { return count += amount; }
  void SetMode(ProbeMode m) { mode = m; }
  // Counts up by one after `seconds` of game time (a delayed call by name).
  void CountLater(float seconds);
  void Tick() { ++count; }
  // A draw from the run's random generator, 0 ... 999999.
  int Roll();
  // Asks for a level load by build index (at the end of the frame).
  void LoadLevel(int buildIndex);
  // Writes a line to the game's log.
  void Say(std::string line);
  // Destroys this probe's object (at the end of the frame).
  void Vanish();

 protected:
  void onActivate() override { ++activations; }
  void onSetUp() override { instance = this; }
  void onFrame() override { ++framesRun; }
};

// Records what the input service and a joystick report each frame.
class InputProbe : public platform::Component {
  PHALANX_COMPONENT(InputProbe)
 public:
  platform::Ref<platform::Joystick> joystick;
  int touchCount = 0;
  int downFrames = 0;  // frames in which the primary button went down
  float horizontal = 0, vertical = 0;

 protected:
  void onFrame() override;
};

// Registers the types above; safe to call more than once.
void registerTestTypes();

}  // namespace testing_support
