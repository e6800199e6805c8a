#include "feature_gate/crowd_interfaces.h"

namespace feature_gate {

// Out of line so that each interface's type information lives in one place.
ITargetMovement::~ITargetMovement() = default;
ICrowdPositioner::~ICrowdPositioner() = default;

}  // namespace feature_gate
