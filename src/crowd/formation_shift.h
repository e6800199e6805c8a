// Formation shifts (GoAhead, StopGoAhead, GetMaxZ) are operations of CrowdPositioner; this adds
// them to its registered operations.
#pragma once

namespace crowd {
void registerFormationShiftOps();
}
