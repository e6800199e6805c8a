// libFuzzer target: any bytes as a level file, loaded into a fresh engine with the game's
// component types, its includes resolved in the levels folder (so the shared templates are read
// as a level reads them). A refusal is the expected outcome; a crash, a hang, a leak or undefined
// behaviour is a finding. Built and run by `make fuzz`; see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/register_types.h"
#include "platform/engine.h"
#include "platform/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (game::registerAllTypes(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::Engine engine;
  std::vector<platform::LoadError> errors;
  if (!platform::SceneLoader(engine).loadText(text, PHALANX_LEVELS_DIR "/fuzz.json", PHALANX_LEVELS_DIR, errors))
    for (const platform::LoadError& e : errors) (void)e.text();  // the messages are built as validate prints them
  return 0;
}
