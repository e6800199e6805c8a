// The headless tool: scenarios, level validation and benchmarks on the game's own types.
#include "tools/sim_command.h"

int main(int argc, char** argv) { return tools::runSimCommand(argc, argv); }
