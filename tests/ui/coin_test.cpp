// Coins: counting at the pickup, the flight to the counter and its end, the spin, and the shared
// camera across level loads.
#include "level_flow_fixture.h"

namespace ui_test {
namespace {

using ui::CoinController;

class Coins : public LevelFlowFixture {
 protected:
  // A coin `ahead` units in front of the camera's view line (the camera looks along +z), aiming
  // at the viewport centre at `depth`.
  CoinController& coin(float ahead, float depth, float moveSpeed = 5.0f, const std::string& name = "Coin") {
    GameObject& go = engine.createDetached(name);
    const Vector3 cam = engine.find("Main Camera")->transform().position();
    go.transform().setPosition(cam + Vector3(0, 0, ahead));
    auto& box = go.addComponent<platform::Collider>();
    box.isTrigger = true;
    auto& c = go.addComponent<CoinController>();
    c.moveSpeed = moveSpeed;
    c.screenPosition = Vector3(0.5f, 0.5f, depth);
    c.meshRenderer = &go.addComponent<platform::MeshRenderer>();
    GameObject& trail = engine.createObject("Trail", &go.transform());
    c.sparkleTrail = &trail.addComponent<platform::ParticleEffect>();
    GameObject& boom = engine.createObject("Burst", &go.transform());
    c.sparkleExplosion = &boom.addComponent<platform::ParticleEffect>();
    engine.addToScene(go);
    return c;
  }
  void start() {
    loadAndStart(0);
  }
  static bool gone(const CoinController& c) {
    return !c.enabled() && !c.meshRenderer->enabled() && c.sparkleExplosion->playCount() == 1 &&
           !c.sparkleTrail->isPlaying();
  }
};

TEST_F(Coins, CountAtThePickupAndOnlyOnce) {
  start();
  CoinController& c = coin(30, 100, 0);
  frames(1);
  c.onTriggerEntry(playerSoldier(0));
  c.onTriggerEntry(playerSoldier(1));  // a second soldier in the same report
  EXPECT_EQ(hud().coinAmount, 1);
  EXPECT_EQ(hud().txtCoin->text, "1");
  EXPECT_TRUE(c.goUp);
  EXPECT_EQ(c.speed, 600);
  EXPECT_FALSE(c.getComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(c.sparkleTrail->isPlaying());

  CoinController& other = coin(40, 100, 0, "Coin2");
  frames(1);
  GameObject& stranger = engine.createObject("Enemy");
  stranger.setTag("Enemy");
  other.onTriggerEntry(stranger.addComponent<platform::Collider>());
  EXPECT_FALSE(other.goUp) << "only the player's soldiers take coins";
  other.onTriggerEntry(playerSoldier(2));
  EXPECT_EQ(hud().txtCoin->text, "2");
}

TEST_F(Coins, FlightEndsNearTheCounterOrAfterOneAndAHalfSeconds) {
  start();
  // Within 10 of its target at the pickup: over after the first flying frame.
  CoinController& nearCoin = coin(5, 8);
  frames(1);
  nearCoin.onTriggerEntry(playerSoldier());
  frames(1);
  EXPECT_TRUE(gone(nearCoin));
  EXPECT_EQ(hud().coinAmount, 1) << "the coin counted at the pickup, not at the end";

  // A coin that never closes in (moveSpeed 0) flies until its flight time first exceeds 1.5 s.
  CoinController& farCoin = coin(0, 100, 0, "FarCoin");
  frames(1);
  farCoin.onTriggerEntry(playerSoldier(1));
  int expectedFrames = 0;
  for (float t = 0; !(t > 1.5f); t += kDt) ++expectedFrames;
  frames(expectedFrames - 1);
  EXPECT_TRUE(farCoin.enabled());
  EXPECT_EQ(farCoin.sparkleExplosion->playCount(), 0);
  frames(1);
  EXPECT_TRUE(gone(farCoin));
  EXPECT_GT(farCoin.timeMoving, 1.5f);
  const Vector3 stays = farCoin.transform().position();
  frames(5);
  EXPECT_EQ(farCoin.transform().position(), stays) << "a vanished coin runs no more frames";
}

TEST_F(Coins, EachFrameCoversItsShareOfTheRemainingWay) {
  struct Case {
    float dt;
    float share;  // of the way to the target covered in one frame
  };
  const std::vector<Case> cases = {{kDt, 5.0f / 60.0f}, {0.2f, 1.0f}, {0.25f, 1.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dt);
    start();
    CoinController& c = coin(0, 200);
    frames(1);
    c.onTriggerEntry(playerSoldier());
    const Vector3 from = c.transform().position();
    const Vector3 target = c.finalPosition;
    frames(1, k.dt);
    const Vector3 expected = from + (target - from) * k.share;
    EXPECT_NEAR(c.transform().position().z, expected.z, 1e-3f);
    EXPECT_NEAR(c.transform().position().y, expected.y, 1e-3f);
  }
}

TEST_F(Coins, SpinFourTimesFasterInFlight) {
  start();
  CoinController& c = coin(30, 100, 0);
  frames(1);  // the coin's set-up frame also spins it
  const float before = c.transform().localEulerAngles().z;
  frames(6);  // a tenth of a second
  EXPECT_NEAR(platform::mathf::repeatDegrees(before - c.transform().localEulerAngles().z), 15.0f, 1e-2f);
  c.onTriggerEntry(playerSoldier());
  const float picked = c.transform().localEulerAngles().z;
  frames(6);
  EXPECT_NEAR(platform::mathf::repeatDegrees(picked - c.transform().localEulerAngles().z), 60.0f, 1e-2f);
}

TEST_F(Coins, TheSharedCameraFollowsTheLevel) {
  start();
  coin(30, 100, 0);
  frames(1);
  platform::Ref<platform::Camera> first = platform::Camera::main();
  EXPECT_EQ(CoinController::cam.get(), first.get());

  engine.loadLevel(1);
  frames(1);
  EXPECT_FALSE(first) << "the camera went with its level";
  EXPECT_EQ(CoinController::cam.get(), nullptr) << "the shared reference reads as none, never dangles";
  CoinController& c = coin(30, 100, 0);
  frames(1);
  ASSERT_NE(platform::Camera::main(), nullptr);
  EXPECT_EQ(CoinController::cam.get(), platform::Camera::main());
  c.onTriggerEntry(playerSoldier());
  const Vector3 expected = platform::Camera::main()->viewportToWorldPoint(c.screenPosition);
  EXPECT_EQ(c.finalPosition, expected);
}

}  // namespace
}  // namespace ui_test
