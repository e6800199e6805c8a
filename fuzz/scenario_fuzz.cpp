// libFuzzer target: any bytes as a scenario file (and as a bench file), read and checked the way
// `phalanx-sim run` and `bench` read them, without running anything. A ScenarioError is the
// expected refusal; a crash, a hang, a leak or undefined behaviour is a finding. Built and run by
// `make fuzz`; see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/register_types.h"
#include "tools/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (game::registerAllTypes(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (tools::Scenario::Use use : {tools::Scenario::Use::run, tools::Scenario::Use::bench}) {
    try {
      tools::Scenario::fromText(text, "fuzz.scenario.json", PHALANX_LEVELS_DIR, use);
    } catch (const tools::ScenarioError&) {
    }
  }
  return 0;
}
