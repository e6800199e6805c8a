// The per-soldier trace: every soldier's state after every frame, for proving that a change left
// the game's results byte for byte the same (`--trace FILE`). Soldiers are numbered in scene
// order; a soldier's first line holds its whole state, later lines only the entries that changed
// since its previous frame (so two traces are equal exactly when every state was).
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

#include <vector>

#include "game/state_hash.h"
#include "platform/engine.h"

namespace tools {

struct TraceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SoldierTrace {
 public:
  // Opens (truncates) the file; throws TraceError when it cannot be written.
  explicit SoldierTrace(const std::string& path);
  // A line "# TEXT" that starts one run (a level and seed, a bench).
  void begin(const std::string& text);
  // Every soldier of the scene: "FRAME #N name=text ..." for each soldier with changes.
  void record(const platform::Engine& engine);

 private:
  std::string path_;
  std::ofstream out_;
  std::vector<std::vector<game::StateEntry>> previous_;  // by soldier number
};

}  // namespace tools
