/*
 * Writes a text log of soldier states, one line per soldier that changed in a frame. begin starts
 * a run and forgets the earlier states, then record compares each frame with the one before it,
 * held in previous_. A failed open or write throws TraceError.
 */
#include "tools/trace.h"

#include "game/state_hash.h"

namespace tools {

SoldierTrace::SoldierTrace(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw TraceError("cannot write the trace file " + path);
}

void SoldierTrace::begin(const std::string& text) {
  out_ << "# " << text << '\n';
  previous_.clear();
}

void SoldierTrace::record(const platform::Engine& engine) {
  const std::string frame = std::to_string(engine.time().frameCount);
  size_t number = 0;
  engine.visitScene([&](platform::GameObject& go) {
    if (!game::isSoldier(go)) return true;
    std::vector<game::StateEntry> state = game::soldierState(go);
    if (number == previous_.size()) previous_.emplace_back();
    std::vector<game::StateEntry>& before = previous_[number];
    std::string line;
    for (size_t i = 0; i < state.size(); ++i)
      if (i >= before.size() || before[i].name != state[i].name || before[i].text != state[i].text)
        line += ' ' + state[i].name + '=' + state[i].text;
    if (!line.empty()) out_ << frame << " #" << number << line << '\n';
    before = std::move(state);
    ++number;
    return true;
  });
  // Numbers are positions in the visit, not identities. If the first of three soldiers leaves, the
  // other two become #0 and #1, and "#2 gone" is written.
  for (size_t gone = number; gone < previous_.size(); ++gone) out_ << frame << " #" << gone << " gone\n";
  previous_.resize(number);
  if (!out_) throw TraceError("writing the trace file " + path_ + " failed");
}

}  // namespace tools
