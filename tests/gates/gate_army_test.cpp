// Both gates against a real army: the old gate of the main code must change the army exactly as
// the gate module's Gate does, case for case; and an army running through a pair of gates.
#include <string>

#include "feature_gate/gate.h"
#include "feature_gate/gate_rules.h"
#include "gates/old_gate.h"
#include "platform/effects.h"
#include "platform/ui.h"
#include "support/army_fixture.h"

namespace army_test {
namespace {

using feature_gate::Gate;
using feature_gate::OPERATION;
using gates::OldGate;

// What a gate can change in an army: who is in play and what each soldier carries.
struct ArmyState {
  int32_t count = 0;
  std::vector<int> slots;
  std::vector<WEAPON> weapons;  // by pool entry, in play or not
  bool operator==(const ArmyState&) const = default;
};

platform::SpriteRef sprite(const std::string& name) {
  auto s = std::make_shared<platform::Sprite>();
  s->name = name;
  return s;
}

class GatesOnAnArmy : public ArmyFixture {
 protected:
  struct GateSettings {
    OPERATION operation = OPERATION::ADDITION;
    int32_t quantity = 10;
    WEAPON weapon = WEAPON::FIST;
    Vector3 position{0, 1, 500};  // out of the army's reach: the tests call the entry themselves
    Vector3 triggerSize{1, 1, 1};
  };

  // A gate of either kind with its label holder, icon, partner and renderer; set-up runs in the
  // next frame.
  template <class G>
  G& gate(const GateSettings& s) {
    GameObject& root = engine.createDetached("Gate");
    root.transform().setPosition(s.position);
    root.addComponent<platform::MeshRenderer>().material = material("level");
    auto& trigger = root.addComponent<platform::Collider>();
    trigger.isTrigger = true;
    trigger.size = s.triggerSize;
    G& g = root.template addComponent<G>();
    g.mathematicalOperation = s.operation;
    g.quantityToAdd = s.quantity;
    g.weaponToAdd = s.weapon;
    GameObject& holder = engine.createDetached("Canvas");
    holder.transform().setParent(&root.transform(), false);
    GameObject& label = engine.createDetached("Label");
    label.transform().setParent(&holder.transform(), false);
    g._text = &label.addComponent<platform::UIText>();
    GameObject& icon = engine.createDetached("Icon");
    icon.transform().setParent(&holder.transform(), false);
    g.IconImages.iconImage = &icon.addComponent<platform::UIImage>();
    g.IconImages.axeIcon = sprite("axe");
    g.IconImages.bowIcon = sprite("bow");
    g.IconImages.shieldIcon = sprite("shield");
    g.IconImages.swordIcon = sprite("sword");
    g.additionMaterial = material("addition");
    g.multiplicationMaterial = material("multiplication");
    g.sideGate = &engine.createObject("SideGate");
    engine.addToScene(root);
    return g;
  }

  CrowdPositioner& playerArmy(int soldiers, bool equipping) {
    CrowdPositioner& cp = army({.aliveStart = soldiers, .leader = true});
    cp.gameObject().getComponent<TargetMovement>()->isUsingEquippingVersionOfGame = equipping;
    return cp;
  }

  platform::Collider& playerSoldier(const CrowdPositioner& cp) {
    return *cp.children[static_cast<size_t>(activeSlots(cp).front())]->getComponent<platform::Collider>();
  }

  // Each case starts from an empty scene: the gates find the army by name.
  void clearScene() {
    const std::vector<GameObject*> roots = engine.roots();
    for (GameObject* root : roots) engine.destroyImmediate(*root);
  }

  static ArmyState state(const CrowdPositioner& cp) {
    ArmyState s;
    s.count = cp.currentActiveChildren;
    s.slots = activeSlots(cp);
    for (size_t k = 0; k < cp.children.size(); ++k) s.weapons.push_back(soldierAt(cp, static_cast<int>(k))._weap);
    return s;
  }
  static int carrying(const ArmyState& s, WEAPON w) {
    int n = 0;
    for (int k : s.slots) n += s.weapons[static_cast<size_t>(k)] == w;
    return n;
  }

  // The army of `soldiers` after one player soldier has run through a gate of kind G.
  template <class G>
  ArmyState through(int soldiers, bool equipping, const GateSettings& s) {
    CrowdPositioner& cp = playerArmy(soldiers, equipping);
    G& g = gate<G>(s);
    frames(1);
    g.onTriggerEntry(playerSoldier(cp));
    EXPECT_TRUE(g.hasBeenActivated);
    EXPECT_FALSE(g.sideGate->activeSelf());
    return state(cp);
  }
};

TEST_F(GatesOnAnArmy, OldGateAndGateChangeTheArmyAlike) {
  struct Case {
    bool equipping;
    OPERATION operation;
    int32_t quantity;
    WEAPON weapon;
    int32_t count;     // soldiers in play afterwards, from 7
    int armed;         // of them carrying `weapon` (FIST: unarmed)
  } const cases[] = {
      {true, OPERATION::ADDITION, 10, WEAPON::FIST, 17, 17},
      {true, OPERATION::ADDITION, 3, WEAPON::SWORD, 7, 3},
      {true, OPERATION::ADDITION, 10, WEAPON::SHIELD, 7, 7},  // fewer unarmed than the number
      {true, OPERATION::MULTIPLICATION, 0, WEAPON::FIST, 7, 7},
      {true, OPERATION::MULTIPLICATION, 1, WEAPON::FIST, 7, 7},
      {true, OPERATION::MULTIPLICATION, 3, WEAPON::FIST, 21, 21},
      {true, OPERATION::MULTIPLICATION, 3, WEAPON::BOW_AND_ARROW, 21, 14},
      {true, OPERATION::MULTIPLICATION, 30, WEAPON::FIST, 126, 126},  // as far as the formation goes
      {true, OPERATION::MULTIPLICATION, INT32_MAX, WEAPON::FIST, 126, 126},
      {true, OPERATION::NONE, 2, WEAPON::AXE, 7, 2},
      {false, OPERATION::MULTIPLICATION, 3, WEAPON::FIST, 10, 10},
      {false, OPERATION::MULTIPLICATION, 0, WEAPON::FIST, 7, 7},
      {false, OPERATION::ADDITION, 4, WEAPON::BOW_AND_ARROW, 11, 4},
      {false, OPERATION::NONE, 5, WEAPON::FIST, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.equipping ? "equipping " : "plain ") + feature_gate::gateLabel(c.operation, c.quantity) +
                 " weapon " + std::to_string(static_cast<int>(c.weapon)));
    const GateSettings settings{.operation = c.operation, .quantity = c.quantity, .weapon = c.weapon};
    const ArmyState byGate = through<Gate>(7, c.equipping, settings);
    clearScene();
    const ArmyState byOldGate = through<OldGate>(7, c.equipping, settings);
    clearScene();
    EXPECT_EQ(byGate, byOldGate);
    EXPECT_EQ(byGate.count, c.count);
    EXPECT_EQ(static_cast<int32_t>(byGate.slots.size()), c.count);
    EXPECT_EQ(carrying(byGate, c.weapon), c.armed);
  }
}

TEST_F(GatesOnAnArmy, OldGateShowsTheIconButKeepsItsColour) {
  struct Case {
    OPERATION operation;
    WEAPON weapon;
    const char* material;
    const char* icon;
  } const cases[] = {
      {OPERATION::ADDITION, WEAPON::SWORD, "level", "sword"},
      {OPERATION::MULTIPLICATION, WEAPON::BOW_AND_ARROW, "level", "bow"},
      {OPERATION::NONE, WEAPON::SHIELD, "level", "shield"},
      {OPERATION::ADDITION, WEAPON::AXE, "level", "axe"},
      {OPERATION::ADDITION, WEAPON::FIST, "addition", "none"},
      {OPERATION::MULTIPLICATION, WEAPON::FIST, "multiplication", "none"},
  };
  for (const Case& c : cases) {
    OldGate& g = gate<OldGate>({.operation = c.operation, .quantity = 2, .weapon = c.weapon});
    frames(1);
    const auto& m = g.getComponent<platform::MeshRenderer>()->material;
    EXPECT_EQ(m ? m->name : "none", c.material);
    const auto& icon = g.IconImages.iconImage->sprite;
    EXPECT_EQ(icon ? icon->name : "none", c.icon);
    EXPECT_EQ(g._text->text, feature_gate::gateLabel(c.operation, 2));
  }
}

TEST_F(GatesOnAnArmy, OldGateLooksTheArmyUpBeforeTheTagTestAndIgnoresEnemies) {
  CrowdPositioner& cp = playerArmy(7, true);
  CrowdPositioner& enemy = army({.aliveStart = 5, .name = "EnemyFlock", .soldierTag = "Enemy"});
  OldGate& g = gate<OldGate>({});
  frames(1);
  g.onTriggerEntry(playerSoldier(enemy));
  EXPECT_EQ(g._cp.get(), &cp);
  EXPECT_FALSE(g.hasBeenActivated);
  EXPECT_EQ(cp.currentActiveChildren, 7);
  EXPECT_EQ(enemy.currentActiveChildren, 5);
}

// The army runs through the left gate of a pair: its front row enters in one frame, the rest in
// the frames after, and the soldiers the gate adds enter too; the gate still acts once.
TEST_F(GatesOnAnArmy, AnArmyRunningThroughAPairActivatesOneGateOnce) {
  ground();
  CrowdPositioner& cp = playerArmy(10, true);
  cp.gameObject().getComponent<TargetMovement>()->maxForwardSpeed = 8;
  Gate& left = gate<Gate>({.quantity = 10, .position = Vector3(0, 1, 12), .triggerSize = Vector3(12, 4, 1)});
  Gate& right = gate<Gate>({.quantity = 50, .position = Vector3(14, 1, 12), .triggerSize = Vector3(12, 4, 1)});
  left.sideGate = &right.gameObject();
  right.sideGate = &left.gameObject();
  auto& fx = engine.createObject("Effect").addComponent<platform::ParticleEffect>();
  fx.gameObject().setActive(false);
  left.selectedParticleSystem = &fx;

  frames(1);
  engine.service<platform::Input>().setPointer(true, 10, 10);
  int framesActivated = 0;
  for (int i = 0; i < 600 && cp.transform().position().z < 25; ++i) {
    frames(1);
    framesActivated += left.hasBeenActivated ? 1 : 0;
  }
  ASSERT_GT(framesActivated, 1);  // soldiers kept entering after the gate had acted
  EXPECT_EQ(cp.currentActiveChildren, 20);
  EXPECT_FALSE(right.gameObject().activeSelf());
  EXPECT_FALSE(right.hasBeenActivated);
  EXPECT_EQ(fx.playCount(), 1);
  EXPECT_FALSE(left._text->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace army_test
