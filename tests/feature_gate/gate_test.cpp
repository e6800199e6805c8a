// The gate on its own: label, colours and icon at set-up, what it asks of an army it knows only
// through ICrowdPositioner, the partner gate and the activation effect.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "feature_gate/gate.h"
#include "feature_gate/gate_rules.h"
#include "feature_gate/player_army.h"
#include "game/register_types.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace feature_gate {
namespace {

using platform::GameObject;
using platform::Vector3;

// An army that records what gates ask of it.
class RecordingArmy : public platform::Component, public ICrowdPositioner, public ITargetMovement {
  PHALANX_COMPONENT(RecordingArmy)
 public:
  // When false, GetTargetMovement returns null, which is how a test presents an army without a
  // leader point.
  bool hasLeader = true;
  bool equipping = false;
  // The count that products start from. It stays at 7 unless a test changes it, because AddArmy
  // and EquipArmy record the request without altering it.
  int32_t active = 7;
  // One entry per request, in order of arrival, so the size tells how often gates acted and the
  // entry tells what they asked.
  std::vector<GateAction> calls;

  // The class implements both interfaces, so the army serves as its own leader point and no second
  // object is needed.
  ITargetMovement* GetTargetMovement() override { return hasLeader ? this : nullptr; }
  void AddArmy(int32_t n, WEAPON w) override { calls.push_back({GateAction::Kind::add, n, w}); }
  void EquipArmy(int32_t n, WEAPON w) override { calls.push_back({GateAction::Kind::equip, n, w}); }
  int32_t CurrentActiveChildren() override { return active; }
  bool IsUsingEquippingVersionOfGame() override { return equipping; }
};

// Each call makes a new object, so tests tell materials and sprites apart by name and not by
// pointer.
platform::MaterialRef material(const std::string& name) {
  auto m = std::make_shared<platform::Material>();
  m->name = name;
  return m;
}
platform::SpriteRef sprite(const std::string& name) {
  auto s = std::make_shared<platform::Sprite>();
  s->name = name;
  return s;
}
// A null reference reads as "none", so a missing material or sprite fails as a plain string
// mismatch instead of being dereferenced.
std::string nameOf(const platform::MaterialRef& m) { return m ? m->name : "none"; }
std::string nameOf(const platform::SpriteRef& s) { return s ? s->name : "none"; }

class GateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerAllTypes();
    // The registry is shared by the tests of one process while SetUp runs before each of them, so
    // the lookup keeps the type from being added a second time.
    if (!platform::registry().find("RecordingArmy")) platform::registry().add<RecordingArmy>("RecordingArmy");
  }

  // The default name is the one gates search for, so an army made under another name would not be
  // found by them.
  RecordingArmy& army(const std::string& name = feature_gate::kPlayerArmyName) {
    return engine.createObject(name).addComponent<RecordingArmy>();
  }

  // The defaults describe a "+10" gate with no weapon change. A test names only the settings it
  // varies.
  struct GateSettings {
    OPERATION operation = OPERATION::ADDITION;
    int32_t quantity = 10;
    WEAPON weapon = WEAPON::FIST;
    bool iconImage = true;
    bool effect = true;
    bool operationMaterials = true;
    Vector3 position{4, 0, 30};
  };

  // A gate as a level builds it: renderer, trigger, label holder with label and icon, a partner
  // and an inactive effect elsewhere. Set-up runs in the first frame.
  Gate& gate(const GateSettings& s) {
    // The root stays detached until every field is filled in. Set-up reads the label, icon and
    // materials, so adding the gate to the scene earlier could run it on half-built data.
    GameObject& root = engine.createDetached("Gate");
    root.transform().setPosition(s.position);
    // "level" marks the colour the gate came with. Finding it again after set-up means that set-up
    // left the renderer alone.
    root.addComponent<platform::MeshRenderer>().material = material("level");
    root.addComponent<platform::Collider>().isTrigger = true;
    Gate& g = root.addComponent<Gate>();
    g.mathematicalOperation = s.operation;
    g.quantityToAdd = s.quantity;
    g.weaponToAdd = s.weapon;
    // Label and icon share this holder, so switching off the one object takes both out of view.
    GameObject& holder = engine.createDetached("Canvas");
    holder.transform().setParent(&root.transform(), false);
    GameObject& label = engine.createDetached("Label");
    label.transform().setParent(&holder.transform(), false);
    g._text = &label.addComponent<platform::UIText>();
    if (s.iconImage) {
      GameObject& icon = engine.createDetached("Icon");
      icon.transform().setParent(&holder.transform(), false);
      auto& image = icon.addComponent<platform::UIImage>();
      image.sprite = sprite("start");
      g.IconImages.iconImage = &image;
    }
    g.IconImages.axeIcon = sprite("axe");
    g.IconImages.bowIcon = sprite("bow");
    g.IconImages.shieldIcon = sprite("shield");
    g.IconImages.swordIcon = sprite("sword");
    if (s.operationMaterials) {
      g.additionMaterial = material("addition");
      g.multiplicationMaterial = material("multiplication");
    }
    g.arrowMat = material("arrow");
    g.shieldMat = material("shieldMat");
    g.swordMat = material("swordMat");
    // A plain object is enough as partner, since most tests only look at whether it is still
    // active. A test that needs a real pair replaces the pointer afterwards.
    g.sideGate = &engine.createObject("SideGate");
    if (s.effect) {
      GameObject& fx = engine.createObject("Effect");
      // The effect starts away from the gate and turned by 90 degrees, so a test can see that
      // activation moves it but keeps its rotation.
      fx.transform().setPosition(Vector3(0, 5, 0));
      fx.transform().setEulerAngles(Vector3(0, 90, 0));
      g.selectedParticleSystem = &fx.addComponent<platform::ParticleEffect>();
      fx.setActive(false);
    }
    engine.addToScene(root);
    // One frame runs the set-up, so the caller receives a gate whose label, colour and icon are
    // already final.
    engine.step(kDt);
    return g;
  }

  // Each case of a table starts from an empty scene: the gate finds the army by name.
  void clearScene() {
    // The list is copied first because destroying a root changes the engine's own list, which must
    // not happen under the loop.
    const std::vector<GameObject*> roots = engine.roots();
    for (GameObject* root : roots) engine.destroyImmediate(*root);
  }

  // A soldier's collider, tagged as asked.
  platform::Collider& soldier(const std::string& tag = "Player") {
    // Position does not matter here: tests hand the collider straight to onTriggerEntry, so no
    // overlap has to occur.
    GameObject& s = engine.createObject("Soldier");
    s.setTag(tag);
    return s.addComponent<platform::Collider>();
  }

  static constexpr float kDt = 1.0f / 60.0f;
  platform::Engine engine;
};

// The sign comes from the operation alone: a quantity of 0 still reads "+0" or "x0", and NONE
// shows the bare number.
TEST_F(GateTest, LabelReadsTheOperationAndTheNumber) {
  struct Case {
    OPERATION operation;
    int32_t quantity;
    const char* label;
  } const cases[] = {
      {OPERATION::ADDITION, 10, "+10"}, {OPERATION::MULTIPLICATION, 2, "x2"}, {OPERATION::NONE, 5, "5"},
      {OPERATION::ADDITION, 0, "+0"},   {OPERATION::MULTIPLICATION, 0, "x0"},
  };
  for (const Case& c : cases) {
    Gate& g = gate({.operation = c.operation, .quantity = c.quantity});
    EXPECT_EQ(g._text->text, c.label);
  }
}

// A weapon takes precedence over the operation: ADDITION with a bow ends as "arrow", not
// "addition". The axe changes the icon but keeps the "level" colour, and an operation whose
// material is not set keeps it too.
TEST_F(GateTest, SetUpColoursTheGateAndShowsTheWeaponIcon) {
  struct Case {
    OPERATION operation;
    WEAPON weapon;
    bool iconImage;
    bool operationMaterials;
    const char* material;  // on the gate's renderer after set-up
    const char* icon;      // sprite of the icon image ("-" without one)
  } const cases[] = {
      {OPERATION::ADDITION, WEAPON::FIST, true, true, "addition", "start"},
      {OPERATION::ADDITION, WEAPON::FIST, false, true, "addition", "-"},
      {OPERATION::MULTIPLICATION, WEAPON::FIST, false, true, "multiplication", "-"},
      {OPERATION::MULTIPLICATION, WEAPON::FIST, true, false, "level", "start"},
      {OPERATION::NONE, WEAPON::FIST, true, true, "level", "start"},
      {OPERATION::ADDITION, WEAPON::BOW_AND_ARROW, true, true, "arrow", "bow"},
      {OPERATION::MULTIPLICATION, WEAPON::SWORD, true, true, "swordMat", "sword"},
      {OPERATION::NONE, WEAPON::SHIELD, true, true, "shieldMat", "shield"},
      {OPERATION::ADDITION, WEAPON::AXE, true, true, "level", "axe"},
      // A weapon gate without an icon image keeps its colour, whatever the weapon.
      {OPERATION::ADDITION, WEAPON::SWORD, false, true, "level", "-"},
      {OPERATION::NONE, WEAPON::BOW_AND_ARROW, false, true, "level", "-"},
  };
  for (const Case& c : cases) {
    // The weapon's enum number stands in for the quantity here, only to tell the cases apart in a
    // failure message.
    SCOPED_TRACE(gateLabel(c.operation, static_cast<int32_t>(c.weapon)) + (c.iconImage ? " icon" : " no icon"));
    Gate& g = gate({.operation = c.operation, .weapon = c.weapon, .iconImage = c.iconImage,
                    .operationMaterials = c.operationMaterials});
    EXPECT_EQ(nameOf(g.getComponent<platform::MeshRenderer>()->material), c.material);
    if (c.iconImage) {
      EXPECT_EQ(nameOf(g.IconImages.iconImage->sprite), c.icon);
    }
  }
}

// In the equipping version a product is asked for as the difference to the present army: with 7
// active, x3 gives 7 * 3 - 7 = 14, x1 gives 0 and x0 gives -7. Results outside int32_t are held at
// its limits. ADDITION equips only when it carries a weapon, NONE equips even with FIST, and a
// product is always an add.
TEST_F(GateTest, AsksTheArmyByOperationAndVersion) {
  using K = GateAction::Kind;
  struct Case {
    bool equipping;
    OPERATION operation;
    int32_t quantity;
    WEAPON weapon;
    GateAction expected;
  } const cases[] = {
      {true, OPERATION::ADDITION, 10, WEAPON::FIST, {K::add, 10, WEAPON::FIST}},
      {true, OPERATION::ADDITION, 4, WEAPON::SWORD, {K::equip, 4, WEAPON::SWORD}},
      {true, OPERATION::MULTIPLICATION, 3, WEAPON::FIST, {K::add, 14, WEAPON::FIST}},
      {true, OPERATION::MULTIPLICATION, 3, WEAPON::BOW_AND_ARROW, {K::add, 14, WEAPON::BOW_AND_ARROW}},
      {true, OPERATION::MULTIPLICATION, 1, WEAPON::FIST, {K::add, 0, WEAPON::FIST}},
      {true, OPERATION::MULTIPLICATION, 0, WEAPON::FIST, {K::add, -7, WEAPON::FIST}},
      {true, OPERATION::NONE, 5, WEAPON::AXE, {K::equip, 5, WEAPON::AXE}},
      {true, OPERATION::NONE, 5, WEAPON::FIST, {K::equip, 5, WEAPON::FIST}},
      // Level numbers past what the product can hold fill the army or add nobody, never wrap.
      {true, OPERATION::MULTIPLICATION, INT32_MAX, WEAPON::FIST, {K::add, INT32_MAX, WEAPON::FIST}},
      {true, OPERATION::MULTIPLICATION, INT32_MIN, WEAPON::FIST, {K::add, INT32_MIN, WEAPON::FIST}},
      // Outside the equipping version every gate adds its number of soldiers.
      {false, OPERATION::ADDITION, 10, WEAPON::FIST, {K::add, 10, WEAPON::FIST}},
      {false, OPERATION::ADDITION, 4, WEAPON::SHIELD, {K::add, 4, WEAPON::SHIELD}},
      {false, OPERATION::MULTIPLICATION, 3, WEAPON::FIST, {K::add, 3, WEAPON::FIST}},
      {false, OPERATION::NONE, 5, WEAPON::AXE, {K::add, 5, WEAPON::AXE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.equipping ? "equipping " : "plain ") + gateLabel(c.operation, c.quantity));
    // Without this the search by name could return the army of an earlier case, and the new one
    // would record nothing.
    clearScene();
    RecordingArmy& a = army();
    a.equipping = c.equipping;
    Gate& g = gate({.operation = c.operation, .quantity = c.quantity, .weapon = c.weapon});
    g.onTriggerEntry(soldier());
    // This has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0], c.expected);
    EXPECT_TRUE(g.hasBeenActivated);
  }
}

// A missing leader point must not keep the gate from acting: x3 adds its printed 3, not the 14
// that the product would give for 7 soldiers.
TEST_F(GateTest, WithoutALeaderPointTheGatePlaysThePlainVersion) {
  RecordingArmy& a = army();
  a.hasLeader = false;
  Gate& g = gate({.operation = OPERATION::MULTIPLICATION, .quantity = 3});
  g.onTriggerEntry(soldier());
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0], (GateAction{GateAction::Kind::add, 3, WEAPON::FIST}));
}

TEST_F(GateTest, ActsOnceWhateverNumberOfSoldiersEnters) {
  RecordingArmy& a = army();
  Gate& g = gate({});
  platform::Collider& first = soldier();
  platform::Collider& second = soldier();
  g.onTriggerEntry(first);
  // No frame passes between the two entries, so the gate must mark itself used within the first
  // call and not in a later update.
  g.onTriggerEntry(second);  // same physics step
  engine.step(kDt);
  g.onTriggerEntry(soldier());  // a later frame
  g.onTriggerEntry(first);
  EXPECT_EQ(a.calls.size(), 1u);
}

TEST_F(GateTest, FindsTheArmyOnEveryEntryBeforeLookingAtTheTag) {
  Gate& g = gate({});
  // The army is looked up even for a tag that cannot activate the gate. With none in the scene the
  // lookup yields null and the entry has no further effect.
  g.onTriggerEntry(soldier("Enemy"));
  EXPECT_FALSE(g._cp);  // no army in the scene yet

  RecordingArmy& a = army();
  g.onTriggerEntry(soldier("Enemy"));
  // The gate holds the interface pointer, which can differ in address from the component because
  // the class has several bases, hence the cast.
  EXPECT_EQ(g._cp.get(), static_cast<ICrowdPositioner*>(&a));
  g.onTriggerEntry(soldier("Untagged"));
  EXPECT_TRUE(a.calls.empty());
  EXPECT_FALSE(g.hasBeenActivated);
  EXPECT_TRUE(g.sideGate->activeSelf());
  EXPECT_EQ(g._text->text, "+10");
  EXPECT_TRUE(g._text->gameObject().activeInHierarchy());

  // The refused entries must not have used up the gate, so a player soldier still activates it.
  g.onTriggerEntry(soldier());
  EXPECT_EQ(a.calls.size(), 1u);
}

TEST_F(GateTest, WithoutTheArmyAPlayerEntryLeavesTheGateWaiting) {
  Gate& g = gate({});
  g.onTriggerEntry(soldier());
  // A failed lookup leaves the gate unspent and its partner standing, so an army that appears
  // later can still be served by the next entry.
  EXPECT_FALSE(g.hasBeenActivated);
  EXPECT_TRUE(g.sideGate->activeSelf());

  RecordingArmy& a = army();
  g.onTriggerEntry(soldier());
  EXPECT_EQ(a.calls.size(), 1u);
}

TEST_F(GateTest, ActivationRemovesThePartnerAndPlaysTheEffectInPlaceOfTheLabel) {
  army();
  // The height of 1 differs from both the default 0 and the effect's starting 5, so the check
  // below covers y as well as x and z.
  Gate& g = gate({.position = Vector3(4, 1, 30)});
  platform::ParticleEffect& fx = *g.selectedParticleSystem;
  const Vector3 turn = fx.transform().eulerAngles();
  g.onTriggerEntry(soldier());

  EXPECT_FALSE(g.sideGate->activeSelf());
  EXPECT_TRUE(g.gameObject().activeSelf());
  // The holder is switched off, not the label itself, so the icon beside the label disappears with
  // it.
  EXPECT_FALSE(g._text->transform().parent()->gameObject().activeSelf());
  EXPECT_FALSE(g._text->gameObject().activeInHierarchy());
  EXPECT_TRUE(fx.gameObject().activeSelf());
  EXPECT_EQ(fx.transform().position(), Vector3(4, 1, 30));
  // Angles are compared within a tolerance, since converting a rotation to angles and back can
  // round.
  EXPECT_TRUE(Vector3::distance(fx.transform().eulerAngles(), turn) < 1e-3f);
  EXPECT_EQ(fx.playCount(), 1);
}

// Hiding the label depends on having an effect to replace it. The request to the army and the
// removal of the partner do not.
TEST_F(GateTest, WithoutAnEffectTheLabelStaysUp) {
  RecordingArmy& a = army();
  Gate& g = gate({.effect = false});
  g.onTriggerEntry(soldier());
  EXPECT_EQ(a.calls.size(), 1u);
  EXPECT_FALSE(g.sideGate->activeSelf());
  EXPECT_TRUE(g._text->gameObject().activeInHierarchy());
}

TEST_F(GateTest, APartnerRemovedInTheSameStepDoesNotActToo) {
  RecordingArmy& a = army();
  Gate& left = gate({.quantity = 10});
  Gate& right = gate({.quantity = 20});
  // The gates are linked only after both exist, replacing the plain partner objects that the
  // builder gave them.
  left.sideGate = &right.gameObject();
  right.sideGate = &left.gameObject();
  // One soldier overlaps both gates of the pair in the same physics step.
  platform::Collider& s = soldier();
  left.onTriggerEntry(s);
  // The call reaches the right gate although the left one has just deactivated its object, so the
  // gate itself must refuse. It does so without marking itself activated, and only the left gate's
  // 10 is recorded.
  right.onTriggerEntry(s);
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].quantity, 10);
  EXPECT_FALSE(right.hasBeenActivated);
}

}  // namespace
}  // namespace feature_gate
