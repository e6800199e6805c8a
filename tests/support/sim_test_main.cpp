// phalanx-sim with the test-only component types, for the runner's own scenarios.
#include "test_components.h"
#include "tools/sim_command.h"

int main(int argc, char** argv) {
  testing_support::registerTestTypes();
  return tools::runSimCommand(argc, argv);
}
