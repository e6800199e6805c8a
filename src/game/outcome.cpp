/*
 * Reads how a level stands from its scene objects and writes a run's report as one line of JSON.
 * LevelOutcome collects the HUDs, level triggers and tower tops once, at construction; now() and
 * coins() then read their current state on each call, so objects added to the scene later are not
 * considered.
 */
#include "game/outcome.h"

#include <cmath>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "feature_gate/player_army.h"
#include "game/state_hash.h"
#include "platform/value.h"

namespace game {

namespace {

// activeInHierarchy also requires the parents to be active, so a panel switched on under a hidden
// parent does not count.
bool shown(const platform::Ref<platform::GameObject>& panel) { return panel && panel->activeInHierarchy(); }

}  // namespace

const char* resultName(LevelResult r) {
  switch (r) {
    case LevelResult::complete: return "complete";
    case LevelResult::lost: return "lost";
    case LevelResult::timeout: return "timeout";
    case LevelResult::unfinished: return "unfinished";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "timeout";
}

LevelOutcome::LevelOutcome(platform::Engine& engine) {
  // One walk for the three kinds, each kept in scene order.
  engine.visitScene([&](platform::GameObject& go) {
    for (auto* hud : go.getComponents<ui::CanvasController>()) huds_.push_back(hud);
    for (auto* trigger : go.getComponents<ui::NextLevel>()) triggers_.push_back(trigger);
    for (auto* top : go.getComponents<finale::TowerTopEnd>()) tops_.push_back(top);
    return true;
  });
}

// Losing is tested first and wins if both kinds of panel are up. An empty result means the level
// is still undecided; timeout and unfinished are never returned here.
std::optional<LevelResult> LevelOutcome::now() const {
  for (const auto& hud : huds_)
    if (hud && shown(hud->losePanel)) return LevelResult::lost;
  for (const auto& trigger : triggers_)
    if (trigger && (trigger->hasCollided || shown(trigger->endLevelPanel))) return LevelResult::complete;
  for (const auto& top : tops_)
    if (top && shown(top->panel)) return LevelResult::complete;
  return std::nullopt;
}

int LevelOutcome::coins() const {
  for (const auto& hud : huds_)
    if (hud) return hud->coinAmount;
  return 0;
}

// Without an army or its CrowdPositioner, soldiers keeps its default. The lookup includes inactive
// objects, so a switched-off army is still counted.
LevelFigures levelFigures(platform::Engine& engine, const LevelOutcome& outcome) {
  LevelFigures f;
  f.coins = outcome.coins();
  if (platform::GameObject* army = feature_gate::findPlayerArmyIncludingInactive(engine))
    if (auto* cp = army->getComponent<crowd::CrowdPositioner>()) f.soldiers = cp->currentActiveChildren;
  return f;
}

std::string outcomeLine(const RunReport& r) {
  // The level as the player sees it (1 for the build's first entry), as both tools number them.
  std::string line = "{\"level\": " + std::to_string(r.buildIndex + 1);
  if (!r.bot.empty()) line += ", \"bot\": \"" + r.bot + "\"";
  // The seed is written for the "random" bot only.
  if (r.bot == "random") line += ", \"seed\": " + std::to_string(r.seed);
  // An unset reported leaves the key out, which differs from writing false.
  if (r.reported) line += std::string(", \"reported\": ") + (*r.reported ? "true" : "false");
  // Time is rounded to thousandths: 12.34567 becomes 12.346.
  line += ", \"result\": \"" + std::string(resultName(r.result)) + "\", \"time\": " +
          platform::formatFloat(static_cast<float>(std::round(r.gameTime * 1000.0) / 1000.0)) +
          ", \"frames\": " + std::to_string(r.frames) + ", \"coins\": " + std::to_string(r.figures.coins) +
          ", \"soldiers\": " + std::to_string(r.figures.soldiers);
  if (r.z) line += ", \"z\": " + platform::formatFloat(std::round(*r.z * 10.0f) / 10.0f);
  if (r.hashes) {
    line += ", \"hashes\": [";
    // The first hash opens with a quote alone and later ones with a comma before it, so an empty
    // list gives [].
    for (size_t i = 0; i < r.hashes->size(); ++i) line += (i ? ", \"" : "\"") + hashText((*r.hashes)[i]) + "\"";
    line += "]";
  }
  return line + "}";
}

}  // namespace game
