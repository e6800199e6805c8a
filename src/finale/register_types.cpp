/*
 * Tells the platform registry about the finale components: a text name for each class, its fields
 * as member pointers, its callable operations and, for some, a check on the values.
 * registerFinaleTypes is the entry point; it adds CountFollowsArmy itself and leaves the rest to
 * three helpers, one for each kind of finale. The strings are independent of the C++ identifiers:
 * renaming a member leaves its field name as it was, while editing a string changes the name by
 * which levels and by-name calls must refer to it.
 */
#include "finale/register_types.h"

#include <string>

#include "crowd/crowd_positioner.h"
#include "finale/carried_ram/end_level.h"
#include "finale/carried_ram/ram_run_end.h"
#include "finale/carried_ram/unit_ariete_controller.h"
#include "finale/count_follows_army.h"
#include "finale/player_movers.h"
#include "finale/ram_against_walls/go_to_ariete.h"
#include "finale/ram_against_walls/move_obj.h"
#include "finale/ram_against_walls/wall_end_level.h"
#include "finale/tower/camera_end_movement.h"
#include "finale/tower/climb_tower.h"
#include "finale/tower/tower_climb_end.h"
#include "finale/tower/tower_top_end.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace finale {

// Names the members of one climbing record, the element type of ClimbTower::ucvList. A member
// added to the struct stays unknown to the registry until it gets a line here.
void UnitsClimbingValues::describe(platform::RecordBuilder<UnitsClimbingValues>& b) {
  b.field("_CS", &UnitsClimbingValues::_CS)
      .field("xUnitDist", &UnitsClimbingValues::xUnitDist)
      .field("leftClimbing", &UnitsClimbingValues::leftClimbing)
      .field("targetPos", &UnitsClimbingValues::targetPos);
}

namespace {

// A field the game fixes: a level that writes another value is refused.
template <class M>
void mustKeep(platform::Problems& p, const char* field, const M& value, const M& fixed, const std::string& shown) {
  // The comparison is exact, with no tolerance for floats. The text in shown is typed by hand at
  // each call, so it has to be edited together with the constant it describes.
  if (!(value == fixed)) p.add(field, "cannot be changed in a level; it is always " + shown);
}

// Covers the ram that is carried as a whole. The two movers registered here are not exclusive to
// it: the tower finale uses PlayerFindEnd as well.
void registerCarriedRam() {
  platform::registry()
      .add<EndLevel>("EndLevel")
      .field("ariete", &EndLevel::ariete).required()
      .field("target", &EndLevel::target).required()
      .field("unitAriete", &EndLevel::unitAriete).required()
      .field("nextLevel", &EndLevel::nextLevel).required()
      .field("_cp", &EndLevel::_cp)
      .field("unitPosition", &EndLevel::unitPosition)
      .field("side", &EndLevel::side)
      .field("unitList", &EndLevel::unitList)
      .field("arieteList", &EndLevel::arieteList)
      .field("unitPositionList", &EndLevel::unitPositionList)
      .field("endPosition", &EndLevel::endPosition)
      .field("endPositionX", &EndLevel::endPositionX)
      .field("endPositionZ", &EndLevel::endPositionZ)
      .field("cont", &EndLevel::cont)
      .field("joystick", &EndLevel::joystick)
      .check([](const EndLevel& e, platform::Problems& p) {
        // unitPosition and side must equal the constants in EndLevel; a level may repeat the
        // values 290 and 1.3 but not alter them.
        mustKeep(p, "unitPosition", e.unitPosition, EndLevel::kFirstSlotZ, "290");
        mustKeep(p, "side", e.side, EndLevel::kFirstSlotSide, "1.3");
        // Both component checks first test the reference, so an object left unset is not reported
        // here a second time; required() on the field covers that case.
        if (e.target && !e.target->getComponent<crowd::CrowdPositioner>())
          p.add("target", "the army object needs a CrowdPositioner");
        if (e.unitAriete && !e.unitAriete->getComponent<UnitArieteController>())
          p.add("unitAriete", "the ram object needs a UnitArieteController");
      });

  using U = UnitArieteController;
  // nextLevel and endLevelScript have to be set in the level; the other fields may be left at
  // their defaults.
  platform::registry()
      .add<U>("UnitArieteController")
      .field("unitArietCont", &U::unitArietCont)
      .field("nextLevel", &U::nextLevel).required()
      .field("cameraEnd", &U::cameraEnd)
      .field("endLevelScript", &U::endLevelScript).required()
      .field("speed", &U::speed)
      .field("unitAmount", &U::unitAmount)
      .field("distance", &U::distance)
      .field("startSpeed", &U::startSpeed)
      .op("NextLevel", &U::NextLevel);

  // TowerTopEnd::onTriggerEntry writes targetPosition and then enables this component, which sends
  // an arriving soldier to its place on the top.
  platform::registry().add<PlayerFindEnd>("PlayerFindEnd").field("targetPosition", &PlayerFindEnd::targetPosition);
  platform::registry()
      .add<PlayerFindTower>("PlayerFindTower")
      .field("towerEndPosition", &PlayerFindTower::towerEndPosition)
      .field("targetFlock", &PlayerFindTower::targetFlock)
      .field("unitAriete", &PlayerFindTower::unitAriete)
      .op("StartMovement", &PlayerFindTower::StartMovement);

  platform::registry()
      .add<RamRunEnd>("RamRunEnd")
      .field("endLevel", &RamRunEnd::endLevel).required()
      .field("hasBeenActivated", &RamRunEnd::hasBeenActivated)
      .op("ReleaseCarriers", &RamRunEnd::ReleaseCarriers);
}

// Covers the ram built from sections and the walls it strikes. The wall has no field for the ram,
// since it finds it through GoToAriete::instance.
void registerSectionRam() {
  using G = GoToAriete;
  // instance belongs to the class and not to one object, hence staticField. arieteSectionsList and
  // arieteCont are the two values each effective wall strike reduces.
  platform::registry()
      .add<G>("GoToAriete")
      .staticField("instance", &G::instance)
      .field("initX", &G::initX)
      .field("initZ", &G::initZ)
      .field("xDelta", &G::xDelta)
      .field("zDelta", &G::zDelta)
      .field("rankSpacing", &G::rankSpacing)
      .field("arieteParent", &G::arieteParent).required()
      .field("arieteSectionPrefab", &G::arieteSectionPrefab).required()
      .field("arieteSectionsList", &G::arieteSectionsList)
      .field("nextLevel", &G::nextLevel)
      .field("arieteCont", &G::arieteCont)
      .field("targetPlayerFlock", &G::targetPlayerFlock)
      .op("SendAllForward", &G::SendAllForward);

  using W = WallEndLevel;
  // The operation name "TurnOff" must match the string WallEndLevel::onFrame passes to invoke, or
  // the delayed hiding of the label would not find its method. No field is required, because the
  // wall's code tests each reference before using it.
  platform::registry()
      .add<W>("WallEndLevel")
      .field("amount", &W::amount)
      .field("amountTxt", &W::amountTxt)
      .field("resistance", &W::resistance)
      .field("ramParticles", &W::ramParticles)
      .field("leftDoor", &W::leftDoor)
      .field("rightDoor", &W::rightDoor)
      .op("TurnOff", &W::TurnOff);

  // unitArietCont defaults to 0, so an object stays still unless the level gives it 1 or more.
  platform::registry()
      .add<MoveObj>("MoveObj")
      .field("unitArietCont", &MoveObj::unitArietCont)
      .field("speed", &MoveObj::speed);
}

void registerTower() {
  using T = ClimbTower;
  // Includes working state such as units, ucvList and the gate and stair points, which
  // onTriggerEntry overwrites when a tower is entered. The private towerTop_ and endCamera_ are
  // not registered.
  platform::registry()
      .add<T>("ClimbTower")
      .field("moveCamera", &T::moveCamera)
      .field("_cp", &T::_cp)
      .field("endLevel", &T::endLevel)
      .field("_el", &T::_el)
      .field("max_left", &T::max_left)
      .field("max_right", &T::max_right)
      .field("allLeft", &T::allLeft)
      .field("units", &T::units)
      .field("ucvList", &T::ucvList)
      .field("gateLeftPoint", &T::gateLeftPoint)
      .field("gateRightPoint", &T::gateRightPoint)
      .field("stairLeftPoint", &T::stairLeftPoint)
      .field("stairRightPoint", &T::stairRightPoint)
      .field("centerPoint", &T::centerPoint)
      .field("enteringTower", &T::enteringTower)
      .field("forwardVelocity", &T::forwardVelocity)
      .field("yVelocity", &T::yVelocity)
      .field("angleVelocity", &T::angleVelocity)
      .field("towerHeight", &T::towerHeight)
      .field("nextTowerHeight", &T::nextTowerHeight)
      .op("SetUnits", &T::SetUnits)
      .op("SetMaxLeftRight", &T::SetMaxLeftRight)
      .op("SetGoingToDoor", &T::SetGoingToDoor)
      .op("ClimbingTowerUpdate", &T::ClimbingTowerUpdate);

  platform::registry()
      .add<TowerTopEnd>("TowerTopEnd")
      .field("panel", &TowerTopEnd::panel).required()
      .field("topPositions", &TowerTopEnd::topPositions)
      .field("topPositionsID", &TowerTopEnd::topPositionsID)
      .field("startPosition", &TowerTopEnd::startPosition)
      .op("ShowPanel", &TowerTopEnd::ShowPanel)
      .check([](const TowerTopEnd& t, platform::Problems& p) {
        // The whole grid on the tower top is laid out from this point in steps of -3 in x and -2
        // in z, so fixing it fixes all 120 places: the first is (12, 39, 470) and the last (-15,
        // 39, 448).
        mustKeep(p, "startPosition", t.startPosition, TowerTopEnd::kStartPosition, "[12, 39, 470]");
      });

  // climb and towerTop are not required, because TowerClimbEnd::onSetUp looks for them itself when
  // the level leaves them out.
  platform::registry()
      .add<TowerClimbEnd>("TowerClimbEnd")
      .field("climb", &TowerClimbEnd::climb)
      .field("towerTop", &TowerClimbEnd::towerTop)
      .field("climbOver", &TowerClimbEnd::climbOver)
      .op("isClimbOver", &TowerClimbEnd::isClimbOver);

  using C = CameraEndMovement;
  // pointCont is the index into movePoints at which the camera path starts; 0 begins with the
  // first point.
  platform::registry()
      .add<C>("CameraEndMovement")
      .field("speedMove", &C::speedMove)
      .field("lookTarget", &C::lookTarget)
      .field("movePoints", &C::movePoints)
      .field("pointCont", &C::pointCont)
      .field("_elScript", &C::_elScript);
}

}  // namespace

void registerFinaleTypes() {
  // The flag is set before any registration, so a repeated call returns at once and no type is
  // added twice.
  static bool done = false;
  if (done) return;
  done = true;
  platform::registry().add<CountFollowsArmy>("CountFollowsArmy").field("army", &CountFollowsArmy::army);
  registerCarriedRam();
  registerSectionRam();
  registerTower();
}

}  // namespace finale
