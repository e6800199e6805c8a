// Component types for the scene loader's tests: one of each kind of field a level can set.
#pragma once

#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace scene_test {
enum class Mood { CALM, ANGRY, ASLEEP };
}
// The names go by position, so a new mood needs its name here at the same place. The macro stands
// outside the namespace, hence the qualified type.
PHALANX_ENUM_NAMES(scene_test::Mood, "CALM", "ANGRY", "ASLEEP")

namespace scene_test {

// Creation and activation steps, in the order they ran.
inline std::vector<std::string>& steps() {
  // A static in an inline function is one object for the whole program, so all test files share
  // this log.
  static std::vector<std::string> log;
  return log;
}

class Marker : public platform::Component {
  PHALANX_COMPONENT(Marker)
 public:
  int value = 0;
};

// The defaults matter: tests expect 1.5 and "probe" where a file sets nothing.
class Probe : public platform::Component {
  PHALANX_COMPONENT(Probe)
 public:
  int count = 0;
  float speed = 1.5f;
  bool flag = false;
  std::string label = "probe";
  Mood mood = Mood::CALM;
  platform::Vector3 offset;
  platform::Ref<platform::GameObject> target;
  platform::Ref<platform::Transform> anchor;
  platform::Ref<Marker> marker;
  platform::TemplateRef prefab;
  std::vector<platform::Ref<platform::GameObject>> group;
  platform::MaterialRef material;

 protected:
  void onCreate() override { steps().push_back(name() + ".create"); }
  void onActivate() override { steps().push_back(name() + ".activate"); }
};

// Its one field is required, so leaving it out or setting it to null refuses the file.
class Needy : public platform::Component {
  PHALANX_COMPONENT(Needy)
 public:
  platform::Ref<platform::GameObject> must;
};

inline void registerSceneTestTypes() {
  // Each test's SetUp calls this, but the registry lasts for the whole process, so the types are
  // added only once.
  static bool done = false;
  if (done) return;
  done = true;
  using platform::registry;
  registry().add<Marker>("Marker").field("value", &Marker::value);
  registry()
      .add<Probe>("Probe")
      .field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("flag", &Probe::flag)
      .field("label", &Probe::label)
      .field("mood", &Probe::mood)
      .field("offset", &Probe::offset)
      .field("target", &Probe::target)
      .field("anchor", &Probe::anchor)
      .field("marker", &Probe::marker)
      .field("prefab", &Probe::prefab)
      .field("group", &Probe::group)
      .field("material", &Probe::material)
      .check([](const Probe& p, platform::Problems& problems) {
        // Sees the finished Probe, so 127 passes and 128 does not. The name given here shows up in
        // messages as Probe.count.
        if (p.count > 127) problems.add("count", "must be at most 127");
      });
  registry().add<Needy>("Needy").field("must", &Needy::must).required();
}

}  // namespace scene_test
