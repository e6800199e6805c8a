#include "game/outcome.h"

#include <cmath>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "finale/tower_top_end.h"
#include "game/state_hash.h"
#include "platform/value.h"
#include "ui/canvas_controller.h"
#include "ui/next_level.h"

namespace game {

namespace {

bool shown(const platform::Ref<platform::GameObject>& panel) { return panel && panel->activeInHierarchy(); }

template <class T>
std::vector<T*> everywhere(platform::Engine& engine) {
  std::vector<T*> out;
  engine.visitScene([&](platform::GameObject& go) {
    for (T* c : go.getComponents<T>()) out.push_back(c);
    return true;
  });
  return out;
}

}  // namespace

const char* resultName(LevelResult r) {
  switch (r) {
    case LevelResult::complete: return "complete";
    case LevelResult::lost: return "lost";
    case LevelResult::timeout: return "timeout";
    case LevelResult::unfinished: return "unfinished";
  }
  return "timeout";
}

std::optional<LevelResult> levelOutcome(platform::Engine& engine) {
  for (auto* hud : everywhere<ui::CanvasController>(engine))
    if (shown(hud->losePanel)) return LevelResult::lost;
  for (auto* trigger : everywhere<ui::NextLevel>(engine))
    if (trigger->hasCollided || shown(trigger->endLevelPanel)) return LevelResult::complete;
  for (auto* top : everywhere<finale::TowerTopEnd>(engine))
    if (shown(top->panel)) return LevelResult::complete;
  return std::nullopt;
}

LevelFigures levelFigures(platform::Engine& engine) {
  LevelFigures f;
  if (auto huds = everywhere<ui::CanvasController>(engine); !huds.empty()) f.coins = huds.front()->coinAmount;
  if (platform::GameObject* army = engine.findIncludingInactive("TargetPlayerFlock"))
    if (auto* cp = army->getComponent<crowd::CrowdPositioner>()) f.soldiers = cp->currentActiveChildren;
  return f;
}

std::string outcomeLine(const RunReport& r) {
  std::string line = "{\"level\": " + std::to_string(r.buildIndex);
  if (!r.bot.empty()) line += ", \"bot\": \"" + r.bot + "\"";
  if (r.bot == "random") line += ", \"seed\": " + std::to_string(r.seed);
  line += ", \"result\": \"" + std::string(resultName(r.result)) + "\", \"time\": " +
          platform::formatFloat(static_cast<float>(std::round(r.gameTime * 1000.0) / 1000.0)) +
          ", \"frames\": " + std::to_string(r.frames) + ", \"coins\": " + std::to_string(r.figures.coins) +
          ", \"soldiers\": " + std::to_string(r.figures.soldiers);
  if (r.hashes) {
    line += ", \"hashes\": [";
    for (size_t i = 0; i < r.hashes->size(); ++i) line += (i ? ", \"" : "\"") + hashText((*r.hashes)[i]) + "\"";
    line += "]";
  }
  return line + "}";
}

}  // namespace game
