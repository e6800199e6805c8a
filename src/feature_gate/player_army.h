// Where the player's army lives: the one object every level names for it. Everything that needs
// the army finds it here rather than by spelling the name out.
#pragma once

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

namespace feature_gate {

// The name the levels give the object that carries the player's army.
inline constexpr const char* kPlayerArmyName = "TargetPlayerFlock";

// The player's army object among the scene's active objects, or nullptr.
platform::GameObject* findPlayerArmy(const platform::Engine& engine);
// The same, active or not (tools that look at the army after it has gone).
platform::GameObject* findPlayerArmyIncludingInactive(const platform::Engine& engine);
bool isPlayerArmy(const platform::GameObject& object);

}  // namespace feature_gate
